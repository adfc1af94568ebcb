#pragma once
// The child program of the process tests (tests/platform/helpers/rr-test-child.cpp), whose host
// path the build passes as RR_TEST_CHILD, and small helpers around it.

#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Paths.h"

#include <string>
#include <vector>
#include <unistd.h>  // environ


namespace testing_support {

// The child program by its Windows path (a Z: path).
inline std::string ChildProgram() { return win::ToWindowsPath(RR_TEST_CHILD); }

// This process's environment with `extra` entries ("NAME=value") added.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> block;
    for (char** entry = environ; *entry != nullptr; ++entry) block.emplace_back(*entry);
    block.insert(block.end(), extra.begin(), extra.end());
    return block;
}

// Everything read from a handle until its end, in reads of up to `pieceSize` bytes.
inline std::string ReadToEnd(win::FileHandle& handle, std::size_t pieceSize = 4096) {
    std::string all;
    std::string piece(pieceSize, '\0');
    while (const std::size_t got = handle.Read(piece.data(), piece.size())) all.append(piece.data(), got);
    return all;
}

}  // namespace testing_support
