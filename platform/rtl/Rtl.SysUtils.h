#pragma once
// Text helpers of the runtime library: trimming, quoting, ASCII case conversion, and Format.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Two kinds of trimming. Trim drops every character of codes 0-32 (blanks, tabs, line breaks and
// the other control characters): for text from outside, such as a program's output or a message.
// TrimBlanks drops blanks and tabs only: for the separators inside one line of a command, a
// settings file or the registry file, whose line end is already gone and whose other control
// characters are text.
std::string Trim(std::string_view s);
std::string_view TrimBlanks(std::string_view s);
std::string_view TrimBlanksLeft(std::string_view s);
std::string_view TrimBlanksRight(std::string_view s);

// The text between double quotes, as messages and command lines write a name or a path (a
// Windows name holds no quote); nothing inside is escaped.
std::string Quoted(std::string_view s);

// ASCII letters only; other bytes (UTF-8 sequences included) are kept.
std::string UpperCase(std::string_view s);
// The parts in order with `separator` between each two (System.SysUtils' String.Join).
std::string JoinStrings(const std::vector<std::string>& parts, std::string_view separator);
std::string LowerCase(std::string_view s);

// One argument of Format.
using TVarRec = std::variant<std::int64_t, double, std::string>;

// Fills a format: %s (text), %d (integer), %f, %.Nf (number, N decimals, default 2), %% (a
// percent sign). The decimal separator is FormatSettings().DecimalSeparator. Raises Exception
// for another conversion, a missing argument or one of the wrong kind.
std::string FormatV(std::string_view format, const std::vector<TVarRec>& args);

namespace rtl_detail {
template <std::integral T>
TVarRec ToVarRec(T value) { return static_cast<std::int64_t>(value); }
template <std::floating_point T>
TVarRec ToVarRec(T value) { return static_cast<double>(value); }
inline TVarRec ToVarRec(std::string_view value) { return std::string(value); }
}  // namespace rtl_detail

template <typename... TArgs>
std::string Format(std::string_view format, const TArgs&... args) {
    return FormatV(format, std::vector<TVarRec>{rtl_detail::ToVarRec(args)...});
}
