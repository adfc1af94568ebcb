/*
 * Forwards each read and write of a settings file to the profile functions of Win.Profile.h,
 * passing the stored file name every time, so nothing from the file is kept between calls.
 */
#include "platform/win/Win.IniFiles.h"

#include "platform/win/Win.Profile.h"

#include <utility>

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
    return win::GetPrivateProfileString(section, ident, defaultValue, FFileName);
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
    win::WritePrivateProfileString(section, ident, value, FFileName);
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    return win::GetPrivateProfileSectionKeys(section, FFileName);
}
