/*
 * Converts between TDateTime values (days since 1899-12-30 as a double, with the fraction as the
 * time of day) and calendar parts. It formats values with pattern letters, reads dates back in the
 * order of the short date format, and derives the format settings from the system locale. Dates
 * pass through a day count from 1970 (DaysFromCivil, CivilFromDays) shifted by Epoch, and
 * TryDecode and TryEncode keep the range to years 1 to 9999. Formatter walks a pattern and may
 * recurse into the settings' own formats up to two levels deep. The process settings are built
 * from the environment's locale on first use and can be replaced with SetFormatSettings.
 */
#include "platform/rtl/Rtl.DateTime.h"

#include "platform/rtl/Rtl.Exceptions.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <optional>

namespace {

// Milliseconds per day: as an integer for splitting a day count from a time, as a double for
// scaling fractions.
constexpr std::int64_t MsPerDay = 86'400'000;
constexpr double MsPerDayAsDouble = 86'400'000.0;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Counting years from March puts the leap day at the end of the year, so January and February
    // belong to the previous year.
    if (month <= 2) --year;
    // Eras are 400-year cycles of 146097 days; subtracting 399 makes the division round down for
    // negative years.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Day of the year counted from 1 March, with 153 days for each five months: 1 March gives
    // (0+2)/5+0 = 0 and 1 April gives (153+2)/5+0 = 31.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    int year;
    int month;
    int day;
};

constexpr CivilDate CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The year within the era, after taking out the leap days that the era's day count holds.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    // shiftedMonth 0 is March; shiftedMonth 10 and 11 are January and February, which belong to
    // the next calendar year, hence the year bump below.
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

// TDateTime 0 is 1899-12-30; MinDays and MaxDays are the day counts of 0001-01-01 and 9999-12-31
// relative to it.
constexpr std::int64_t Epoch = DaysFromCivil(1899, 12, 30);
constexpr std::int64_t MinDays = DaysFromCivil(1, 1, 1) - Epoch;
constexpr std::int64_t MaxDays = DaysFromCivil(9999, 12, 31) - Epoch;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; TryEncode checks it before calling.
    return month == 2 && IsLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// A TDateTime taken apart, rounded to the millisecond.
struct Parts {
    int year, month, day, hour, minute, second, millisecond;
    std::int64_t msOfDay;
};

// Before 1899-12-30 the fraction still counts forward from midnight: -1.25 is 29 Dec 06:00.
std::optional<Parts> TryDecode(TDateTime value) {
    // The open bounds admit the fractions of the first and last days; the day check below rejects
    // whatever rounding carries outside.
    if (!std::isfinite(value) || value <= static_cast<double>(MinDays - 1) || value >= static_cast<double>(MaxDays + 1))
        return std::nullopt;
    std::int64_t days = 0;
    std::int64_t ms = 0;
    // Positive values are rounded to the millisecond as a whole, so 0.999999999 (86399999.91 ms)
    // becomes day 1 at 00:00:00.000.
    if (value >= 0) {
        const std::int64_t total = std::llround(value * MsPerDayAsDouble);
        days = total / MsPerDay;
        ms = total % MsPerDay;
    } else {
        // For negative values the whole part is the day and the fraction's magnitude counts
        // forward from midnight: -1.25 gives day -1 and 0.25 × 86400000 = 21600000 ms, 06:00.
        const double whole = std::trunc(value);
        days = static_cast<std::int64_t>(whole);
        ms = std::llround((whole - value) * MsPerDayAsDouble);
        if (ms >= MsPerDay) {
            ms -= MsPerDay;
            --days;
        }
    }
    // Catches values that rounding carried past the first or the last day.
    if (days < MinDays || days > MaxDays) return std::nullopt;
    const CivilDate date = CivilFromDays(days + Epoch);
    const auto msInt = static_cast<int>(ms);
    // The clock parts come from the millisecond of the day: 45296789 is 12:34:56.789.
    return Parts{date.year,           date.month,           date.day, msInt / 3'600'000, msInt / 60'000 % 60,
                 msInt / 1'000 % 60, msInt % 1'000, ms};
}

std::optional<TDateTime> TryEncode(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    // Every part is range-checked, the day against the month's length, so 29 February of a
    // non-leap year is rejected.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return std::nullopt;
    const std::int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - Epoch;
    const double fraction = ((hour * 60 + minute) * 60 + second) * 1000.0 + millisecond;
    const double time = fraction / MsPerDayAsDouble;
    // For negative days the time is subtracted, so the fraction still reads as time after
    // midnight: day -1 at 06:00 encodes as -1.25, matching TryDecode.
    return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    // An empty prefix never matches, so empty settings strings passed by ReadTime match nothing.
    if (prefix.empty() || text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
    return true;
}

// ---- formatting ----

// The length of the AM/PM code at the start of `rest` ("am/pm", "ampm", "a/p"), or 0.
std::size_t AmPmLength(std::string_view rest) {
    // Matching ignores case, so "AM/PM" and "A/P" count as codes too.
    for (const std::string_view code : {"am/pm", "ampm", "a/p"})
        if (StartsWithIgnoringCase(rest, code)) return code.size();
    return 0;
}

// Calls `onCode` for each position of `pattern` outside quoted literals.
template <typename F>
void ForEachUnquoted(std::string_view pattern, F onCode) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A quote runs to the next quote of the same kind. An unclosed one ends the walk, so
        // nothing after it is treated as a code.
        if (c == '\'' || c == '"') {
            const std::size_t close = pattern.find(c, i + 1);
            if (close == std::string_view::npos) return;
            i = close;
            continue;
        }
        // onCode returns true to stop the walk early.
        if (onCode(i)) return;
    }
}

bool HasAmPm(std::string_view pattern) {
    bool found = false;
    // The walk stops at the first AM/PM code outside quotes; found keeps the result of the last
    // position checked, true only when the walk stopped on a code.
    ForEachUnquoted(pattern, [&](std::size_t i) { return found = AmPmLength(pattern.substr(i)) != 0; });
    return found;
}

void AppendNumber(std::string& out, int value, std::size_t width) {
    const std::string digits = std::to_string(value);
    // Pads with zeros up to width and never truncates: 7 at width 3 gives "007", and 2024 at width
    // 2 stays "2024".
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

[[noreturn]] void RaiseUnsupported(std::string_view token, std::string_view pattern) {
    throw Exception("Unsupported date and time format \"" + std::string(token) + "\" in \"" + std::string(pattern) +
                    "\"");
}

class Formatter {
public:
    Formatter(const Parts& parts, const TFormatSettings& settings) : FParts(parts), FSettings(settings) {}

    void Append(std::string_view pattern, int depth = 0) {
        // Recursion comes only from codes that expand a settings format (c, ddddd, tt); the depth
        // limit stops a format that contains such a code from looping.
        if (depth > 2) return;  // a settings format that refers to itself
        // One AM/PM code anywhere in the pattern makes every h in it 12-hour, also an h before the
        // code.
        const bool twelveHour = HasAmPm(pattern);
        char last = 0;  // the last letter code, for "m" after an hour
        std::size_t i = 0;
        while (i < pattern.size()) {
            const char c = pattern[i];
            if (c == '\'' || c == '"') {
                // An unclosed quote copies the rest of the pattern literally.
                const std::size_t close = std::min(pattern.find(c, i + 1), pattern.size());
                FOut.append(pattern.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            if (const std::size_t length = AmPmLength(pattern.substr(i)); length != 0) {
                AppendAmPm(pattern.substr(i, length));
                last = 'a';
                i += length;
                continue;
            }
            const char letter = LowerAscii(c);
            // Characters outside this set, including separators other than / and :, are copied as
            // they are by the default case.
            const bool isCode = std::string_view("cdmyhnszt").find(letter) != std::string_view::npos;
            std::size_t count = 1;
            // A run of the same letter in any case is one token ("dd", "Mm"); c is always taken
            // singly.
            if (isCode && letter != 'c')
                while (i + count < pattern.size() && LowerAscii(pattern[i + count]) == letter) ++count;
            const std::string_view token = pattern.substr(i, count);
            switch (letter) {
            case '/': FOut += FSettings.DateSeparator; break;
            case ':': FOut += FSettings.TimeSeparator; break;
            case 'c':
                Append(FSettings.ShortDateFormat, depth + 1);
                // c adds the time only when it is not exactly midnight to the millisecond.
                if (FParts.msOfDay != 0) {
                    FOut += ' ';
                    Append(FSettings.LongTimeFormat, depth + 1);
                }
                break;
            case 'd':
                if (count <= 2) AppendNumber(FOut, FParts.day, count);
                else if (count == 5) Append(FSettings.ShortDateFormat, depth + 1);
                else RaiseUnsupported(token, pattern);
                break;
            case 'm':
                if (count > 2) RaiseUnsupported(token, pattern);
                // m directly after an h code is the minute, otherwise the month. last changes only
                // on codes, so literals and separators between them do not matter: "hh:mm" shows
                // minutes.
                AppendNumber(FOut, last == 'h' ? FParts.minute : FParts.month, count);
                break;
            case 'y':
                // One or two y give the last two digits, padded (2005 shows 05); three or more
                // give four digits.
                if (count <= 2) AppendNumber(FOut, FParts.year % 100, 2);
                else AppendNumber(FOut, FParts.year, 4);
                break;
            case 'h': {
                // In 12-hour display 0 and 12 both show as 12: 13:00 shows 1 and 00:30 shows 12.
                const int hour = twelveHour ? (FParts.hour % 12 == 0 ? 12 : FParts.hour % 12) : FParts.hour;
                AppendNumber(FOut, hour, std::min<std::size_t>(count, 2));
                break;
            }
            case 'n': AppendNumber(FOut, FParts.minute, std::min<std::size_t>(count, 2)); break;
            case 's': AppendNumber(FOut, FParts.second, std::min<std::size_t>(count, 2)); break;
            // z gives the milliseconds unpadded, zz and longer give three padded digits: 5 ms
            // shows "5" or "005".
            case 'z': AppendNumber(FOut, FParts.millisecond, count == 1 ? 1 : 3); break;
            case 't':
                // Only tt, the long time format, is accepted; a lone t or three and more raise.
                if (count != 2) RaiseUnsupported(token, pattern);
                Append(FSettings.LongTimeFormat, depth + 1);
                break;
            default: FOut += c; break;
            }
            if (isCode) last = letter;
            i += count;
        }
    }

    std::string Result() && { return std::move(FOut); }

private:
    // "am/pm" and "a/p" show the pattern's own letters; "ampm" the settings' strings.
    void AppendAmPm(std::string_view code) {
        const bool beforeNoon = FParts.hour < 12;
        switch (code.size()) {
        // "am/pm" yields the first or last two letters as written in the pattern ("AM/PM" gives
        // "PM" after noon); "a/p" yields one letter.
        case 5: FOut.append(code.substr(beforeNoon ? 0 : 3, 2)); break;
        case 3: FOut += code[beforeNoon ? 0 : 2]; break;
        default: FOut += beforeNoon ? FSettings.TimeAMString : FSettings.TimePMString; break;
        }
    }

    const Parts& FParts;
    const TFormatSettings& FSettings;
    std::string FOut;
};

Parts DecodeOrRaise(TDateTime value) {
    if (const auto parts = TryDecode(value)) return *parts;
    throw Exception("Invalid date and time value " + std::to_string(value) + ": outside the years 1 to 9999");
}

// ---- reading ----

class Reader {
public:
    explicit Reader(std::string_view text) : FText(text) {}

    // Reports whether anything was skipped, which TryParse needs to require a blank before the
    // time.
    bool SkipBlanks() {
        const std::size_t start = FPos;
        while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t')) ++FPos;
        return FPos != start;
    }
    bool AtEnd() const { return FPos == FText.size(); }
    bool Take(char c) {
        if (FPos >= FText.size() || FText[FPos] != c) return false;
        ++FPos;
        return true;
    }
    bool TakeIgnoringCase(std::string_view word) {
        if (!StartsWithIgnoringCase(FText.substr(FPos), word)) return false;
        FPos += word.size();
        return true;
    }
    // An unsigned number of 1 to `maxDigits` digits; `digits` receives how many there were.
    std::optional<int> Number(std::size_t maxDigits, std::size_t& digits) {
        int value = 0;
        digits = 0;
        while (FPos < FText.size() && IsDigit(FText[FPos])) {
            // More digits than allowed fail the number instead of stopping early, so "123" in a
            // two-digit field is rejected and not read as 12.
            if (++digits > maxDigits) return std::nullopt;
            value = value * 10 + (FText[FPos++] - '0');
        }
        if (digits == 0) return std::nullopt;
        return value;
    }
    std::optional<int> Number(std::size_t maxDigits) {
        std::size_t digits = 0;
        return Number(maxDigits, digits);
    }

private:
    std::string_view FText;
    std::size_t FPos = 0;
};

// The order of day, month and year in a date format, e.g. "dmy".
std::array<char, 3> DateOrder(std::string_view format) {
    std::string order;
    ForEachUnquoted(format, [&](std::size_t i) {
        const char c = LowerAscii(format[i]);
        // The first occurrence of each of d, m and y outside literals sets the order: "dd/mm/yyyy"
        // gives dmy.
        if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == std::string::npos) order += c;
        return order.size() == 3;
    });
    for (const char c : {'d', 'm', 'y'})
        if (order.find(c) == std::string::npos) order += c;
    return {order[0], order[1], order[2]};
}

// "h:n[:s]" and an optional AM/PM string; hours become 0-23.
bool ReadTime(Reader& reader, const TFormatSettings& settings, int& hour, int& minute, int& second) {
    const auto h = reader.Number(2);
    // Hours and minutes are required and joined by the time separator; seconds are optional.
    if (!h || !reader.Take(settings.TimeSeparator)) return false;
    const auto n = reader.Number(2);
    if (!n) return false;
    std::optional<int> s = 0;
    // A separator after the minutes must be followed by seconds.
    if (reader.Take(settings.TimeSeparator) && !(s = reader.Number(2))) return false;
    reader.SkipBlanks();
    hour = *h;
    minute = *n;
    second = *s;
    // The locale's AM/PM strings are tried first, then the English ones, ignoring case.
    const bool am = reader.TakeIgnoringCase(settings.TimeAMString) || reader.TakeIgnoringCase("AM");
    const bool pm = !am && (reader.TakeIgnoringCase(settings.TimePMString) || reader.TakeIgnoringCase("PM"));
    if (am || pm) {
        if (hour < 1 || hour > 12) return false;
        // With AM/PM the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes
        // 13.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    return true;
}

std::optional<TDateTime> TryParse(std::string_view text, const TFormatSettings& settings) {
    Reader reader(text);
    reader.SkipBlanks();
    const std::array<char, 3> order = DateOrder(settings.ShortDateFormat);
    int day = 0;
    int month = 0;
    int year = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && !reader.Take(settings.DateSeparator)) return std::nullopt;
        std::size_t digits = 0;
        // Two digits at most for the day and the month, four for the year.
        const auto value = reader.Number(order[k] == 'y' ? 4 : 2, digits);
        if (!value) return std::nullopt;
        if (order[k] == 'd') day = *value;
        if (order[k] == 'm') month = *value;
        // A year of one or two digits falls in the 2000s: 7 or 07 becomes 2007 and 99 becomes
        // 2099. Three or four digits are taken as written.
        if (order[k] == 'y') year = digits <= 2 ? 2000 + *value : *value;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    const bool blank = reader.SkipBlanks();
    if (!reader.AtEnd()) {
        // A time must be set off from the date by at least one blank; trailing blanks alone are
        // accepted.
        if (!blank || !ReadTime(reader, settings, hour, minute, second)) return std::nullopt;
        reader.SkipBlanks();
        if (!reader.AtEnd()) return std::nullopt;
    }
    // TryEncode rejects impossible dates, such as day 31 in a 30-day month, so they fail to parse.
    return TryEncode(year, month, day, hour, minute, second, 0);
}

// ---- locale ----

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The locale the environment names for a category, as setlocale would pick it.
std::string CategoryLocale(const char* category) {
    // LC_ALL overrides the category variable, which overrides LANG; a set but empty variable
    // counts as unset.
    for (const char* variable : {"LC_ALL", category, "LANG"})
        if (std::string value = EnvironmentValue(variable); !value.empty()) return value;
    return "C";
}

class LocaleHandle {
public:
    // Only the time and numeric categories are loaded, the ones whose items are read; an empty
    // name takes them from the environment.
    explicit LocaleHandle(const std::string& name)
        : FHandle(::newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr))) {
        if (FHandle != nullptr) return;
        // The message names the requested locale or, for the empty name, the values the
        // environment gives for both categories.
        if (!name.empty()) throw Exception("The locale \"" + name + "\" is not installed");
        throw Exception("The locale of the environment (LC_TIME \"" + CategoryLocale("LC_TIME") + "\", LC_NUMERIC \"" +
                        CategoryLocale("LC_NUMERIC") + "\") is not installed");
    }
    ~LocaleHandle() { ::freelocale(FHandle); }
    LocaleHandle(const LocaleHandle&) = delete;
    LocaleHandle& operator=(const LocaleHandle&) = delete;

    std::string Item(nl_item item) const {
        const char* value = ::nl_langinfo_l(item, FHandle);
        return value != nullptr ? value : "";
    }

private:
    locale_t FHandle;
};

void AppendLiteral(std::string& out, char c) {
    // ASCII letters are wrapped in double quotes so that the formatter does not take them as
    // codes; a quote character is wrapped in the other kind of quote.
    if (IsAsciiLetter(c)) out += std::string("\"") + c + "\"";
    else if (c == '"') out += "'\"'";
    else if (c == '\'') out += "\"'\"";
    else out += c;
}

std::string PatternFromStrftime(std::string_view format, std::string_view ampmFormat) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            AppendLiteral(out, format[i]);
            continue;
        }
        // Skip glibc's flags, field width and E/O modifiers: they change no pattern letter.
        ++i;
        while (i < format.size() && std::string_view("_-0^#").find(format[i]) != std::string_view::npos) ++i;
        while (i < format.size() && IsDigit(format[i])) ++i;
        // The E and O alternative forms are read as the plain conversion.
        if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
        // A '%' at the end of the format is dropped.
        if (i >= format.size()) break;
        switch (format[i]) {
        case 'd': out += "dd"; break;
        case 'e': out += "d"; break;
        case 'm': out += "mm"; break;
        case 'Y': out += "yyyy"; break;
        case 'y': out += "yy"; break;
        case 'H':
        case 'I': out += "hh"; break;
        case 'k':
        case 'l': out += "h"; break;
        case 'M': out += "nn"; break;
        case 'S': out += "ss"; break;
        case 'p':
        case 'P': out += "ampm"; break;
        case 'D': out += "mm/dd/yy"; break;
        case 'F': out += "yyyy-mm-dd"; break;
        case 'R': out += "hh:nn"; break;
        case 'T': out += "hh:nn:ss"; break;
        // %r expands the locale's AM/PM time format; the empty second argument keeps a %r inside
        // that format from expanding again.
        case 'r': out += PatternFromStrftime(ampmFormat, ""); break;
        case '%': out += '%'; break;
        case 'n':
        case 't': out += ' '; break;
        // Conversions with no pattern letter, such as weekday or month names, add nothing.
        default: break;  // no pattern letter for it
        }
    }
    return out;
}

// The first punctuation character of a pattern outside its literals, or `fallback`.
char FirstSeparator(std::string_view pattern, char fallback) {
    char found = fallback;
    ForEachUnquoted(pattern, [&](std::size_t i) {
        const auto c = static_cast<unsigned char>(pattern[i]);
        // Only printable ASCII that is neither a letter nor a digit counts; spaces, control
        // characters and non-ASCII bytes are passed over. "dd.mm.yyyy" gives '.'.
        if (c < 0x80 && !IsAsciiLetter(pattern[i]) && !IsDigit(pattern[i]) && c > ' ' && c != 0x7F) {
            found = pattern[i];
            return true;
        }
        return false;
    });
    return found;
}

TFormatSettings& ProcessSettings() {
    // Built from the environment once, on first use.
    static TFormatSettings settings = UserFormatSettings();
    return settings;
}

}  // namespace

TFormatSettings FormatSettingsFromLocaleItems(const TLocaleTimeItems& items) {
    TFormatSettings settings;
    settings.ShortDateFormat = PatternFromStrftime(items.DateFormat, items.TimeAmPmFormat);
    settings.LongTimeFormat = PatternFromStrftime(items.TimeFormat, items.TimeAmPmFormat);
    // The separators are the first punctuation of the built patterns, falling back to '/' and ':'.
    settings.DateSeparator = FirstSeparator(settings.ShortDateFormat, '/');
    settings.TimeSeparator = FirstSeparator(settings.LongTimeFormat, ':');
    // Only a single ASCII character can become the decimal separator; otherwise the value
    // TFormatSettings starts with stays.
    if (items.DecimalSeparator.size() == 1 && static_cast<unsigned char>(items.DecimalSeparator[0]) < 0x80)
        settings.DecimalSeparator = items.DecimalSeparator[0];
    // Empty locale strings keep the AM/PM strings TFormatSettings starts with.
    if (!items.AmString.empty()) settings.TimeAMString = items.AmString;
    if (!items.PmString.empty()) settings.TimePMString = items.PmString;
    return settings;
}

TFormatSettings FormatSettingsFromLocale(const std::string& localeName) {
    const LocaleHandle locale(localeName);
    return FormatSettingsFromLocaleItems({locale.Item(D_FMT), locale.Item(T_FMT), locale.Item(T_FMT_AMPM),
                                          locale.Item(AM_STR), locale.Item(PM_STR), locale.Item(RADIXCHAR)});
}

TFormatSettings UserFormatSettings() {
    // The environment's locale first, then C.UTF-8, and finally plain C, whose exception is not
    // caught.
    for (const char* name : {"", "C.UTF-8"}) {
        try {
            return FormatSettingsFromLocale(name);
        } catch (const Exception&) {
            // not installed: try the next one
        }
    }
    return FormatSettingsFromLocale("C");
}

const TFormatSettings& FormatSettings() { return ProcessSettings(); }

void SetFormatSettings(const TFormatSettings& settings) { ProcessSettings() = settings; }

TDateTime Now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The part of the current second below it, taken from the clock because time_t drops it.
    const auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count();
    tm local{};
    ::localtime_r(&seconds, &local);
    // A leap second (tm_sec 60) is shown as 59, and the millisecond is clamped to 0 to 999, so the
    // encoding cannot fail on them.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          std::min(local.tm_sec, 59), static_cast<int>(std::clamp<long long>(ms, 0, 999)));
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    if (const auto value = TryEncode(year, month, day, hour, minute, second, millisecond)) return *value;
    std::string text;
    // The rejected parts are echoed zero-padded in the message, as year-month-day
    // hour:minute:second.millisecond.
    AppendNumber(text, year, 4);
    text += '-';
    AppendNumber(text, month, 2);
    text += '-';
    AppendNumber(text, day, 2);
    text += ' ';
    AppendNumber(text, hour, 2);
    text += ':';
    AppendNumber(text, minute, 2);
    text += ':';
    AppendNumber(text, second, 2);
    text += '.';
    AppendNumber(text, millisecond, 3);
    throw Exception("Invalid argument to date encode: " + text + " is not a date and time");
}

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
    return FormatDateTime(pattern, value, FormatSettings());
}

std::string FormatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& settings) {
    const Parts parts = DecodeOrRaise(value);
    Formatter formatter(parts, settings);
    formatter.Append(pattern);
    return std::move(formatter).Result();
}

// c is the short date, followed by the long time unless the time is exactly midnight.
std::string DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

// tt expands to the settings' long time format.
std::string TimeToStr(TDateTime value) { return FormatDateTime("tt", value); }

TDateTime StrToDateTimeDef(std::string_view text, TDateTime defaultValue) {
    // Text that does not parse, including text left over after the time, yields the default value.
    return TryParse(text, FormatSettings()).value_or(defaultValue);
}
