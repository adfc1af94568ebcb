#include "platform/Win.Module.h"

#include "platform/Win.Errors.h"
#include "platform/Win.Paths.h"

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
    const std::string file = GetModuleFileName();
    const auto separator = file.find_last_of('\\');
    // A drive root keeps no separator of its own: "Z:\prog" lives in "Z:".
    return file.substr(0, separator);
}

}  // namespace win
