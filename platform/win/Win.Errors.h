#pragma once
// Translation of host errno values into the Windows error codes and system messages that the
// program shows, so that "the system's reason" reads as it would on Windows.

#include <string>

namespace win {

inline constexpr unsigned ERROR_FILE_NOT_FOUND = 2;
inline constexpr unsigned ERROR_PATH_NOT_FOUND = 3;
inline constexpr unsigned ERROR_ACCESS_DENIED = 5;
inline constexpr unsigned ERROR_INVALID_HANDLE = 6;
inline constexpr unsigned ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr unsigned ERROR_INVALID_DATA = 13;
inline constexpr unsigned ERROR_SHARING_VIOLATION = 32;
inline constexpr unsigned ERROR_BAD_NETPATH = 53;
inline constexpr unsigned ERROR_BROKEN_PIPE = 109;
inline constexpr unsigned ERROR_DISK_FULL = 112;
inline constexpr unsigned ERROR_ALREADY_EXISTS = 183;
inline constexpr unsigned ERROR_FILE_EXISTS = 80;
inline constexpr unsigned ERROR_DIR_NOT_EMPTY = 145;
inline constexpr unsigned ERROR_INVALID_NAME = 123;
inline constexpr unsigned ERROR_BAD_EXE_FORMAT = 193;
inline constexpr unsigned ERROR_DIRECTORY = 267;
inline constexpr unsigned ERROR_SERVICE_ALREADY_RUNNING = 1056;
inline constexpr unsigned ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr unsigned ERROR_SERVICE_NOT_ACTIVE = 1062;
inline constexpr unsigned ERROR_PROCESS_ABORTED = 1067;
inline constexpr unsigned ERROR_DC_NOT_FOUND = 1425;

struct SystemError {
    unsigned code;        // Windows error code
    std::string message;  // the system's reason, as FormatMessage gives it (no trailing period)
};

// The Windows error that corresponds to errno value `errnum`.
SystemError TranslateErrno(int errnum);

// The system message of a Windows error code; unknown codes read "System error N".
std::string SystemErrorMessage(unsigned code);

// Raise EOSError "<what>. <the system's reason>" carrying the Windows error code: that of errno
// value `errnum`, or the Windows error `code` itself.
[[noreturn]] void RaiseErrno(const std::string& what, int errnum);
[[noreturn]] void RaiseCode(const std::string& what, unsigned code);

}  // namespace win
