#pragma once
// TEnviarMail sends one HTML e-mail with file attachments through an SMTP server that wants a
// user name and password, over a connection upgraded with STARTTLS (platform/net/Net.Smtp.h).
// It checks its settings before sending, translates refused authentications into Portuguese
// (TMailErrorHelper), can keep its connection for up to ten messages, and offers a connection
// test that reports in boxes.
//
// Boxes: the address setters and TestarConexao show boxes through TEnviarMailDialogos, which the
// window layer fills with TDialog's boxes (EnviarMail.Dialogos.cpp, a window unit, at start-up).
// Without a window layer the silent abort is raised without a box and the information is not
// shown.
//
// Threads: one thread at a time per object. The address setters and TestarConexao run on the
// user-interface thread; Enviar shows nothing and may run on a background thread (TEnviarMailThread).

#include "platform/net/Net.Smtp.h"
#include "platform/rtl/Rtl.Object.h"
#include "platform/rtl/Rtl.Strings.h"

#include <functional>
#include <memory>
#include <string>

class TEnviarMail;

using TNotifyEvent = std::function<void(TEnviarMail* ASender)>;

// The boxes of the mailer: Abort shows its text with OK (focused) and raises the silent abort;
// Info shows its text with OK (focused).
struct TEnviarMailDialogos {
    std::function<void(const std::string& AMensagem)> Abort;
    std::function<void(const std::string& AMensagem)> Info;
};

// Installs the boxes (the window layer does, at start-up); returns those it replaces.
TEnviarMailDialogos SetEnviarMailDialogos(TEnviarMailDialogos ADialogos);

class TEnviarMail : public TObject {
public:
    TEnviarMail();
    // Closes a kept connection (QUIT).
    ~TEnviarMail() override;

    int Porta() const { return FPorta; }
    // Raises ETovraException "Nº da porta deve ser maior que zero." for APorta <= 0, port unchanged.
    void SetPorta(int APorta);
    const std::string& Host() const { return FHost; }
    void SetHost(const std::string& AHost) { FHost = AHost; }
    const std::string& Usuario() const { return FUsuario; }
    void SetUsuario(const std::string& AUsuario) { FUsuario = AUsuario; }
    const std::string& Senha() const { return FSenha; }
    void SetSenha(const std::string& ASenha) { FSenha = ASenha; }
    const std::string& Assunto() const { return FAssunto; }
    void SetAssunto(const std::string& AAssunto) { FAssunto = AAssunto; }
    // The body, an HTML text in UTF-8 (sent in ISO-8859-1, Net.MailMessage.h).
    const std::string& Mensagem() const { return FMensagem; }
    void SetMensagem(const std::string& AMensagem) { FMensagem = AMensagem; }
    const std::string& RemetenteNome() const { return FRemetenteNome; }
    void SetRemetenteNome(const std::string& ARemetenteNome) { FRemetenteNome = ARemetenteNome; }
    // The address setters check the value (ListaEmailsValida: one address or several separated
    // by ";"); an invalid one shows "E-mail inválido.\r\n" + value and raises the silent abort,
    // the field unchanged.
    const std::string& RemetenteMail() const { return FRemetenteMail; }
    void SetRemetenteMail(const std::string& ARemetenteMail);
    const std::string& DestinatarioMail() const { return FDestinatarioMail; }
    void SetDestinatarioMail(const std::string& ADestinatarioMail);
    // Reply-to address(es); empty: none.
    const std::string& ResponderPara() const { return FResponderPara; }
    void SetResponderPara(const std::string& AResponderPara) { FResponderPara = AResponderPara; }
    bool ManterConexao() const { return FManterConexao; }
    void SetManterConexao(bool AManterConexao) { FManterConexao = AManterConexao; }
    const TNotifyEvent& OnAntesEnviar() const { return FOnAntesEnviar; }
    void SetOnAntesEnviar(TNotifyEvent AEvento) { FOnAntesEnviar = std::move(AEvento); }
    const TNotifyEvent& OnDepoisEnviar() const { return FOnDepoisEnviar; }
    void SetOnDepoisEnviar(TNotifyEvent AEvento) { FOnDepoisEnviar = std::move(AEvento); }
    // The attachments' paths (Windows paths), in the order added.
    const TStringList& Anexos() const { return FAnexos; }

    // Adds an existing file (a Windows path) unless the list holds it already (letter case
    // ignored); a missing one raises ETovraException "Arquivo não pôde ser anexado ao e-mail,
    // porque não existe.\r\n (" + path + ")".
    void AddAnexo(const std::string& ANomeArquivo);
    void LimparAnexos() { FAnexos.Clear(); }

    // Checks the settings, builds the message and sends it; true when sent, every failure raised:
    // - an empty setting: ETovraException "<label> não foi informado(a).", before any network use;
    // - an attachment gone since AddAnexo: ETovraException with AddAnexo's text; an unreadable
    //   one: its read error; both before any network use;
    // - authentication refused by the server: TMailErrorHelper's translation; any other failure
    //   while authenticating: Exception "Erro inesperado na autenticação: " + its message;
    // - a failure to connect or to send: the client's net::ESmtpError, unchanged.
    // With ManterConexao the connection stays open and is closed after every tenth message sent
    // over it; without, each call connects and disconnects.
    bool Enviar();

    // Connects and authenticates with Host, Usuario, Senha and Porta, then disconnects, and shows
    // "Conexão Ok.". Missing settings and a failed connection end it with a box and the silent
    // abort; a refused authentication raises its translation (as Enviar).
    void TestarConexao();

    // The background sender's way to stop a send under way from another thread.
    void SetCancelamento(std::shared_ptr<net::SmtpCancellation> ACancelamento);

private:
    // After a send attempt: closes the connection unless it is kept and has room for more.
    void EncerrarConexaoAposEnvio();
    void VerificarEmail(const std::string& AEmail) const;
    net::SmtpServer Servidor() const;

    int FPorta = 587;
    std::string FAssunto;
    std::string FMensagem;
    TStringList FAnexos;
    std::string FRemetenteNome;
    std::string FRemetenteMail;
    std::string FDestinatarioMail;
    net::SmtpClient FIdSMTP;
    TNotifyEvent FOnAntesEnviar;
    TNotifyEvent FOnDepoisEnviar;
    bool FManterConexao = false;
    std::string FUsuario;
    std::string FHost;
    std::string FSenha;
    std::string FResponderPara;
    int FEnviados = 0;
};
