#pragma once
// Dates and times as the program's runtime library knows them: a TDateTime is a count of days
// since 30 December 1899 whose fraction is the time of day (0 means "no date"), and text is
// formatted with the user's locale settings.

#include <string>
#include <string_view>

using TDateTime = double;

// The user's regional settings that formatting uses.
struct TFormatSettings {
    std::string ShortDateFormat;  // e.g. "dd/mm/yyyy"
    std::string LongTimeFormat;   // e.g. "hh:nn:ss"
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char DecimalSeparator = '.';
    std::string TimeAMString = "AM";  // what "ampm" shows before noon
    std::string TimePMString = "PM";  // and from noon on
};

// Settings read from a named locale's LC_TIME and LC_NUMERIC ("" is the user's locale from the
// environment). Raises Exception when the locale is not installed.
TFormatSettings FormatSettingsFromLocale(const std::string& localeName);

// The settings of the user's locale from the environment (LC_ALL, LC_TIME, LC_NUMERIC, LANG);
// when that locale is not installed, those of C.UTF-8 (or of "C" if even that is missing).
TFormatSettings UserFormatSettings();

// The process-wide settings: UserFormatSettings() on first use; tests may pin them. Pin them
// before other threads format dates.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

// What a locale says about dates and times, as nl_langinfo gives it (strftime notation).
struct TLocaleTimeItems {
    std::string DateFormat;       // D_FMT, e.g. "%d/%m/%Y"
    std::string TimeFormat;       // T_FMT, e.g. "%H:%M:%S" or "%r"
    std::string TimeAmPmFormat;   // T_FMT_AMPM, what "%r" stands for
    std::string AmString;         // AM_STR
    std::string PmString;         // PM_STR
    std::string DecimalSeparator; // RADIXCHAR
};

// The settings those items give: strftime conversions become pattern letters (%d dd, %e d, %m mm,
// %Y yyyy, %y yy, %H/%I hh, %k/%l h, %M nn, %S ss, %p ampm, %D, %F, %R, %T, %r expanded), other
// text becomes literals, and the separators are the first punctuation of each format. Conversions
// with no pattern letter (names of days and months, %C, %j, ...) are left out.
TFormatSettings FormatSettingsFromLocaleItems(const TLocaleTimeItems& items);

TDateTime Now();  // the current local date and time
// Raises Exception for a date or time that does not exist (31 February, 24:00, ...).
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

// Formats with the runtime library's pattern letters: d dd (day), m mm (month, or minutes right
// after an hour), yy yyyy, h hh, n nn, s ss, z zzz, "/" and ":" as the locale's separators,
// 'quoted' and "quoted" literals; letters are case-insensitive ("dd/MM/yyyy HH:mm").
// Also: c (short date, then long time unless midnight), ddddd (short date), tt (long time),
// am/pm and a/p (12-hour clock, shown in the pattern's case), ampm (12-hour clock with the
// settings' AM/PM strings). "m" is minutes when the last letter before it (literals and
// separators skipped) was an hour. Other characters are copied. The value is rounded to the
// millisecond first. Raises Exception for names of days and months (ddd, dddd, mmm, mmmm), for t
// alone (short time) and for a value outside the years 1 to 9999.
std::string FormatDateTime(std::string_view pattern, TDateTime value);
std::string FormatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& settings);

// Short date, a blank and long time; the time is left out at exactly midnight.
std::string DateTimeToStr(TDateTime value);
// Long time format only; for a difference of two TDateTimes this is the elapsed time with the
// hours taken modulo 24.
std::string TimeToStr(TDateTime value);

// Reads a date (in the order of the short date format, with its separator) and an optional time
// after a blank (hours, minutes, optional seconds, then the settings' AM/PM strings or "AM"/"PM"
// for a 12-hour time); `defaultValue` when the text is unreadable or names a date or time that
// does not exist. A year of one or two digits is in 2000-2099. Blanks around are ignored.
TDateTime StrToDateTimeDef(std::string_view text, TDateTime defaultValue);
