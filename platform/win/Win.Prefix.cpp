/*
 * Builds the drive C folders of a prefix from Windows paths, so that ToHostPath reuses folders
 * that already exist in another case. The registry file is created only through
 * RegistryFile::Edit. The user folder is named from $USER, then the effective user's passwd entry,
 * then "user".
 */
#include "platform/win/Win.Prefix.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Registry.h"
#include "platform/win/Win.RegistryFile.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win {
namespace {

std::string UserName() {
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_name != nullptr) return entry->pw_name;
    return "user";
}

std::string TempFolder() { return "C:\\users\\" + UserName() + "\\Temp"; }

// Creates a folder of the machine by its Windows path; existing components resolve by case.
void CreateFolder(const std::string& windowsPath) {
    const fs::path host = ToHostPath(windowsPath);
    std::error_code ec;
    fs::create_directories(host, ec);
    if (ec) {
        const SystemError error = TranslateErrno(ec.value());
        throw EOSError("Cannot create the folder \"" + windowsPath + "\" (" + host.string() + ") of the machine prefix. " +
                           error.message,
                       error.code);
    }
}

}  // namespace

void CreatePrefix() {
    for (const std::string& folder :
         {std::string("C:\\windows\\system32"), std::string("C:\\Program Files"), std::string("C:\\Program Files (x86)"), TempFolder()})
        CreateFolder(folder);
    // Under the writers' lock, so that a registry written meanwhile is never replaced.
    const fs::path registry = RegistryFilePath();
    // symlink_status looks at the entry itself, so even a dangling link counts as present; on
    // error the status is unknown and the file counts as missing.
    RegistryFile::Edit(registry, [&](const RegistryFile&) {
        std::error_code ec;
        return !fs::exists(fs::symlink_status(registry, ec));
    });
}

std::string GetTempPath() {
    const std::string folder = TempFolder();
    // Created on each call, so a folder removed meanwhile exists again before its path is
    // returned.
    CreateFolder(folder);
    return folder + "\\";
}

}  // namespace win
