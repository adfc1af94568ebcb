/*
 * Finds the running executable through the /proc/self/exe link and reports it, and its folder, as
 * Windows paths converted by ToWindowsPath.
 */
#include "platform/win/Win.Module.h"

#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Paths.h"

#include <filesystem>
#include <system_error>

namespace win {

std::string GetModuleFileName() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) RaiseErrno("Cannot determine the program's file", ec.value());
    return ToWindowsPath(self);
}

std::string GetModuleFolder() {
    return TPath::GetDirectoryName(GetModuleFileName());
}

}  // namespace win
