#pragma once
// The text of an e-mail as it travels over SMTP: headers, a multipart/mixed body whose first part
// is the HTML text in ISO-8859-1 (quoted-printable) and whose other parts are the attached files
// (base64). Texts come in UTF-8. Any thread may call these; none keeps state.

#include <string>
#include <string_view>
#include <vector>

namespace net {

struct MailAttachment {
    std::string fileName;  // the name the recipient sees (no folder)
    std::string bytes;
};

struct MailMessage {
    std::string fromName;
    std::string fromAddress;
    std::vector<std::string> to;
    std::vector<std::string> replyTo;  // none: no Reply-To header
    std::string subject;
    std::string html;
    std::vector<MailAttachment> attachments;
};

// The message with CR LF line ends. Header texts outside ASCII become encoded words (ISO-8859-1
// when every character fits, else UTF-8), so no header character is lost; the HTML text becomes
// ISO-8859-1 through HtmlToLatin1.
std::string ComposeMessage(const MailMessage& AMessage);

// UTF-8 HTML to ISO-8859-1. A character outside ISO-8859-1 becomes its HTML character reference
// ("•" -> "&#8226;"), which a mail reader shows as the character itself; a byte that is not valid
// UTF-8 becomes "&#65533;" (the replacement character).
std::string HtmlToLatin1(std::string_view AUtf8);

// The addresses of an address list: items separated by ";" or ",", trimmed, empty ones dropped.
std::vector<std::string> SplitAddressList(std::string_view AList);

}  // namespace net
