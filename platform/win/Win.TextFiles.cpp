/*
 * Three independent checks that return a message for the file readers, or the empty string when
 * there is nothing to report.
 */
#include "platform/win/Win.TextFiles.h"

namespace win {

std::string EncodingFault(std::string_view content) {
    const auto fault = [](const char* encoding, const char* how) {
        return std::string("the file is ") + encoding + " text (" + how + "), but it is read as UTF-8: save it as UTF-8";
    };
    if (content.size() < 2) return {};
    if (content[0] == '\xFF' && content[1] == '\xFE') return fault("UTF-16 LE", "it starts with the byte-order mark FF FE");
    if (content[0] == '\xFE' && content[1] == '\xFF') return fault("UTF-16 BE", "it starts with the byte-order mark FE FF");
    // These run only after both byte-order marks are ruled out; "A\0" reads as little-endian and
    // "\0A" as big-endian, while two NULs match neither test.
    if (content[0] != '\0' && content[1] == '\0') return fault("UTF-16 LE", "without a byte-order mark: its second byte is NUL");
    if (content[0] == '\0' && content[1] != '\0') return fault("UTF-16 BE", "without a byte-order mark: its first byte is NUL");
    return {};
}

std::string LineEndFault(std::string_view line) {
    const std::size_t end = line.find_last_not_of('\r');
    // For "a\rb\r", end is 2 and "a\r" holds a CR, so a fault is reported; "ab\r" and an empty or
    // all-CR line report none.
    if (end == std::string_view::npos || line.substr(0, end).find('\r') == std::string_view::npos) return {};
    return "a CR alone ends a line here (CR-only line ends, as classic Mac OS wrote them); lines must end with "
           "CR LF or LF";
}

std::string Excerpt(std::string_view text) {
    if (text.size() <= kExcerptBytes) return std::string(text);
    // The size is above 80 here, so text[80] exists; stepping back over continuation bytes leaves
    // the cut on a lead byte.
    std::size_t cut = kExcerptBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return std::string(text.substr(0, cut)) + "… (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace win
