#include "framework/errors/EnviarMailErrorHelper.h"

#include "framework/errors/Padrao.Exception.h"
#include "platform/rtl/Rtl.SysUtils.h"

namespace {

const std::string GmailAdvice =
    "Não foi possível autenticar no Gmail.\r\n"
    "A Google não permite mais usar a senha normal em aplicativos externos.\r\n"
    "\u2022 Ative a verificação em duas etapas (2FA).\r\n"
    "\u2022 Gere uma \"Senha de App\" no painel de segurança do Google.\r\n"
    "\u2022 Use essa senha de app no lugar da senha da conta.\r\n"
    "Mais informações: ";

const std::string OutlookAdvice =
    "Não foi possível autenticar no Outlook/Office365.\r\n"
    "A Microsoft desativou a autenticação básica (usuário/senha normal).\r\n"
    "\u2022 Se sua conta usa autenticação em duas etapas (MFA), crie uma \"Senha de Aplicativo\".\r\n"
    "\u2022 Caso não tenha essa opção, será necessário configurar autenticação moderna (OAuth2).";

// The help link of a reply: from the first "http" (case-sensitive) to the next blank or the end.
std::string HelpLink(const std::string& AText) {
    const std::size_t start = AText.find("http");
    if (start == std::string::npos) return {};
    const std::size_t end = AText.find(' ', start);
    return AText.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool Contains(const std::string& AText, const char* APart) { return AText.find(APart) != std::string::npos; }

}  // namespace

void TMailErrorHelper::RaiseFriendlyError(const net::ESmtpReplyError& E, const std::string& AHost) {
    const std::string text = E.Message();
    const std::string lower = LowerCase(text);
    const std::string host = LowerCase(AHost);
    const std::string link = HelpLink(text);
    switch (E.ReplyCode()) {
        case 530:
            throw ETovraException("Erro SMTP (530): o servidor exige TLS/SSL (STARTTLS) antes da autenticação.");
        case 534:
            throw ETovraException(
                "Falha na autenticação: o servidor exige um mecanismo de segurança mais forte ou senha de app.");
        case 535:
            if (Contains(host, "gmail")) {
                if (!link.empty()) throw ETovraException(GmailAdvice + link);
                throw ETovraException(
                    "Usuário ou senha inválidos no Gmail. Se a conta tiver verificação em duas etapas, utilize uma "
                    "\"Senha de App\".");
            }
            if (Contains(host, "outlook") && Contains(lower, "basic authentication is disabled")) {
                throw ETovraException(OutlookAdvice);
            }
            throw ETovraException("Erro de autenticação SMTP (535): Usuário ou senha inválidos.");
        case 550:
            if (Contains(lower, "user unknown")) throw ETovraException("O endereço de e-mail do destinatário não existe.");
            throw Exception("Erro SMTP (550): envio não permitido (relay negado).");
        default:
            throw Exception("Erro SMTP " + std::to_string(E.ReplyCode()) + ": " + text);
    }
}
