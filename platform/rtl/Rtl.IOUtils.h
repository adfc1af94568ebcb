#pragma once
// The runtime library's path helpers (System.IOUtils' TPath), on Windows paths. Pure text
// operations: nothing touches the file system.
//
// One separator rule for all of them: "\" and "/" separate folders, and a drive's colon ("C:")
// ends the folder part of a drive-relative path ("C:name"). An extension is the text from the
// last "." of the file name on; a "." in a folder name is not one.

#include <string>

class TPath {
public:
    TPath() = delete;

    // APath1 and APath2 joined with one "\" (none when APath1 is empty or already ends with a
    // separator or a drive colon); APath2 alone when it is rooted ("C:...", "\...") or APath1 is
    // empty. Raises EArgumentException("Invalid characters in path") when either part holds a
    // control character or one of " < > | * ?.
    static std::string Combine(const std::string& APath1, const std::string& APath2);

    // APath ending in a separator: "\" added unless it is empty or ends with a separator or a
    // drive colon (the folder form that names can be appended to).
    static std::string IncludeTrailingPathDelimiter(const std::string& APath);

    static bool HasValidPathChars(const std::string& APath);

    // The folder part without its final separator ("C:\a" of "C:\a\b.fdb"), keeping a root's
    // own ("C:\" of "C:\b.fdb", "C:" of "C:b.fdb"); "" when the path has no folder part.
    static std::string GetDirectoryName(const std::string& APath);

    // The file name ("b.fdb" of "C:\a\b.fdb"); the whole path when it has no folder part.
    static std::string GetFileName(const std::string& APath);

    // The file name without its extension ("b" of "C:\a\b.fdb").
    static std::string GetFileNameWithoutExtension(const std::string& APath);

    // The extension with its "." (".fdb"); "" when the file name has none.
    static std::string GetExtension(const std::string& APath);

    // APath with its extension replaced by AExtension (with or without a leading "."), or with
    // AExtension added when it has none: ("C:\a\b.fdb", "fbk") -> "C:\a\b.fbk".
    static std::string ChangeExtension(const std::string& APath, const std::string& AExtension);
};
