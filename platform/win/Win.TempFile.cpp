/*
 * Creates unique placeholder files under a Windows path and checks that a path exists. Both
 * functions map the path with ToHostPath, test it with stat, and raise through RaiseCode or
 * RaiseErrno. GetTempFileName tries names built from a 16-bit counter, and opening with O_EXCL is
 * what reserves each name.
 */
#include "platform/win/Win.TempFile.h"

#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Paths.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

// The first three characters of a UTF-8 prefix.
std::string FirstThreeCharacters(const std::string& prefix) {
    std::size_t end = 0;
    // Each step takes one lead byte and every continuation byte (10xxxxxx) after it, so "ñab"
    // keeps its two-byte ñ in a 4-byte stem; a prefix shorter than three characters is kept whole.
    for (int characters = 0; characters < 3 && end < prefix.size(); ++characters) {
        ++end;
        while (end < prefix.size() && (static_cast<unsigned char>(prefix[end]) & 0xC0) == 0x80) ++end;
    }
    return prefix.substr(0, end);
}

}  // namespace

std::string GetTempFileName(const std::string& folder, const std::string& prefix) {
    const std::string what = "Cannot create a temporary file in \"" + folder + "\"";
    const auto host = ToHostPath(folder);
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) RaiseCode(what, ERROR_PATH_NOT_FOUND);
    if (!S_ISDIR(st.st_mode)) RaiseCode(what, ERROR_DIRECTORY);

    const std::string stem = FirstThreeCharacters(prefix);
    // A folder already ending in either slash gets no second separator.
    const std::string separator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/') ? "" : "\\";
    // Windows starts from the system time; the low 16 bits of a fine clock spread better.
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    unsigned number = static_cast<unsigned>(ticks ^ ::getpid()) & 0xFFFF;
    // 0xFFFF attempts visit each of 1..FFFF once: starting at 5, the loop goes 5..FFFF, wraps to
    // 0, which becomes 1, then runs up to 4.
    for (unsigned attempt = 0; attempt < 0xFFFF; ++attempt) {
        if (number == 0) number = 1;  // 0 is not a unique number
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", number);
        const std::string name = stem + hex + ".tmp";
        const int fd = ::open((host / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return folder + separator + name;
        }
        // Any failure other than an existing name, such as a folder without write permission,
        // raises at once instead of trying further names.
        if (errno != EEXIST) RaiseErrno("Cannot create the temporary file \"" + folder + separator + name + "\"", errno);
        number = (number + 1) & 0xFFFF;
    }
    RaiseCode(what, ERROR_FILE_EXISTS);
}

std::string GetLongPathName(const std::string& path) {
    struct stat st {};
    if (::stat(ToHostPath(path).c_str(), &st) != 0)
        RaiseCode("Cannot find the long name of \"" + path + "\"", ERROR_FILE_NOT_FOUND);
    return path;
}

}  // namespace win
