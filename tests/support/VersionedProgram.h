#pragma once
// Programs with a chosen version block, made with independent tools: a copy of a real ELF
// executable (the running test) with the block added by objcopy as section .rr_version.
// The test target defines RR_OBJCOPY, the path of objcopy.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#ifndef RR_OBJCOPY
#error "RR_OBJCOPY must name objcopy"
#endif

namespace testing_support {

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void RunObjcopy(const std::string& arguments) {
    const std::string command = std::string("'") + RR_OBJCOPY + "' " + arguments;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A copy of the running test executable, stripped (so small) and without version information.
inline void WriteProgram(const std::filesystem::path& target) {
    RunObjcopy("--strip-all --remove-section .rr_version /proc/self/exe '" + target.string() + "'");
}

// Such a copy whose .rr_version section holds `block`.
inline void WriteProgramWithVersion(const std::filesystem::path& target, std::string_view block) {
    const std::filesystem::path blockFile = target.string() + ".block";
    WriteBytes(blockFile, block);
    RunObjcopy("--strip-all --remove-section .rr_version --add-section .rr_version='" + blockFile.string() +
               "' /proc/self/exe '" + target.string() + "'");
    std::filesystem::remove(blockFile);
}

}  // namespace testing_support
