#pragma once
// The runtime library's path helpers (System.IOUtils' TPath), on Windows paths. Pure text
// operations: nothing touches the file system.

#include <string>

class TPath {
public:
    TPath() = delete;

    // APath1 and APath2 joined with one "\" (none when APath1 is empty or already ends with a
    // separator or a drive colon); APath2 alone when it is rooted ("C:...", "\...") or APath1 is
    // empty. Raises EArgumentException("Invalid characters in path") when either part holds a
    // control character or one of " < > | * ?.
    static std::string Combine(const std::string& APath1, const std::string& APath2);

    static bool HasValidPathChars(const std::string& APath);
};
