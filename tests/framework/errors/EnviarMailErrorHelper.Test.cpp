// The translation of refused SMTP authentications: the class raised and the exact message, by
// reply code, reply text and host.

#include "framework/errors/EnviarMailErrorHelper.h"
#include "framework/errors/Padrao.Exception.h"
#include "framework/errors/fixtures/TextosMail.h"

#include <gtest/gtest.h>

namespace {

using namespace textos_mail;

struct Case {
    int code;
    const char* text;
    const char* host;
    bool userError;  // ETovraException (shown, never reported) rather than a plain Exception
    std::string message;
};

TEST(TMailErrorHelper, TranslatesEveryReply) {
    const Case cases[] = {
        // STARTTLS missing, stronger mechanism wanted
        {530, "5.7.0 Must issue a STARTTLS command first", "smtp.example.com", true,
         Exige530},
        {534, "5.7.9 Application-specific password required", "smtp.example.com", true,
         Mecanismo534},
        // Gmail (host in any case): the link alone, cut at the next blank; or to the text's end
        {535, "5.7.8 Username and Password not accepted. Learn more at https://support.google.com/mail/?p=BadCredentials x12 - gsmtp",
         "SMTP.GMail.com", true, GmailAdvice + "https://support.google.com/mail/?p=BadCredentials"},
        {535, "5.7.8 See https://support.google.com/mail/answer/185833", "smtp.gmail.com", true,
         GmailAdvice + "https://support.google.com/mail/answer/185833"},
        {535, "5.7.8 Username and Password not accepted.", "smtp.gmail.com", true, GmailSemLink},
        // the link search is case-sensitive
        {535, "5.7.8 See HTTPS://SUPPORT.GOOGLE.COM/mail", "smtp.gmail.com", true, GmailSemLink},
        // Outlook: only with basic authentication disabled (any case)
        {535, "5.7.139 Authentication unsuccessful, Basic Authentication Is Disabled.", "smtp-mail.OUTLOOK.com",
         true, OutlookAdvice},
        {535, "5.7.3 Authentication unsuccessful", "smtp-mail.outlook.com", true, Invalido535},
        {535, "5.7.139 basic authentication is disabled", "smtp.example.com", true, Invalido535},
        {535, "5.7.8 Authentication credentials invalid see https://example.com/help", "smtp.example.com", true,
         Invalido535},
        // 550: an unknown user (any case) is the user's mistake, a relay refusal is not
        {550, "5.1.1 <x@example.com>: Recipient address rejected: User Unknown in virtual mailbox table",
         "smtp.example.com", true, UsuarioDesconhecido550},
        {550, "5.7.1 Relaying denied", "smtp.example.com", false, Relay550},
        // any other code, with the unchanged text
        {421, "Service not available", "smtp.example.com", false, "Erro SMTP 421: Service not available"},
        {554, "5.7.0 Your IP is BLOCKED", "smtp.gmail.com", false, "Erro SMTP 554: 5.7.0 Your IP is BLOCKED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.host + " " + c.text);
        const net::ESmtpReplyError reply(c.code, c.text, net::SmtpStage::Authenticate);
        try {
            TMailErrorHelper::RaiseFriendlyError(reply, c.host);
        } catch (const ETovraException& e) {
            EXPECT_TRUE(c.userError);
            EXPECT_EQ(e.Message(), c.message);
            continue;
        } catch (const ERuntimeException&) {
            ADD_FAILURE() << "an ERuntimeException that is not an ETovraException";
            continue;
        } catch (const Exception& e) {
            EXPECT_FALSE(c.userError);
            EXPECT_EQ(e.Message(), c.message);
            continue;
        }
        ADD_FAILURE() << "nothing raised";
    }
}

}  // namespace
