/*
 * Builds a complete MIME mail message as CR LF text: headers, one quoted-printable HTML part and
 * one base64 part per attachment, inside a multipart/mixed body. ComposeMessage drives the rest;
 * header values pass through HeaderText, Mailbox or AddressList, so non-ASCII text travels as
 * encoded words and no line break in caller data starts a header line of its own. The HTML is
 * turned into ISO-8859-1 first, with characters beyond it as numeric references, to match the
 * charset the part declares. A per-thread random generator gives the boundary and the Message-ID.
 */
#include "platform/net/Net.MailMessage.h"

#include "platform/rtl/Rtl.SysUtils.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <utility>

#include <unistd.h>

namespace net {

namespace {

constexpr std::size_t QuotedPrintableLine = 76;  // RFC 2045: at most 76 characters a line
constexpr std::size_t Base64Line = 76;
// 52 base64 characters: a header line with its name and one encoded word stays within 78.
constexpr std::size_t EncodedWordBytes = 39;

// The code points of a UTF-8 text; an invalid byte gives nullopt in its place.
std::vector<std::optional<char32_t>> DecodeUtf8(std::string_view AText) {
    std::vector<std::optional<char32_t>> points;
    for (std::size_t i = 0; i < AText.size();) {
        const auto lead = static_cast<unsigned char>(AText[i]);
        // The lead byte fixes the length: 0xC3 (110xxxxx) gives 2, and a continuation byte 0x80 to
        // 0xBF gives 0, which is invalid.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
        bool valid = length != 0 && i + static_cast<std::size_t>(length) <= AText.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(AText[i + static_cast<std::size_t>(k)]);
            valid = (next >> 6) == 0x2;
            point = (point << 6) | (next & 0x3Fu);
        }
        constexpr std::array<char32_t, 5> smallest{0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, such as C0 80 decoding to 0 below 0x80, code points past
        // 0x10FFFF and surrogates.
        valid = valid && point >= smallest[static_cast<std::size_t>(length)] && point <= 0x10FFFF &&
                (point < 0xD800 || point > 0xDFFF);
        points.push_back(valid ? std::optional<char32_t>(point) : std::nullopt);
        // An invalid sequence costs one byte at a time: a trailing E2 82 gives two nullopt
        // entries.
        i += valid ? static_cast<std::size_t>(length) : 1;
    }
    return points;
}

bool IsAscii(std::string_view AText) {
    for (const char c : AText) {
        // CR and LF count as non-ASCII, so a header text holding them is encoded instead of
        // breaking the header.
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r' || c == '\n') return false;
    }
    return true;
}

std::string Base64(std::string_view ABytes) {
    static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((ABytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < ABytes.size(); i += 3) {
        // Three bytes become four digits: "Ma" is 0x4D6100, giving "TWE" plus one '=' for the
        // missing byte.
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(ABytes[i])) << 16;
        if (i + 1 < ABytes.size()) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(ABytes[i + 1])) << 8;
        if (i + 2 < ABytes.size()) group |= static_cast<unsigned char>(ABytes[i + 2]);
        out += Digits[(group >> 18) & 0x3F];
        out += Digits[(group >> 12) & 0x3F];
        out += i + 1 < ABytes.size() ? Digits[(group >> 6) & 0x3F] : '=';
        out += i + 2 < ABytes.size() ? Digits[group & 0x3F] : '=';
    }
    return out;
}

std::string Base64Lines(std::string_view ABytes) {
    const std::string encoded = Base64(ABytes);
    std::string out;
    // Each line holds at most 76 digits and ends in CR LF; empty input gives "".
    for (std::size_t i = 0; i < encoded.size(); i += Base64Line) out += encoded.substr(i, Base64Line) + "\r\n";
    return out;
}

// A header text as it may travel: ASCII as it is, anything else as encoded words in ISO-8859-1
// when every character fits, else in UTF-8 (cut between whole characters).
std::string HeaderText(std::string_view AText) {
    if (IsAscii(AText)) return std::string(AText);
    const auto points = DecodeUtf8(AText);
    bool latin1 = true;
    // ISO-8859-1 only when every point decoded and fits a byte; any invalid byte sends the whole
    // text down the UTF-8 path, where it is copied as it is.
    for (const auto& point : points) latin1 = latin1 && point && *point <= 0xFF;
    std::vector<std::string> pieces;  // the bytes of each word, whole characters only
    std::string piece;
    std::size_t i = 0;
    for (const auto& point : points) {
        std::string bytes;
        if (latin1) {
            bytes = std::string(1, static_cast<char>(*point));
        } else {
            const auto lead = static_cast<unsigned char>(AText[i]);
            const std::size_t length = !point ? 1 : lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            bytes = std::string(AText.substr(i, length));
        }
        // Every point is valid in ISO-8859-1 mode, so its UTF-8 form takes one byte below 0x80 and
        // two up to 0xFF; `i` stays the byte offset used above.
        i += latin1 ? (*point < 0x80 ? 1 : 2) : bytes.size();
        // A word closes before it would pass 39 bytes, and whole characters are never split; since
        // the first piece starts empty, no empty word is made.
        if (piece.size() + bytes.size() > EncodedWordBytes) pieces.push_back(std::exchange(piece, {}));
        piece += bytes;
    }
    pieces.push_back(piece);
    std::string out;
    for (const std::string& word : pieces) {
        // CR LF and a blank continue the same header on a new line.
        if (!out.empty()) out += "\r\n ";
        out += (latin1 ? "=?ISO-8859-1?B?" : "=?UTF-8?B?") + Base64(word) + "?=";
    }
    return out;
}

// An address without line breaks, so that no address can add a header.
std::string WithoutLineBreaks(std::string_view AAddress) {
    std::string out;
    for (const char c : AAddress) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

std::string Mailbox(const std::string& AName, const std::string& AAddress) {
    const std::string address = WithoutLineBreaks(AAddress);
    if (AName.empty()) return "<" + address + ">";
    if (!IsAscii(AName)) return HeaderText(AName) + " <" + address + ">";
    // Backslash escaping keeps a quote inside the name: Ann "A" becomes "Ann \"A\"".
    std::string quoted = "\"";
    for (const char c : AName) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\" <" + address + ">";
}

// The addresses folded one a line.
std::string AddressList(const std::vector<std::string>& AAddresses) {
    std::string out;
    // An empty list gives an empty header value.
    for (const std::string& address : AAddresses) out += (out.empty() ? "" : ",\r\n ") + WithoutLineBreaks(address);
    return out;
}

// Quoted-printable of ISO-8859-1 bytes: CR LF, CR or LF alone end a line; "=" and bytes outside
// printable ASCII are escaped, and so is a blank or tab at a line's end; long lines are broken
// with soft breaks ("=" at the end).
std::string QuotedPrintable(std::string_view ABytes) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t column = 0;
    const auto put = [&](std::string_view token) {
        // Keeps one column for the soft break's "=", so no line passes 76, and an escape such as
        // "=E9" is never split across lines.
        if (column + token.size() > QuotedPrintableLine - 1) {
            out += "=\r\n";
            column = 0;
        }
        out += token;
        column += token.size();
    };
    for (std::size_t i = 0; i < ABytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(ABytes[i]);
        if (c == '\r' || c == '\n') {
            // CR LF is taken as one line end, not two.
            if (c == '\r' && i + 1 < ABytes.size() && ABytes[i + 1] == '\n') ++i;
            out += "\r\n";
            column = 0;
            continue;
        }
        // A blank before a line end is escaped: "a \n" becomes "a=20" and CR LF.
        const bool atLineEnd = i + 1 == ABytes.size() || ABytes[i + 1] == '\r' || ABytes[i + 1] == '\n';
        const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atLineEnd);
        if (plain) {
            put(std::string(1, static_cast<char>(c)));
        } else {
            put(std::string{'=', Hex[c >> 4], Hex[c & 0xF]});
        }
    }
    return out;
}

std::string RandomHex(std::size_t ADigits) {
    // thread_local gives each thread its own generator, so no state is shared between threads.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < ADigits; ++i) out += Hex[generator() & 0xF];
    return out;
}

// RFC 5322 date of now, local time with its offset, in English whatever the locale.
std::string DateHeader() {
    static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is seconds east of UTC: -10800 gives -180 minutes, written "-0300".
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02ld%02ld", Days[local.tm_wday], local.tm_mday,
                  Months[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

std::string FileNameParameter(const std::string& AName) {
    // Otherwise the percent-encoded UTF-8 form is used; with the C locale, 'a"b' becomes a%22b and
    // "café.jpg" becomes caf%C3%A9.jpg.
    if (IsAscii(AName) && AName.find('"') == std::string::npos) return "filename=\"" + AName + "\"";
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : AName) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '.' || c == '-' || c == '_') {
            encoded += c;
        } else {
            encoded += {'%', Hex[byte >> 4], Hex[byte & 0xF]};
        }
    }
    return "filename*=UTF-8''" + encoded;
}

std::string ContentType(const std::string& AFileName) {
    const std::size_t dot = AFileName.rfind('.');
    // Only the text after the last dot counts, in any case: "Photo.JPG" is image/jpeg, and a name
    // without a dot is application/octet-stream.
    std::string extension = dot == std::string::npos ? "" : AFileName.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "png") return "image/png";
    if (extension == "txt" || extension == "log") return "text/plain";
    return "application/octet-stream";
}

std::string HostName() {
    char name[256] = {};
    // The size leaves room for the NUL the zeroed buffer already holds, in case a long name fills
    // the rest.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

}  // namespace

std::string HtmlToLatin1(std::string_view AUtf8) {
    std::string out;
    out.reserve(AUtf8.size());
    for (const auto& point : DecodeUtf8(AUtf8)) {
        // "é" becomes byte 0xE9, "€" becomes "&#8364;", and an invalid byte becomes "&#65533;".
        if (point && *point <= 0xFF) {
            out += static_cast<char>(*point);
        } else {
            out += "&#" + std::to_string(point ? static_cast<std::uint32_t>(*point) : 0xFFFDu) + ";";
        }
    }
    return out;
}

std::vector<std::string> SplitAddressList(std::string_view AList) {
    std::vector<std::string> addresses;
    std::size_t start = 0;
    // The <= lets the text after the last separator be read too; "a@x; b@y,," gives two addresses,
    // and the loop ends once start passes the end.
    while (start <= AList.size()) {
        std::size_t end = AList.find_first_of(";,", start);
        if (end == std::string_view::npos) end = AList.size();
        std::string item = Trim(AList.substr(start, end - start));
        if (!item.empty()) addresses.push_back(std::move(item));
        start = end + 1;
    }
    return addresses;
}

std::string ComposeMessage(const MailMessage& AMessage) {
    // A boundary starting "=_" cannot appear in either body: each '=' in quoted-printable output
    // starts a soft break or a hex escape, and base64 has no '_'.
    const std::string boundary = "=_rr_" + RandomHex(24);
    std::string out;
    out += "Date: " + DateHeader() + "\r\n";
    out += "From: " + Mailbox(AMessage.fromName, AMessage.fromAddress) + "\r\n";
    out += "To: " + AddressList(AMessage.to) + "\r\n";
    if (!AMessage.replyTo.empty()) out += "Reply-To: " + AddressList(AMessage.replyTo) + "\r\n";
    out += "Subject: " + HeaderText(AMessage.subject) + "\r\n";
    out += "Message-ID: <" + RandomHex(32) + "@" + HostName() + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    out += "\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "\r\n--" + boundary + "\r\n";
    out += "Content-Type: text/html; charset=iso-8859-1\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    out += QuotedPrintable(HtmlToLatin1(AMessage.html));  // the delimiter's CR LF ends it
    for (const MailAttachment& attachment : AMessage.attachments) {
        out += "\r\n--" + boundary + "\r\n";
        out += "Content-Type: " + ContentType(attachment.fileName) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; " + FileNameParameter(attachment.fileName) + "\r\n\r\n";
        out += Base64Lines(attachment.bytes);
    }
    // The closing delimiter, with its trailing "--", ends the multipart body after the last part.
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

}  // namespace net
