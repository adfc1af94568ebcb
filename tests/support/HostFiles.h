#pragma once
// Whole host files, written and read back by tests that check what the code under test left.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

// Creates or replaces `file` with exactly `bytes`.
inline void WriteText(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The bytes of `file`; a missing or unreadable file reads as empty.
inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testing_support
