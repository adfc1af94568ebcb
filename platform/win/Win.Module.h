#pragma once
// The running program's own file, as Windows names it.

#include <string>

namespace win {

// Full Windows path of the running executable (GetModuleFileName of the main module).
std::string GetModuleFileName();

// Folder of the running executable, without a trailing separator unless it is a drive root
// ("Z:\" for "Z:\prog"; TPath::GetDirectoryName).
std::string GetModuleFolder();

}  // namespace win
