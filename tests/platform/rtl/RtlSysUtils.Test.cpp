/*
 * Checks the string helpers: Trim against TrimBlanks, Quoted, case conversion limited to ASCII
 * letters, and Format, whose "%f" forms use the process-wide decimal separator.
 */
#include "platform/rtl/Rtl.SysUtils.h"

#include "platform/rtl/Rtl.DateTime.h"
#include "platform/rtl/Rtl.Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(RtlSysUtils, TrimDropsControlCharactersAndBlanksAtBothEnds) {
    // Trim drops control bytes, NUL and 0x1F among them, but keeps bytes above 0x7F, so a UTF-8
    // "é" stays whole.
    const std::pair<std::string, std::string> casos[] = {
        {"", ""}, {" \t\r\n", ""}, {std::string("\0a\x1f", 3), "a"}, {" a b ", "a b"}, {"\xc3\xa9 ", "\xc3\xa9"},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(Trim(texto), esperado) << texto;
}

TEST(RtlSysUtils, TrimBlanksDropsOnlyBlanksAndTabsAtTheChosenEnds) {
    struct Caso {
        std::string texto, ambas, esquerda, direita;
    };
    // Only spaces and tabs are stripped, so CR, LF and 0x01 stay. The left and right forms each
    // strip one end.
    const Caso casos[] = {
        {"", "", "", ""},
        {" \t", "", "", ""},
        {" \ta b\t ", "a b", "a b\t ", " \ta b"},
        {"\ra\n", "\ra\n", "\ra\n", "\ra\n"},
        {"\x01 a \x01", "\x01 a \x01", "\x01 a \x01", "\x01 a \x01"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(TrimBlanks(c.texto), c.ambas) << c.texto;
        EXPECT_EQ(TrimBlanksLeft(c.texto), c.esquerda) << c.texto;
        EXPECT_EQ(TrimBlanksRight(c.texto), c.direita) << c.texto;
    }
}

TEST(RtlSysUtils, QuotedWrapsTheTextAsItIs) {
    EXPECT_EQ(Quoted(""), "\"\"");
    EXPECT_EQ(Quoted("C:\\Tovra Sistemas\\a.fdb"), "\"C:\\Tovra Sistemas\\a.fdb\"");
    EXPECT_EQ(Quoted(std::string("a\"b")), "\"a\"b\"");
}

TEST(RtlSysUtils, CaseConversionTouchesAsciiLettersOnly) {
    EXPECT_EQ(UpperCase("banco.fdb \xc3\xa9"), "BANCO.FDB \xc3\xa9");
    EXPECT_EQ(LowerCase("VM-01 \xc3\x89"), "vm-01 \xc3\x89");
}

TEST(RtlSysUtils, FormatFillsTextIntegersAndFixedNumbers) {
    const TFormatSettings original = FormatSettings();
    TFormatSettings virgula = original;
    virgula.DecimalSeparator = ',';
    // With ',' as the separator, "%f" without a precision gives two decimals and "%.0f" turns 2.25
    // into "2". The original settings come back before the error cases.
    SetFormatSettings(virgula);
    EXPECT_EQ(Format("%s para: %s", std::string("a"), "b"), "a para: b");
    EXPECT_EQ(Format("%d bytes, 100%%", std::int64_t{-42}), "-42 bytes, 100%");
    EXPECT_EQ(Format("%.2f MB|%.0f|%f|%.3f", 1.5, 2.25, 3.0, 1.0 / 3), "1,50 MB|2|3,00|0,333");
    SetFormatSettings(original);
    // Too few arguments, an unknown or bare "%", a precision without digits and a precision on
    // "%d" all raise.
    for (const char* errado : {"%s %s", "%x", "%", "%.f", "%.2d"})
        EXPECT_THROW(Format(errado, "a"), Exception) << errado;
    EXPECT_THROW(Format("%d", "a"), Exception);
    EXPECT_THROW(Format("%s", 1), Exception);
}

}  // namespace
