#pragma once
// A fresh machine prefix in a temporary folder, named by RR_PREFIX for the test's lifetime.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace testing_support {

class ScratchPrefix {
public:
    ScratchPrefix() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rr-prefix-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        std::filesystem::create_directories(root_ / "drive_c");
        if (const char* old = std::getenv("RR_PREFIX")) previous_ = old;
        ::setenv("RR_PREFIX", root_.c_str(), 1);
    }
    ~ScratchPrefix() {
        if (previous_) ::setenv("RR_PREFIX", previous_->c_str(), 1);
        else ::unsetenv("RR_PREFIX");
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
    }
    ScratchPrefix(const ScratchPrefix&) = delete;
    ScratchPrefix& operator=(const ScratchPrefix&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path DriveC() const { return root_ / "drive_c"; }

private:
    std::filesystem::path root_;
    std::optional<std::string> previous_;
};

}  // namespace testing_support
