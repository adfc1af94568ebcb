/*
 * Checks the Delphi-style date and time layer: FormatDateTime under explicit settings,
 * EncodeDateTime as a day count from 30 December 1899, and DateTimeToStr, TimeToStr and
 * StrToDateTimeDef, which take no settings argument and read the process-wide ones. The tests that
 * use those functions first pin the settings with PinnedSettings, whose destructor restores the
 * previous settings. The last tests build TFormatSettings from strftime-style locale items and
 * from installed locales. They compare the results with the operator== and PrintTo defined at the
 * top.
 */
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// Found by argument-dependent lookup, so outside the unnamed namespace.
bool operator==(const TFormatSettings& a, const TFormatSettings& b) {
    // Equality covers only these seven fields, which are the ones the constants and locale cases
    // below set.
    return a.ShortDateFormat == b.ShortDateFormat && a.LongTimeFormat == b.LongTimeFormat &&
           a.DateSeparator == b.DateSeparator && a.TimeSeparator == b.TimeSeparator &&
           a.DecimalSeparator == b.DecimalSeparator && a.TimeAMString == b.TimeAMString &&
           a.TimePMString == b.TimePMString;
}

// Google Test finds PrintTo the same way to show a value in a failure message. The three
// separators print side by side, so PtBr shows as "/:,".
void PrintTo(const TFormatSettings& s, std::ostream* os) {
    *os << "{" << s.ShortDateFormat << " | " << s.LongTimeFormat << " | " << s.DateSeparator << s.TimeSeparator
        << s.DecimalSeparator << " | " << s.TimeAMString << "/" << s.TimePMString << "}";
}

namespace {

const TFormatSettings PtBr{.ShortDateFormat = "dd/mm/yyyy", .LongTimeFormat = "hh:nn:ss", .DateSeparator = '/',
                           .TimeSeparator = ':', .DecimalSeparator = ','};
const TFormatSettings De{.ShortDateFormat = "dd.mm.yyyy", .LongTimeFormat = "hh:nn:ss", .DateSeparator = '.',
                         .TimeSeparator = ':', .DecimalSeparator = ','};
const TFormatSettings EnUs{.ShortDateFormat = "mm/dd/yy", .LongTimeFormat = "hh:nn:ss ampm", .DateSeparator = '/',
                           .TimeSeparator = ':', .DecimalSeparator = '.'};

// Pins the process-wide settings for one test.
class PinnedSettings {
public:
    // Saves the current settings before replacing them. Copying is deleted so that exactly one
    // object restores them, when the test's scope ends.
    explicit PinnedSettings(const TFormatSettings& settings) : FPrevious(FormatSettings()) {
        SetFormatSettings(settings);
    }
    ~PinnedSettings() { SetFormatSettings(FPrevious); }
    PinnedSettings(const PinnedSettings&) = delete;
    PinnedSettings& operator=(const PinnedSettings&) = delete;

private:
    TFormatSettings FPrevious;
};

// The 7 milliseconds show as "007" under "zzz" and "7" under "z". JustAfterMidnight is hour 0,
// which a 12-hour clock shows as 12.
const TDateTime Afternoon = EncodeDateTime(2025, 10, 6, 14, 30, 5, 7);
const TDateTime Morning = EncodeDateTime(2025, 10, 6, 9, 5, 0);
const TDateTime JustAfterMidnight = EncodeDateTime(2025, 10, 6, 0, 7, 0);

TEST(RtlDateTime, FormatsPatterns) {
    struct Case {
        const TFormatSettings& settings;
        const char* pattern;
        TDateTime value;
        const char* expected;
    };
    // In "hh dd mm" the "mm" follows a day field, not an hour, so it is the month, 10. In "hh 'x'
    // mm" the literal is skipped and "mm" is minutes, 30. The am/pm text takes its case from the
    // pattern, while "ampm" uses the settings' strings, which gives "PM" for EnUs.
    const Case cases[] = {
        // "/" and ":" are the settings' separators; letters ignore case
        {PtBr, "dd/MM/yyyy HH:mm", Afternoon, "06/10/2025 14:30"},
        {De, "dd/MM/yyyy HH:mm", Afternoon, "06.10.2025 14:30"},
        {De, "'a/b:' dd/mm \"c:d\"", Afternoon, "a/b: 06.10 c:d"},
        // "m" is minutes right after an hour, separators and literals skipped
        {PtBr, "yyyymmdd_hhnnss", Afternoon, "20251006_143005"},
        {PtBr, "yyyymmddhhmmss", Afternoon, "20251006143005"},
        {PtBr, "hh 'x' mm", Afternoon, "14 x 30"},
        {PtBr, "hh dd mm", Afternoon, "14 06 10"},
        {PtBr, "mm", Afternoon, "10"},
        // widths
        {PtBr, "d/m/yy h:n:s", Afternoon, "6/10/25 14:30:5"},
        {PtBr, "hh:nn:ss.zzz z", Afternoon, "14:30:05.007 7"},
        {PtBr, "yyyy", EncodeDateTime(987, 1, 1, 0, 0, 0), "0987"},
        // 12-hour clock
        {PtBr, "h:mm am/pm", Afternoon, "2:30 pm"},
        {PtBr, "h:mm AM/PM", Morning, "9:05 AM"},
        {PtBr, "hh a/p", JustAfterMidnight, "12 a"},
        {EnUs, "hh:nn ampm", Afternoon, "02:30 PM"},
        // the settings' own formats
        {PtBr, "c", Afternoon, "06/10/2025 14:30:05"},
        {PtBr, "ddddd", Afternoon, "06/10/2025"},
        {De, "tt", Afternoon, "14:30:05"},
        {EnUs, "c", Afternoon, "10/06/25 02:30:05 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTime(c.pattern, c.value, c.settings), c.expected);
    }
}

// Day and month names and "t" raise. 1e9 days lies millions of years past any representable year.
// 29 February exists only in a leap year such as 2024, and hour 24 is out of range.
TEST(RtlDateTime, RefusesWhatItCannotShow) {
    for (const char* pattern : {"dddd", "ddd", "mmm", "mmmm", "t"}) {
        SCOPED_TRACE(pattern);
        EXPECT_THROW(FormatDateTime(pattern, Afternoon, PtBr), Exception);
    }
    EXPECT_THROW(FormatDateTime("c", 1e9, PtBr), Exception);
    EXPECT_THROW(EncodeDateTime(2025, 2, 29, 0, 0, 0), Exception);
    EXPECT_THROW(EncodeDateTime(2025, 10, 6, 24, 0, 0), Exception);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", EncodeDateTime(2024, 2, 29, 0, 0, 0), PtBr), "29/02/2024");
}

// The integer part counts days and the fraction is the time of day: 1 January 1900 is day 2 and
// 18:00 is 0.75, giving 2.75. Before the epoch the fraction still runs forward from midnight, so
// -1.25 is day -1 (29 December) at 0.25, which is 06:00.
TEST(RtlDateTime, EncodesDaysSinceDelphiEpoch) {
    EXPECT_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
    EXPECT_EQ(EncodeDateTime(1900, 1, 1, 18, 0, 0), 2.75);
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
    EXPECT_EQ(EncodeDateTime(2025, 10, 6, 12, 0, 0), 45936.5);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", -1.25, PtBr), "29/12/1899 06:00");
}

// For every second of a leap day under each settings set, an encoded value must survive
// DateTimeToStr and StrToDateTimeDef bit for bit. A value built by adding second/86400.0, whose
// bits may differ from the encoded value, must still format as that exact second. ASSERT stops at
// the first mismatch so one fault does not report thousands of failures.
TEST(RtlDateTime, EverySecondOfADayFormatsAndReadsBackExactly) {
    for (const TFormatSettings& settings : {PtBr, De, EnUs}) {
        const PinnedSettings pinned(settings);
        SCOPED_TRACE(settings.ShortDateFormat + " " + settings.LongTimeFormat);
        const TDateTime day = EncodeDateTime(2024, 2, 29, 0, 0, 0);
        for (int second = 0; second < 86400; ++second) {
            const TDateTime encoded = EncodeDateTime(2024, 2, 29, second / 3600, second / 60 % 60, second % 60);
            const TDateTime added = day + second / 86400.0;  // as arithmetic on TDateTime produces it
            char expected[9];
            std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
            const std::string text = DateTimeToStr(encoded);
            ASSERT_EQ(StrToDateTimeDef(text, 0), encoded) << text;
            ASSERT_EQ(FormatDateTime("hh:nn:ss", added, settings), expected);
        }
    }
}

// Exact midnight prints as the date alone. An offset of 1e-12 of a day, far below a millisecond,
// still counts as midnight, while one second past it prints the time.
TEST(RtlDateTime, LeavesMidnightOut) {
    const PinnedSettings pinned(PtBr);
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2025, 10, 6, 0, 0, 0)), "06/10/2025");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2025, 10, 6, 0, 0, 0) + 1e-12), "06/10/2025");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2025, 10, 6, 0, 0, 1)), "06/10/2025 00:00:01");
    EXPECT_EQ(DateTimeToStr(Afternoon), "06/10/2025 14:30:05");
}

// Only the fraction is shown: 7 October 16:00 minus 6 October 14:30:05 is 1 day 1:29:55, and the
// whole day is dropped.
TEST(RtlDateTime, TimeToStrShowsElapsedTimeModulo24Hours) {
    const PinnedSettings pinned(PtBr);
    EXPECT_EQ(TimeToStr(Afternoon), "14:30:05");
    EXPECT_EQ(TimeToStr(EncodeDateTime(2025, 10, 6, 14, 30, 12) - EncodeDateTime(2025, 10, 6, 14, 30, 5)), "00:00:07");
    EXPECT_EQ(TimeToStr(EncodeDateTime(2025, 10, 7, 16, 0, 0) - EncodeDateTime(2025, 10, 6, 14, 30, 5)), "01:29:55");
}

TEST(RtlDateTime, ReadsDatesAndTimes) {
    struct Case {
        const TFormatSettings& settings;
        const char* text;
        std::optional<TDateTime> expected;  // nullopt: unreadable
    };
    const TDateTime date = EncodeDateTime(2025, 10, 6, 0, 0, 0);
    // -7.5 is the default because no case expects it. Surrounding blanks, a two-digit year,
    // missing seconds, doubled blanks and "12:00 AM" as midnight are accepted. A foreign
    // separator, an hour alone, "13:00 PM", a five-digit year or trailing text each reject the
    // whole string.
    const Case cases[] = {
        {PtBr, "06/10/2025", date},
        {PtBr, " 6/10/25 ", date},
        {PtBr, "06/10/2025 14:30", EncodeDateTime(2025, 10, 6, 14, 30, 0)},
        {PtBr, "06/10/2025  14:30:05", EncodeDateTime(2025, 10, 6, 14, 30, 5)},
        {PtBr, "06/10/2025 2:30:05 pm", EncodeDateTime(2025, 10, 6, 14, 30, 5)},
        {PtBr, "06/10/2025 12:00 AM", date},
        {De, "06.10.2025 14:30:05", EncodeDateTime(2025, 10, 6, 14, 30, 5)},
        {EnUs, "10/06/25 02:30:05 PM", EncodeDateTime(2025, 10, 6, 14, 30, 5)},
        // unreadable
        {PtBr, "", std::nullopt},
        {PtBr, "garbage", std::nullopt},
        {PtBr, "31/02/2025", std::nullopt},
        {PtBr, "06-10-2025", std::nullopt},
        {De, "06/10/2025", std::nullopt},
        {PtBr, "06/10/2025x", std::nullopt},
        {PtBr, "06/10/2025 24:00", std::nullopt},
        {PtBr, "06/10/2025 14", std::nullopt},
        {PtBr, "06/10/2025 13:00 PM", std::nullopt},
        {PtBr, "06/10/02025", std::nullopt},
        {PtBr, "06/10/2025 14:30 extra", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // StrToDateTimeDef reads the process-wide settings, so each case pins the settings its
        // text is written in.
        const PinnedSettings pinned(c.settings);
        EXPECT_EQ(StrToDateTimeDef(c.text, -7.5), c.expected.value_or(-7.5));
    }
}

TEST(RtlDateTime, ConvertsLocaleItems) {
    struct Case {
        const char* locale;
        TLocaleTimeItems items;
        TFormatSettings expected;
    };
    // Items are date, time and 12-hour time formats, then AM, PM and the decimal separator. %T,
    // %r, %F and %R expand to full patterns. Separators follow the characters between fields and
    // stay '/' and ':' when those are not ASCII, as in ja_JP. Literal pattern letters are
    // double-quoted, %b leaves only its blanks, %e and %k become d and h, and empty AM/PM items
    // become "AM" and "PM".
    const Case cases[] = {
        {"pt_BR", {"%d/%m/%Y", "%H:%M:%S", "%I:%M:%S %p", "", "", ","}, PtBr},
        {"de_DE", {"%d.%m.%Y", "%T", "%I:%M:%S %p", "", "", ","}, De},
        {"en_US",
         {"%m/%d/%Y", "%r", "%I:%M:%S %p", "AM", "PM", "."},
         {"mm/dd/yyyy", "hh:nn:ss ampm", '/', ':', '.', "AM", "PM"}},
        {"fi_FI", {"%d.%m.%Y", "%H.%M.%S", "", "", "", ","}, {"dd.mm.yyyy", "hh.nn.ss", '.', '.', ',', "AM", "PM"}},
        {"ISO", {"%F", "%R", "", "", "", "."}, {"yyyy-mm-dd", "hh:nn", '-', ':', '.', "AM", "PM"}},
        {"ja_JP",
         {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "%H\xE6\x99\x82%M\xE5\x88\x86%S\xE7\xA7\x92", "", "", "", "."},
         {"yyyy\xE5\xB9\xB4mm\xE6\x9C\x88" "dd\xE6\x97\xA5", "hh\xE6\x99\x82nn\xE5\x88\x86ss\xE7\xA7\x92", '/', ':',
          '.', "AM", "PM"}},
        {"letters quoted",
         {"%e de %b %Y", "%kh%M", "", "", "", "."},
         {"d \"d\"\"e\"  yyyy", "h\"h\"nn", '/', ':', '.', "AM", "PM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(FormatSettingsFromLocaleItems(c.items), c.expected);
    }
}

// A locale that is not installed raises with its name in the message. Inside the lambda, LC_ALL
// names that locale only while ScopedEnv lives: an empty name, taken from the environment, raises,
// but UserFormatSettings falls back to C.UTF-8.
TEST(RtlDateTime, ReadsInstalledLocales) {
    const TFormatSettings cUtf8{"mm/dd/yy", "hh:nn:ss", '/', ':', '.', "AM", "PM"};
    EXPECT_EQ(FormatSettingsFromLocale("C.UTF-8"), cUtf8);
    try {
        FormatSettingsFromLocale("xx_NO.UTF-8");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The locale \"xx_NO.UTF-8\" is not installed");
    }

    // A user locale that is not installed falls back to C.UTF-8.
    const TFormatSettings user = [] {
        const testing_support::ScopedEnv locale("LC_ALL", "xx_NO.UTF-8");
        EXPECT_THROW(FormatSettingsFromLocale(""), Exception);
        return UserFormatSettings();
    }();
    EXPECT_EQ(user, cUtf8);
}

TEST(RtlDateTime, NowIsTheLocalTime) {
    // std::time may read a coarse clock that lags the precise one; Now() rounds to the millisecond.
    using std::chrono::system_clock;
    // Two whole-second readings bracket Now(). The later reading is taken one millisecond ahead
    // because Now() rounds to the millisecond and may round up into the next second.
    const time_t before = system_clock::to_time_t(system_clock::now());
    const TDateTime now = Now();
    const time_t after = system_clock::to_time_t(system_clock::now() + std::chrono::milliseconds(1));
    tm local{};
    const auto text = [&](time_t t) {
        localtime_r(&t, &local);
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y%m%d%H%M%S", &local);
        return std::string(buffer);
    };
    const std::string shown = FormatDateTime("yyyymmddhhnnss", now, PtBr);
    EXPECT_TRUE(shown == text(before) || shown == text(after)) << shown;
}

}  // namespace
