/*
 * Maps errno values to Windows error codes and system messages, and raises EOSError as "<what>.
 * <reason>". RaiseErrno goes through TranslateErrno; RaiseCode looks the message up from the code
 * directly. Both always throw.
 */
#include "platform/win/Win.Errors.h"

#include "platform/rtl/Rtl.Exceptions.h"

#include <cerrno>
#include <cstring>

namespace win {

// The text carries no trailing period, since callers put it after "<what>. ". A code with no case
// here, such as 9999, reads "System error 9999".
std::string SystemErrorMessage(unsigned code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified";
    case ERROR_ACCESS_DENIED: return "Access is denied";
    case ERROR_INVALID_HANDLE: return "The handle is invalid";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command";
    case ERROR_SHARING_VIOLATION:
        return "The process cannot access the file because it is being used by another process";
    case ERROR_BAD_NETPATH: return "The network path was not found";
    case ERROR_BROKEN_PIPE: return "The pipe has been ended";
    case ERROR_DISK_FULL: return "There is not enough space on the disk";
    case ERROR_FILE_EXISTS: return "The file exists";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists";
    case ERROR_DIR_NOT_EMPTY: return "The directory is not empty";
    case ERROR_INVALID_NAME: return "The filename, directory name, or volume label syntax is incorrect";
    case ERROR_BAD_EXE_FORMAT: return "The file is not a valid Win32 application";
    case ERROR_DIRECTORY: return "The directory name is invalid";
    case ERROR_SERVICE_ALREADY_RUNNING: return "An instance of the service is already running";
    case ERROR_SERVICE_DOES_NOT_EXIST: return "The specified service does not exist as an installed service";
    case ERROR_SERVICE_NOT_ACTIVE: return "The service has not been started";
    case ERROR_PROCESS_ABORTED: return "The process terminated unexpectedly";
    case ERROR_DC_NOT_FOUND: return "Invalid device context (DC) handle";
    default: return "System error " + std::to_string(code);
    }
}

// Several host errors fold into one code: EACCES, EPERM, EROFS and EISDIR all become
// ERROR_ACCESS_DENIED (5).
SystemError TranslateErrno(int errnum) {
    unsigned code = 0;
    switch (errnum) {
    case ENOENT: code = ERROR_FILE_NOT_FOUND; break;
    case ENOTDIR: code = ERROR_PATH_NOT_FOUND; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: code = ERROR_ACCESS_DENIED; break;
    // A non-blocking flock on a file that another holder has locked fails with EWOULDBLOCK, which
    // reads as a sharing violation.
    case EWOULDBLOCK: code = ERROR_SHARING_VIOLATION; break;
    case ENOSPC:
    case EDQUOT: code = ERROR_DISK_FULL; break;
    case EEXIST: code = ERROR_ALREADY_EXISTS; break;
    case ENOTEMPTY: code = ERROR_DIR_NOT_EMPTY; break;
    case ENAMETOOLONG:
    case EINVAL: code = ERROR_INVALID_NAME; break;
    case EBADF: code = ERROR_INVALID_HANDLE; break;
    case ENOMEM: code = ERROR_NOT_ENOUGH_MEMORY; break;
    case EPIPE: code = ERROR_BROKEN_PIPE; break;
    case ENOEXEC: code = ERROR_BAD_EXE_FORMAT; break;
    default:
        // No Windows counterpart worth inventing: keep the host's own wording.
        return {static_cast<unsigned>(errnum), std::strerror(errnum)};
    }
    // Taking the message from the code keeps the two consistent for every mapped errno.
    return {code, SystemErrorMessage(code)};
}

// Example: RaiseErrno("Cannot read x", ENOENT) throws "Cannot read x. The system cannot find the
// file specified" with code 2.
void RaiseErrno(const std::string& what, int errnum) {
    const SystemError error = TranslateErrno(errnum);
    throw EOSError(what + ". " + error.message, error.code);
}

void RaiseCode(const std::string& what, unsigned code) { throw EOSError(what + ". " + SystemErrorMessage(code), code); }

}  // namespace win
