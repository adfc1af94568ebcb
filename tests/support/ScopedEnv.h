#pragma once
// Sets (or, with no value, unsets) an environment variable for a scope and restores what was
// there before.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace testing_support {

class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : FName(std::move(name)) {
        if (const char* old = std::getenv(FName.c_str())) FPrevious = old;
        Set(value);
    }
    // For tables of C strings: a null `value` unsets the variable.
    ScopedEnv(std::string name, const char* value)
        : ScopedEnv(std::move(name), value != nullptr ? std::optional<std::string>(value) : std::nullopt) {}
    ~ScopedEnv() { Set(FPrevious); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const std::optional<std::string>& value) const {
        if (value) ::setenv(FName.c_str(), value->c_str(), 1);
        else ::unsetenv(FName.c_str());
    }

    std::string FName;
    std::optional<std::string> FPrevious;
};

}  // namespace testing_support
