#pragma once
// The unique temporary file service (GetTempFileName) and the long form of a path
// (GetLongPathName) that its callers ask for. The temporary folder itself is GetTempPath
// (Win.Prefix.h).

#include <string>

namespace win {

// GetTempFileName with uUnique 0: creates an empty placeholder file named
// <folder>\<prefix><hex>.tmp and returns that name. The prefix is cut to its first three
// characters; <hex> is a number between 1 and FFFF in upper-case hexadecimal without leading
// zeros ("tmp1A2B.tmp", "tmpF.tmp"). The search starts at a number taken from the clock and goes
// up by one while a file of that name exists; the file is created with O_EXCL, so two callers
// (threads or processes) never get the same name. The name keeps `folder` as given, with one
// backslash between it and the file name. Raises EOSError naming the folder and the reason:
// ERROR_PATH_NOT_FOUND when the folder does not exist, ERROR_DIRECTORY when it is a file,
// ERROR_FILE_EXISTS when all 65535 names are taken, the system's reason otherwise.
std::string GetTempFileName(const std::string& folder, const std::string& prefix);

// GetLongPathName: this machine has no 8.3 short names, so an existing path is its own long
// form and comes back unchanged. Raises EOSError (ERROR_FILE_NOT_FOUND) naming the path when it
// does not exist.
std::string GetLongPathName(const std::string& path);

}  // namespace win
