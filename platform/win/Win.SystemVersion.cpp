/*
 * Turns the RR_WINDOWS_VERSION environment variable into a SystemVersion. Parse reads the numbers
 * one after another with TakeNumber, which consumes digits from the view it is given.
 * GetSystemVersion returns the struct's defaults when the variable is unset or Parse rejects it.
 */
#include "platform/win/Win.SystemVersion.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace win {
namespace {

// Reads one decimal number at the front of `text` and drops it; none on a non-digit.
std::optional<std::uint32_t> TakeNumber(std::string_view& text) {
    std::uint32_t value = 0;
    // A value past 32 bits, an empty rest, or a leading sign or space sets an error, so
    // "4294967296.0" rejects the whole value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

std::optional<SystemVersion> Parse(std::string_view text) {
    SystemVersion version;
    const auto major = TakeNumber(text);
    if (!major || text.empty() || text.front() != '.') return std::nullopt;
    text.remove_prefix(1);
    const auto minor = TakeNumber(text);
    if (!minor) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    // A two-part value such as "6.1" gives build 0, not the default 19045.
    version.build = 0;
    if (!text.empty()) {
        if (text.front() != '.') return std::nullopt;
        text.remove_prefix(1);
        const auto build = TakeNumber(text);
        if (!build || !text.empty()) return std::nullopt;
        version.build = *build;
    }
    return version;
}

}  // namespace

SystemVersion GetSystemVersion() {
    if (const char* value = std::getenv("RR_WINDOWS_VERSION"); value != nullptr)
        if (const auto version = Parse(value)) return *version;
    return {};
}

}  // namespace win
