#pragma once
// The machine prefix and the mapping between Windows paths and host paths.
//
// A prefix is a host folder that holds one emulated Windows machine: `drive_c/` is drive C:
// (any `drive_<letter>/` is that drive) and `system.reg` is HKEY_LOCAL_MACHINE. Drive Z: is the
// host's root, so every host path has a Windows name. The prefix is named by the environment
// variable RR_PREFIX, or is `$HOME/.rirorizarazuvaza` when that is unset.

#include <filesystem>
#include <string>
#include <string_view>

namespace win {

// The prefix folder (not created here).
std::filesystem::path PrefixFolder();

// The host folder that plays drive `letter` (C: -> <prefix>/drive_c, Z: -> /).
std::filesystem::path DriveFolder(char letter);

// The host path of a Windows path. Accepts `\` and `/` as separators, drive-absolute paths
// ("C:\x"), paths rooted on the current drive ("\x") and relative paths (from the current
// folder). "." and ".." are folded lexically. Each existing component that does not exist in the
// exact case given resolves case-insensitively to the one that does; components from the first
// that is not found on are kept as given. Raises EOSError for UNC paths and malformed drives.
std::filesystem::path ToHostPath(std::string_view windowsPath);

// The Windows name of a host path: under a drive folder of the prefix it is that drive,
// anything else is on Z:. Relative host paths are taken from the current folder.
std::string ToWindowsPath(const std::filesystem::path& hostPath);

// Case-insensitive comparison of names as the Windows file system does it (ASCII and Latin-1
// letters, so "AÇÃO" matches "ação").
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// Order of names under that comparison (negative, zero, positive), as Windows sorts registry
// subkeys: code points compared after folding to upper case.
int CompareNamesIgnoringCase(std::string_view a, std::string_view b);

// A hash of a name under that comparison: names that compare equal hash equal.
std::size_t HashNameIgnoringCase(std::string_view name);

}  // namespace win
