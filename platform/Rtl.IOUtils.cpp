/*
 * Path helpers: a check that rejects control characters and reserved symbols, and a joiner in
 * which a rooted second part replaces the first.
 */
#include "platform/Rtl.IOUtils.h"

#include "platform/Rtl.Exceptions.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kCaracteresInvalidos = "\"<>|*?";

bool EhRaiz(const std::string& APath) {
    if (!APath.empty() && (APath.front() == '\\' || APath.front() == '/')) return true;
    return APath.size() >= 2 && APath[1] == ':';
}

}  // namespace

bool TPath::HasValidPathChars(const std::string& APath) {
    return std::none_of(APath.begin(), APath.end(), [](char AChar) {
        return static_cast<unsigned char>(AChar) < 32 || kCaracteresInvalidos.find(AChar) != std::string_view::npos;
    });
}

std::string TPath::Combine(const std::string& APath1, const std::string& APath2) {
    if (!HasValidPathChars(APath1) || !HasValidPathChars(APath2))
        throw EArgumentException("Invalid characters in path");
    // A second part starting with a slash or a drive letter wins: Combine("C:\app", "D:\x") gives
    // D:\x, since [1] is a colon.
    if (APath1.empty() || EhRaiz(APath2)) return APath2;
    if (APath2.empty()) return APath1;
    const char last = APath1.back();
    if (last == '\\' || last == '/' || last == ':') return APath1 + APath2;
    // Combine("C:\app", "x.ini") gives C:\app\x.ini; a trailing separator or colon on the first
    // part avoids a doubled separator.
    return APath1 + "\\" + APath2;
}
