#pragma once
// UTF-8 <-> UTF-16, the conversions between the program's texts (UTF-8) and what Windows keeps or
// writes as UTF-16: version information, the output of tools such as wmic. Pure functions.

#include <optional>
#include <string>
#include <string_view>

// Strict decoding: nullopt for malformed UTF-8 (overlong forms, surrogates, beyond U+10FFFF).
std::optional<std::u16string> Utf8ToUtf16(std::string_view AText);

// A lone surrogate becomes U+FFFD, as Windows' own conversion does.
std::string Utf16ToUtf8(std::u16string_view AText);

// Bytes of UTF-16 text in either byte order (a last odd byte is dropped), and back.
std::u16string Utf16FromBytes(std::string_view ABytes, bool ABigEndian);
std::string Utf16LEBytes(std::u16string_view AText);
