#include "platform/rtl/Rtl.SysUtils.h"

#include "platform/rtl/Rtl.DateTime.h"
#include "platform/rtl/Rtl.Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(RtlSysUtils, TrimDropsControlCharactersAndBlanksAtBothEnds) {
    const std::pair<std::string, std::string> casos[] = {
        {"", ""}, {" \t\r\n", ""}, {std::string("\0a\x1f", 3), "a"}, {" a b ", "a b"}, {"\xc3\xa9 ", "\xc3\xa9"},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(Trim(texto), esperado) << texto;
}

TEST(RtlSysUtils, CaseConversionTouchesAsciiLettersOnly) {
    EXPECT_EQ(UpperCase("banco.fdb \xc3\xa9"), "BANCO.FDB \xc3\xa9");
    EXPECT_EQ(LowerCase("VM-01 \xc3\x89"), "vm-01 \xc3\x89");
}

TEST(RtlSysUtils, FormatFillsTextIntegersAndFixedNumbers) {
    const TFormatSettings original = FormatSettings();
    TFormatSettings virgula = original;
    virgula.DecimalSeparator = ',';
    SetFormatSettings(virgula);
    EXPECT_EQ(Format("%s para: %s", std::string("a"), "b"), "a para: b");
    EXPECT_EQ(Format("%d bytes, 100%%", std::int64_t{-42}), "-42 bytes, 100%");
    EXPECT_EQ(Format("%.2f MB|%.0f|%f|%.3f", 1.5, 2.25, 3.0, 1.0 / 3), "1,50 MB|2|3,00|0,333");
    SetFormatSettings(original);
    for (const char* errado : {"%s %s", "%x", "%", "%.f", "%.2d"})
        EXPECT_THROW(Format(errado, "a"), Exception) << errado;
    EXPECT_THROW(Format("%d", "a"), Exception);
    EXPECT_THROW(Format("%s", 1), Exception);
}

}  // namespace
