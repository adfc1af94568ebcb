// The text of an e-mail: the body's conversion to ISO-8859-1, address lists, and the limits of
// the message's lines. What a real parser makes of a whole message is checked against a real
// server in tests/framework/errors/EnviarMail.Test.cpp.

#include "platform/net/Net.MailMessage.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(HtmlToLatin1, KeepsLatin1AndWritesTheRestAsCharacterReferences) {
    const struct {
        const char* utf8;
        const char* latin1;
    } cases[] = {
        {"<p>plain</p>", "<p>plain</p>"},
        {"ação é ü ÿ ©", "a\xE7\xE3o \xE9 \xFC \xFF \xA9"},
        {"\xE2\x80\xA2 \xE2\x82\xAC \xE2\x80\x94", "&#8226; &#8364; &#8212;"},   // bullet, euro, em dash
        {"\xF0\x9F\x98\x80", "&#128512;"},                                        // outside the BMP
        // bytes that are not UTF-8: a lone continuation, a cut sequence, an overlong form, a surrogate
        {"a\x80z", "a&#65533;z"},
        {"a\xC3", "a&#65533;"},
        {"\xC0\xAF", "&#65533;&#65533;"},
        {"\xED\xA0\x80", "&#65533;&#65533;&#65533;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(net::HtmlToLatin1(c.utf8), c.latin1);
    }
}

TEST(SplitAddressList, SplitsAtSemicolonsAndCommasAndDropsEmptyItems) {
    EXPECT_EQ(net::SplitAddressList("a@x.com"), std::vector<std::string>{"a@x.com"});
    EXPECT_EQ(net::SplitAddressList(" a@x.com ; b@y.com,c@z.com;;"),
              (std::vector<std::string>{"a@x.com", "b@y.com", "c@z.com"}));
    EXPECT_TRUE(net::SplitAddressList("").empty());
    EXPECT_TRUE(net::SplitAddressList(" ; ").empty());
}

std::vector<std::string> Lines(const std::string& AText) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = AText.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(AText.substr(start, end - start));
    }
    EXPECT_EQ(start, AText.size()) << "the message does not end with CR LF";
    return lines;
}

// RFC 5322 wants lines of at most 78 characters (the quoted-printable and base64 parts keep 76).
TEST(ComposeMessage, NoLineIsLongerThan78AndNoBareLineBreak) {
    net::MailMessage message;
    message.fromName = "Mercado São João \xE2\x80\x94 " + std::string(80, 'x');
    message.fromAddress = "sistema@tovra.com.br";
    message.to = {"suporte@tovra.com.br"};
    message.subject = std::string(120, 'a') + " ação \xE2\x80\xA2";
    message.html = std::string(500, 'y') + "\r\n" + std::string(300, '\xE9') + "=\n \t\r\n";
    message.attachments = {{"a.bin", std::string(1000, '\x01')}};
    const std::string text = net::ComposeMessage(message);
    for (const std::string& line : Lines(text)) {
        EXPECT_LE(line.size(), 78u) << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
}

TEST(ComposeMessage, ALineBreakInAnAddressAddsNoHeader) {
    net::MailMessage message;
    message.fromAddress = "sistema@tovra.com.br\nBcc: intruso@fora.com";
    message.to = {"suporte@tovra.com.br\r\nBcc: intruso@fora.com"};
    message.replyTo = {"a@x.com\r\nBcc: intruso@fora.com"};
    message.subject = "Erro Sistema";
    for (const std::string& line : Lines(net::ComposeMessage(message))) {
        EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

}  // namespace
