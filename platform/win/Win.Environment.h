#pragma once
// Windows environment variables and the computer's name, from the host's real facilities.

#include <string>

namespace win {

// The value of an environment variable of the process, or "" when it is unset. Names compare
// case-insensitively as on Windows (an exact-case match wins). Windows has no empty variables,
// so one set to "" reads as unset. On x86-64 hosts PROCESSOR_ARCHITECTURE reads "AMD64" unless
// the environment sets it; on other hosts it is only what the environment says.
std::string GetEnvironmentVariable(const std::string& name);

// The computer's NetBIOS name as GetComputerName gives it: the host name up to its first dot,
// cut to 15 characters (MAX_COMPUTERNAME_LENGTH) and in upper case. Raises EOSError when the
// host name cannot be read.
std::string ComputerName();

}  // namespace win
