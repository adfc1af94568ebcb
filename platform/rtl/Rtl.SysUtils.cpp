/*
 * String helpers. Blank trimming (spaces and tabs only) returns views. Trim removes every byte up
 * to 32 and returns a copy. Also quoting, joining and ASCII-only case conversion. FormatV is a
 * small Format that walks the pattern once and consumes TVarRec arguments in order, raising
 * Exception that names the pattern on any mismatch.
 */
#include "platform/rtl/Rtl.SysUtils.h"

#include "platform/rtl/Rtl.DateTime.h"
#include "platform/rtl/Rtl.Exceptions.h"

#include <cstdio>

namespace {

// Only space and tab count here, while Trim's rule is wider.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// These return views into the caller's text, so they are valid only as long as that storage lives.
std::string_view TrimBlanksLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimBlanksRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view TrimBlanks(std::string_view s) { return TrimBlanksLeft(TrimBlanksRight(s)); }

std::string Trim(std::string_view s) {
    // CR, LF and the other control bytes are blanks here. The cast keeps UTF-8 bytes of 128 and
    // above from counting as blank.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && blank(s[first])) ++first;
    while (last > first && blank(s[last - 1])) --last;
    return std::string(s.substr(first, last - first));
}

std::string Quoted(std::string_view s) {
    std::string quoted;
    quoted.reserve(s.size() + 2);
    quoted.append(1, '"').append(s).append(1, '"');
    return quoted;
}

std::string JoinStrings(const std::vector<std::string>& parts, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined.append(separator);
        joined.append(parts[i]);
    }
    return joined;
}

// Only ASCII letters change, so UTF-8 multibyte sequences pass through untouched.
std::string UpperCase(std::string_view s) {
    std::string result(s);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string LowerCase(std::string_view s) {
    std::string result(s);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

namespace {

[[noreturn]] void FormatError(std::string_view format) {
    throw Exception("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

// snprintf runs twice. The first call measures the text, the second writes n characters plus the
// terminator, which pop_back removes. For example, Fixed(3.14159, 2) gives "3.14", or "3,14" when
// the settings' separator is a comma.
std::string Fixed(double value, int decimals) {
    const int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    if (n < 0) throw Exception("Cannot format a number");
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    text.pop_back();
    // snprintf follows the C locale's point; the program's separator replaces it.
    for (char& c : text)
        if (c == '.') c = FormatSettings().DecimalSeparator;
    return text;
}

}  // namespace

// Accepts %%, %s, %d, %f and %.Nf, with letters in either case; %f has 2 decimals unless a
// precision is given. Arguments that are left over are ignored. Trace: "%.1f%%" with 12.34 reads
// decimals 1, writes "12.3", then "%".
std::string FormatV(std::string_view format, const std::vector<TVarRec>& args) {
    std::string result;
    std::size_t next = 0;
    auto argument = [&]() -> const TVarRec& {
        // Raises when the pattern asks for more arguments than were passed.
        if (next >= args.size()) FormatError(format);
        return args[next++];
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            result += format[i];
            continue;
        }
        // A lone "%" at the end of the pattern is an error.
        if (++i >= format.size()) FormatError(format);
        int decimals = 2;
        if (format[i] == '.') {
            decimals = 0;
            bool digits = false;
            while (++i < format.size() && format[i] >= '0' && format[i] <= '9') {
                decimals = decimals * 10 + (format[i] - '0');
                digits = true;
                // The precision is capped at 99 while its digits are still being read.
                if (decimals > 99) FormatError(format);
            }
            // A precision is allowed only before f, so "%.2d" and "%." are errors.
            if (!digits || i >= format.size() || (format[i] != 'f' && format[i] != 'F')) FormatError(format);
        }
        switch (format[i]) {
        case '%': result += '%'; break;
        case 's': case 'S': {
            const auto* text = std::get_if<std::string>(&argument());
            if (!text) FormatError(format);
            result += *text;
            break;
        }
        case 'd': case 'D': {
            // %d accepts only the int64 alternative, so a double raises here, although %f takes
            // either kind.
            const auto* value = std::get_if<std::int64_t>(&argument());
            if (!value) FormatError(format);
            result += std::to_string(*value);
            break;
        }
        case 'f': case 'F': {
            const TVarRec& arg = argument();
            if (const auto* real = std::get_if<double>(&arg)) result += Fixed(*real, decimals);
            else if (const auto* whole = std::get_if<std::int64_t>(&arg)) result += Fixed(static_cast<double>(*whole), decimals);
            else FormatError(format);
            break;
        }
        default: FormatError(format);
        }
    }
    return result;
}
