/*
 * Sends one HTML e-mail through the SMTP client FIdSMTP. The setters check their values, and
 * Enviar checks the required fields, composes the message with its attachments, sends it and then
 * decides whether to keep the connection. Authentication failures are turned into friendly errors,
 * while other failures go on unchanged. Message boxes are whatever SetEnviarMailDialogos
 * installed, shared by every instance; without them, Abortar only raises EAbort.
 */
#include "framework/errors/EnviarMail.h"

#include "framework/Padrao.Utils.h"
#include "framework/errors/EnviarMailErrorHelper.h"
#include "framework/errors/Padrao.Exception.h"
#include "platform/net/Net.MailMessage.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Paths.h"

#include <utility>

namespace {

// At most this many messages share a kept connection.
constexpr int MaximoEnviadosPorConexao = 10;

// Holds no functions until SetEnviarMailDialogos is called.
TEnviarMailDialogos& Dialogos() {
    static TEnviarMailDialogos dialogos;
    return dialogos;
}

[[noreturn]] void Abortar(const std::string& AMensagem) {
    if (Dialogos().Abort) Dialogos().Abort(AMensagem);
    throw EAbort();
}

std::string TextoAnexoInexistente(const std::string& ANomeArquivo) {
    return "Arquivo não pôde ser anexado ao e-mail, porque não existe.\r\n (" + ANomeArquivo + ")";
}

// The authentication step's translation of a failure of the client, raised from its handler: a
// refused authentication through TMailErrorHelper, another failure while authenticating as an
// unexpected one; a failure of any other stage goes on unchanged.
[[noreturn]] void TraduzirFalha(const net::ESmtpError& E, const std::string& AHost) {
    // The bare throw rethrows the exception being handled, keeping its full type, so this function
    // may only be called from inside a catch block.
    if (E.Stage() != net::SmtpStage::Authenticate) throw;
    if (const auto* resposta = dynamic_cast<const net::ESmtpReplyError*>(&E)) {
        TMailErrorHelper::RaiseFriendlyError(*resposta, AHost);
    }
    // Reached when E is not a reply error, or when RaiseFriendlyError returns without raising.
    throw Exception("Erro inesperado na autenticação: " + E.Message());
}

}  // namespace

TEnviarMailDialogos SetEnviarMailDialogos(TEnviarMailDialogos ADialogos) {
    // The previous set is returned so that a caller can put it back.
    return std::exchange(Dialogos(), std::move(ADialogos));
}

TEnviarMail::TEnviarMail() = default;

TEnviarMail::~TEnviarMail() = default;

void TEnviarMail::SetPorta(int APorta) {
    if (APorta <= 0) throw ETovraException("Nº da porta deve ser maior que zero.");
    FPorta = APorta;
}

void TEnviarMail::VerificarEmail(const std::string& AEmail) const {
    // On a bad address the field keeps its old value.
    if (!ListaEmailsValida(AEmail)) Abortar("E-mail inválido.\r\n" + AEmail);
}

void TEnviarMail::SetRemetenteMail(const std::string& ARemetenteMail) {
    VerificarEmail(ARemetenteMail);
    FRemetenteMail = ARemetenteMail;
}

void TEnviarMail::SetDestinatarioMail(const std::string& ADestinatarioMail) {
    VerificarEmail(ADestinatarioMail);
    FDestinatarioMail = ADestinatarioMail;
}

void TEnviarMail::AddAnexo(const std::string& ANomeArquivo) {
    if (!win::FileExists(ANomeArquivo)) throw ETovraException(TextoAnexoInexistente(ANomeArquivo));
    // A file already in the list, compared by name ignoring case, is skipped without error;
    // existence is checked first, so a missing file raises even if it was listed before.
    for (int i = 0; i < FAnexos.Count(); ++i) {
        if (win::SameNameIgnoringCase(FAnexos.Strings(i), ANomeArquivo)) return;
    }
    FAnexos.Add(ANomeArquivo);
}

void TEnviarMail::SetCancelamento(std::shared_ptr<net::SmtpCancellation> ACancelamento) {
    FIdSMTP.SetCancellation(std::move(ACancelamento));
}

net::SmtpServer TEnviarMail::Servidor() const { return net::SmtpServer{FHost, FPorta, FUsuario, FSenha}; }

bool TEnviarMail::Enviar() {
    if (FOnAntesEnviar) FOnAntesEnviar(this);

    // FOnAntesEnviar runs before this check, so it can still fill fields; the first empty field
    // raises, and a field holding only blanks passes here.
    const std::pair<const std::string*, const char*> obrigatorios[] = {
        {&FAssunto, "Assunto"},           {&FRemetenteNome, "Nome do remetente"},
        {&FRemetenteMail, "E-Mail do remetente"}, {&FDestinatarioMail, "E-Mail do destinatário"},
        {&FHost, "Host"},                 {&FUsuario, "Usuário"},
        {&FSenha, "Senha"},
    };
    for (const auto& [valor, rotulo] : obrigatorios) {
        if (valor->empty()) throw ETovraException(std::string(rotulo) + " não foi informado(a).");
    }

    net::MailMessage mensagem;
    mensagem.fromName = FRemetenteNome;
    mensagem.fromAddress = FRemetenteMail;
    mensagem.to = net::SplitAddressList(FDestinatarioMail);
    mensagem.replyTo = net::SplitAddressList(FResponderPara);
    mensagem.subject = FAssunto;
    mensagem.html = FMensagem;
    for (int i = 0; i < FAnexos.Count(); ++i) {
        const std::string arquivo = FAnexos.Strings(i);
        // The file may have gone since AddAnexo.
        if (!win::FileExists(arquivo)) throw ETovraException(TextoAnexoInexistente(arquivo));
        mensagem.attachments.push_back({TPath::GetFileName(arquivo), win::ReadAllBytes(arquivo)});
    }

    const std::string texto = net::ComposeMessage(mensagem);
    try {
        // The envelope holds the sender and the To addresses; reply-to appears only in the
        // composed text.
        FIdSMTP.Send(Servidor(), {FRemetenteMail, mensagem.to}, texto);
        if (FManterConexao) ++FEnviados;
    } catch (const net::ESmtpError& E) {
        // The connection rule also runs on every failure, before the error is translated or
        // rethrown.
        EncerrarConexaoAposEnvio();
        TraduzirFalha(E, FHost);
    } catch (...) {
        EncerrarConexaoAposEnvio();
        throw;
    }
    EncerrarConexaoAposEnvio();

    if (FOnDepoisEnviar) FOnDepoisEnviar(this);
    return true;
}

void TEnviarMail::EncerrarConexaoAposEnvio() {
    // Example: with a kept connection the count goes from 1 to 10, and the 10th send disconnects
    // and resets it; without one, every send disconnects.
    if (!FManterConexao || FEnviados == MaximoEnviadosPorConexao) {
        FEnviados = 0;
        FIdSMTP.Disconnect();
    }
}

void TEnviarMail::TestarConexao() {
    if (Trim(FHost).empty()) Abortar("Host não foi informado.");
    if (Trim(FUsuario).empty()) Abortar("Usuário não foi informado.");
    if (Trim(FSenha).empty()) Abortar("Senha não foi informada.");
    if (FPorta <= 0) Abortar("Porta não foi informada.");

    try {
        FIdSMTP.TestLogin(Servidor());
    } catch (const net::ESmtpError& E) {
        // A connect failure aborts with its own message; a failure at any later stage goes to
        // TraduzirFalha.
        if (E.Stage() == net::SmtpStage::Connect) Abortar("Não foi possível estabelecer a conexão.");
        TraduzirFalha(E, FHost);
    }
    if (Dialogos().Info) Dialogos().Info("Conexão Ok.");
}
