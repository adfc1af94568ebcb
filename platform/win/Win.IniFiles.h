#pragma once
// The runtime library's settings-file object: a named private-profile file read and written
// through the Windows profile functions (see Win.Profile.h for the file's rules). It holds only
// the file name, so every call sees the file as it is now. Copyable; safe to use from any thread.

#include <string>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue) const;
    // Raises EOSError when the file cannot be written.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    // The key names of `section` in file order; empty when it is missing.
    std::vector<std::string> ReadSection(const std::string& section) const;

private:
    std::string FFileName;
};
