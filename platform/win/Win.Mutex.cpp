/*
 * Implements machine-wide named mutexes as lock files. FileOf escapes the name into a file under
 * the prefix. The constructor creates the folders and the file, then tries a non-blocking
 * exclusive flock, which lasts as long as the open FileHandle.
 */
#include "platform/win/Win.Mutex.h"

#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Paths.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>

namespace win {
namespace {

bool KeptInFileName(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

std::string FileName(const std::string& name) {
    std::string file;
    for (const char c : name) {
        if (KeptInFileName(c)) {
            file += c;
        } else {
            char escaped[4];
            // Any other byte becomes %XX in upper-case hexadecimal (a backslash gives %5C), so
            // every name maps to one flat file name; the four chars hold the three and the
            // terminator.
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            file += escaped;
        }
    }
    return file;
}

}  // namespace

std::filesystem::path NamedMutex::FileOf(const std::string& name) { return PrefixFolder() / "mutexes" / FileName(name); }

NamedMutex::NamedMutex(const std::string& name) {
    const std::filesystem::path file = FileOf(name);
    const std::string which = "the mutex \"" + name + "\" (" + file.string() + ")";
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) RaiseErrno("Cannot create " + which, error.value());
    FFile = FileHandle(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!FFile.IsOpen()) RaiseErrno("Cannot create " + which, errno);
    int result = 0;
    do result = ::flock(FFile.Get(), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        FOwned = true;
    } else if (errno != EWOULDBLOCK) {
        RaiseErrno("Cannot take " + which, errno);
    }
}

}  // namespace win
