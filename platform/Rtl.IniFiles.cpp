/*
 * TIniFile reads and writes one INI file: each call passes the file name given at construction,
 * together with its own arguments, to the matching win profile function and returns that
 * function's result.
 */
#include "platform/Rtl.IniFiles.h"

#include "platform/Win.Profile.h"

#include <utility>

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
    return win::GetPrivateProfileString(section, ident, defaultValue, fileName_);
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
    win::WritePrivateProfileString(section, ident, value, fileName_);
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    return win::GetPrivateProfileSectionKeys(section, fileName_);
}
