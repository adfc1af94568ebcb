/*
 * Makes a uniquely named root with an empty drive_c folder and exports the root as RR_PREFIX while
 * the object lives. On destruction the body removes the tree first; the ScopedEnv member then
 * restores whatever RR_PREFIX held before.
 */
#pragma once
// A fresh machine prefix in a temporary folder, named by RR_PREFIX for the test's lifetime.

#include "support/ScopedEnv.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace testing_support {

class ScratchPrefix {
public:
    // FRoot is declared before FPrefix, so it is already built when FPrefix reads it. Swapping the
    // declarations would export an empty path.
    ScratchPrefix() : FRoot(MakeRoot()), FPrefix("RR_PREFIX", FRoot.string()) {}
    ~ScratchPrefix() {
        std::error_code ec;
        // Giving the owner full rights first lets remove_all enter a root that a test left
        // unreadable or unwritable. Only the root's own permissions are reset.
        std::filesystem::permissions(FRoot, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(FRoot, ec);
    }
    ScratchPrefix(const ScratchPrefix&) = delete;
    ScratchPrefix& operator=(const ScratchPrefix&) = delete;

    const std::filesystem::path& Root() const { return FRoot; }
    std::filesystem::path DriveC() const { return FRoot / "drive_c"; }

private:
    static std::filesystem::path MakeRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rr-prefix-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        std::filesystem::create_directories(std::filesystem::path(pattern) / "drive_c");
        return pattern;
    }

    std::filesystem::path FRoot;
    ScopedEnv FPrefix;
};

}  // namespace testing_support
