#pragma once
// Private-profile (settings, ".ini") files by Windows path, with the Windows semantics:
//
//   [Section]
//   Key=Value
//
// Section and key names compare case-insensitively and without their surrounding blanks. A line
// whose first non-blank character is ';' is a comment; a non-blank line without '=' inside a
// section is a key with an empty value. When a section or key occurs twice, the first one counts.
// Lines may end CR LF or LF; a UTF-8 byte-order mark at the start is tolerated and kept. Values
// are bytes (UTF-8 strings are written as they are; a new file is UTF-8 without a mark).
//
// A bare file name (no folder) names a file in the Windows folder C:\windows, as on Windows.
// Every call reads the file anew; nothing is cached. Safe to call from any thread, but two
// writers of the same file at once may lose one of the two changes.

#include <string>
#include <utility>
#include <vector>

namespace win {

// The value of `key` in `section`, with its surrounding blanks removed and, when the remaining
// value is enclosed in a pair of double or single quotes, without them. `defaultValue` (without
// its trailing blanks) when the file, the section or the key is missing or the file cannot be
// read.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& fileName);

// The key names of `section` in file order, as they are spelled in the file; empty when the file
// or the section is missing.
std::vector<std::string> GetPrivateProfileSectionKeys(const std::string& section, const std::string& fileName);

// Sets `key` of `section` to `value`:
// - an existing key's line is rewritten in place as "<key as spelled in the file>=<value>",
//   keeping its line ending; every other line is kept byte for byte;
// - a new key goes right after the last key line of its section (so before the blank lines and
//   comments that end it), or right after the section header when the section has no keys;
// - a new section goes at the end of the file, and a missing file is created.
// New lines end CR LF. The file's folder must exist. The new content is written to a temporary
// file in the same folder which then replaces the file, so a failed write leaves the file as it
// was. Raises EOSError naming the file and the system's reason when the file cannot be read or
// written, and when a name or the value holds a line break (which would break the file apart).
void WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& fileName);

// Keys and their values, in the order they are set.
using ProfileValues = std::vector<std::pair<std::string, std::string>>;

// Not a Windows function: sets several keys of `section` in one replacement of the file, each as
// WritePrivateProfileString sets it, in order. Either every value lands or, when the call fails
// (the same errors, a line break in any name or value included), the file stays as it was.
// Nothing is written for an empty list.
void WritePrivateProfileStrings(const std::string& section, const ProfileValues& values, const std::string& fileName);

}  // namespace win
