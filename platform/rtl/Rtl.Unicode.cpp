/*
 * Converts text between UTF-8 and UTF-16, and between UTF-16 code units and raw bytes. Utf8ToUtf16
 * decodes and checks one sequence at a time, and splits code points above U+FFFF into surrogate
 * pairs. Utf16ToUtf8 joins those pairs again and hands each code point to AppendUtf8, which picks
 * the encoded length from the value. The byte helpers only order the two bytes of each unit and
 * look for no byte order mark.
 */
#include "platform/rtl/Rtl.Unicode.h"

namespace {

// The length follows the value: below 0x80 one byte, below 0x800 two, below 0x10000 three,
// otherwise four. For example, U+00E9 gives 0xC3 0xA9.
void AppendUtf8(std::string& AOut, char32_t ACode) {
    if (ACode < 0x80) {
        AOut.push_back(static_cast<char>(ACode));
    } else if (ACode < 0x800) {
        AOut.push_back(static_cast<char>(0xC0 | (ACode >> 6)));
        AOut.push_back(static_cast<char>(0x80 | (ACode & 0x3F)));
    } else if (ACode < 0x10000) {
        AOut.push_back(static_cast<char>(0xE0 | (ACode >> 12)));
        AOut.push_back(static_cast<char>(0x80 | ((ACode >> 6) & 0x3F)));
        AOut.push_back(static_cast<char>(0x80 | (ACode & 0x3F)));
    } else {
        AOut.push_back(static_cast<char>(0xF0 | (ACode >> 18)));
        AOut.push_back(static_cast<char>(0x80 | ((ACode >> 12) & 0x3F)));
        AOut.push_back(static_cast<char>(0x80 | ((ACode >> 6) & 0x3F)));
        AOut.push_back(static_cast<char>(0x80 | (ACode & 0x3F)));
    }
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view AText) {
    std::u16string out;
    for (std::size_t i = 0; i < AText.size();) {
        const auto lead = static_cast<unsigned char>(AText[i]);
        // The top bits of the lead byte give the number of continuation bytes. A continuation
        // byte, or any byte from 0xF8 up, in lead position gives 4, which the next line rejects.
        const std::size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                                : (lead & 0xF8) == 0xF0 ? 3 : 4;
        // At least extra + 1 bytes must remain, so a sequence cut off at the end of the text fails
        // instead of reading past it.
        if (extra == 4 || AText.size() - i <= extra) return std::nullopt;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three continuation bytes.
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(AText[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // kMinimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it fails.
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        if (code >= 0x10000) {
            // For example, U+1F600 minus 0x10000 is 0xF600, which gives the units 0xD83D and
            // 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view AText) {
    std::string text;
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const char32_t unit = AText[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < AText.size()) {
            const char32_t low = AText[i + 1];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // This covers a high surrogate with no low one after it, and a low surrogate on its own.
        AppendUtf8(text, unit >= 0xD800 && unit <= 0xDFFF ? char32_t{0xFFFD} : unit);
    }
    return text;
}

std::u16string Utf16FromBytes(std::string_view ABytes, bool ABigEndian) {
    std::u16string text;
    // Stops when fewer than two bytes remain, which is how a trailing odd byte is dropped.
    for (std::size_t i = 0; i + 1 < ABytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(ABytes[i]);
        const auto second = static_cast<unsigned char>(ABytes[i + 1]);
        text.push_back(static_cast<char16_t>(ABigEndian ? (first << 8) | second : (second << 8) | first));
    }
    return text;
}

std::string Utf16LEBytes(std::u16string_view AText) {
    std::string bytes;
    for (const char16_t unit : AText) {
        // Low byte first: 'A' (0x0041) becomes 0x41 0x00.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}
