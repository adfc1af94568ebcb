/*
 * Creates its folder under the system temp directory from the given stem, so each object owns a
 * distinct folder. Copying is deleted so that only one object ever removes that folder.
 */
#pragma once
// A fresh temporary folder, removed with everything in it by the destructor.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace testing_support {

class ScratchDir {
public:
    explicit ScratchDir(const std::string& stem) {
        std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        // mkdtemp replaces the six X's in place, so it needs the writable buffer from
        // pattern.data(), and the created name is read back from pattern afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
        FPath = pattern;
    }
    ~ScratchDir() {
        // A destructor must not throw, so this uses the error_code overload: a folder that is
        // already gone or cannot be removed is left without notice.
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

}  // namespace testing_support
