// The mailer against real SMTP servers on 127.0.0.1 (tests/support/SmtpServer.h): STARTTLS with a
// certificate of a test CA trusted through RR_CA_FILE, AUTH LOGIN, the message as the server
// received it, kept connections, and every way a send can fail.

#include "framework/errors/EnviarMail.h"
#include "framework/errors/Padrao.Exception.h"
#include "framework/errors/fixtures/TextosMail.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Paths.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"
#include "support/SmtpServer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using namespace textos_mail;
using testing_support::ReceivedMessage;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;
using testing_support::SmtpServer;
using testing_support::TestCertificates;

// These credentials go both to the servers from Servidor and to the mailers from Mailer, so
// authentication passes unless a test changes one side.
const std::string Usuario = "AKIATESTRELAY0000001";
const std::string Senha = "s3cr3t/+senha";

// A port of 127.0.0.1 on which nothing listens (the system chose it free and it was let go).
int FreePort() {
    // The address is value-initialized, so sin_port is 0 and bind lets the system choose a port.
    // getsockname reads the chosen port back in network order, hence ntohs.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// The boxes the mailer asked for, instead of TDialog's (which tests/gui checks).
struct CaixasGravadas {
    // SetEnviarMailDialogos returns the handlers it replaces; they are kept and put back by the
    // destructor, so recording stops when this object goes. The lambdas hold this, so the object
    // must stay in place while its handlers are installed.
    CaixasGravadas() {
        FAnteriores = SetEnviarMailDialogos({
            .Abort = [this](const std::string& m) { abortos.push_back(m); },
            .Info = [this](const std::string& m) { infos.push_back(m); },
        });
    }
    ~CaixasGravadas() { SetEnviarMailDialogos(FAnteriores); }
    std::vector<std::string> abortos;
    std::vector<std::string> infos;

private:
    TEnviarMailDialogos FAnteriores;
};

class EnviarMailTest : public ::testing::Test {
protected:
    // The test CA and its certificates are made once for the whole suite in one scratch folder.
    // Teardown deletes the certificates before the folder that holds them.
    static void SetUpTestSuite() {
        certificadosDir = new ScratchDir("rr-smtp-ca");
        certificados = new TestCertificates(TestCertificates::Make(certificadosDir->Path()));
    }
    static void TearDownTestSuite() {
        delete certificados;
        delete certificadosDir;
    }

    // Every server gets Usuario and Senha as its account, after any extra flags the test passes.
    // The list is taken by value, so the caller's copy stays unchanged.
    std::unique_ptr<SmtpServer> Servidor(std::vector<std::string> AArgumentos = {}) {
        AArgumentos.insert(AArgumentos.end(), {"--user", Usuario, "--password", Senha});
        return std::make_unique<SmtpServer>(*certificados, AArgumentos);
    }

    // A mailer with every setting filled, for APorta of AHost.
    static std::unique_ptr<TEnviarMail> Mailer(int APorta, const std::string& AHost = "127.0.0.1") {
        // Every setting Enviar requires is filled, so a test that clears or changes one setting
        // sees the effect of that one alone.
        auto mailer = std::make_unique<TEnviarMail>();
        mailer->SetHost(AHost);
        mailer->SetPorta(APorta);
        mailer->SetUsuario(Usuario);
        mailer->SetSenha(Senha);
        mailer->SetAssunto("Erro Sistema");
        mailer->SetMensagem("<html><body>Erro</body></html>");
        mailer->SetRemetenteNome("1-Tovra");
        mailer->SetRemetenteMail("sistema@tovra.com.br");
        mailer->SetDestinatarioMail("suporte@tovra.com.br");
        return mailer;
    }

    // The host file AName in the scratch folder with ABytes, by its Windows path.
    std::string Arquivo(const std::string& AName, const std::string& ABytes) {
        // The file is written on the host side in the scratch folder, and the Windows form of its
        // path is returned, which is the form AddAnexo takes.
        const std::string path = win::ToWindowsPath(FArquivos.Path() / AName);
        win::WriteAllBytes(path, ABytes);
        return path;
    }

    static ScratchDir* certificadosDir;
    static TestCertificates* certificados;
    // Each test trusts the suite's CA through RR_CA_FILE. This initializer reads certificados,
    // which SetUpTestSuite has made before any fixture is built.
    ScopedEnv FCaFile{"RR_CA_FILE", certificados->caFile};
    ScratchDir FArquivos{"rr-anexos"};
};

ScratchDir* EnviarMailTest::certificadosDir = nullptr;
TestCertificates* EnviarMailTest::certificados = nullptr;

// --- settings -----------------------------------------------------------------------------------

TEST_F(EnviarMailTest, NewMailerHasItsDefaults) {
    const TEnviarMail mailer;
    // A new mailer uses port 587, does not keep its connection and has no attachments.
    EXPECT_EQ(mailer.Porta(), 587);
    EXPECT_FALSE(mailer.ManterConexao());
    EXPECT_EQ(mailer.Anexos().Count(), 0);
}

TEST_F(EnviarMailTest, PortMustBePositiveAndStaysWhenRefused) {
    // Zero and negative ports are refused with an ETovraException, and the port set before, 2525,
    // stays.
    for (const int porta : {0, -1}) {
        SCOPED_TRACE(porta);
        TEnviarMail mailer;
        mailer.SetPorta(2525);
        try {
            mailer.SetPorta(porta);
            ADD_FAILURE() << "accepted";
        } catch (const ETovraException& e) {
            EXPECT_EQ(e.Message(), "Nº da porta deve ser maior que zero.");
        }
        EXPECT_EQ(mailer.Porta(), 2525);
    }
}

// A refused address shows the Abort box with the address on the line after the message, then
// raises EAbort. The field keeps its earlier value, even when that value is a list.
TEST_F(EnviarMailTest, InvalidAddressShowsItsBoxAbortsAndKeepsTheField) {
    const CaixasGravadas caixas;
    TEnviarMail mailer;
    mailer.SetRemetenteMail("a@tovra.com.br");
    mailer.SetDestinatarioMail("b@tovra.com.br;c@tovra.com.br");
    EXPECT_THROW(mailer.SetRemetenteMail("a@tovra.c"), EAbort);
    EXPECT_THROW(mailer.SetDestinatarioMail("b@tovra.com.br;"), EAbort);
    EXPECT_EQ(mailer.RemetenteMail(), "a@tovra.com.br");
    EXPECT_EQ(mailer.DestinatarioMail(), "b@tovra.com.br;c@tovra.com.br");
    EXPECT_EQ(caixas.abortos,
              (std::vector<std::string>{"E-mail inválido.\r\na@tovra.c", "E-mail inválido.\r\nb@tovra.com.br;"}));
}

// Seven settings are checked in the table's order. For vazio = 2, Assunto and RemetenteNome get a
// blank and RemetenteMail stays empty, so the message must name "E-Mail do remetente". Nothing
// listens on the port, so a case that got past the checks would fail some other way.
TEST_F(EnviarMailTest, RequiredSettingsAreCheckedInOrderAfterOnAntesEnviar) {
    // Each case fills the settings before one and leaves that one empty; blanks count as filled.
    using Setter = void (TEnviarMail::*)(const std::string&);
    const std::pair<Setter, const char*> ordem[] = {
        {&TEnviarMail::SetAssunto, "Assunto"},
        {&TEnviarMail::SetRemetenteNome, "Nome do remetente"},
        {&TEnviarMail::SetRemetenteMail, "E-Mail do remetente"},
        {&TEnviarMail::SetDestinatarioMail, "E-Mail do destinatário"},
        {&TEnviarMail::SetHost, "Host"},
        {&TEnviarMail::SetUsuario, "Usuário"},
        {&TEnviarMail::SetSenha, "Senha"},
    };
    for (std::size_t vazio = 0; vazio < std::size(ordem); ++vazio) {
        SCOPED_TRACE(ordem[vazio].second);
        TEnviarMail mailer;
        mailer.SetPorta(FreePort());
        for (std::size_t i = 0; i < vazio; ++i) {
            // The address setters refuse a blank, so they get a valid address instead.
            const bool endereco = ordem[i].first == &TEnviarMail::SetRemetenteMail ||
                                  ordem[i].first == &TEnviarMail::SetDestinatarioMail;
            (mailer.*ordem[i].first)(endereco ? "x@tovra.com.br" : " ");
        }
        int antes = 0;
        mailer.SetOnAntesEnviar([&](TEnviarMail* ASender) {
            EXPECT_EQ(ASender, &mailer);
            ++antes;
        });
        try {
            mailer.Enviar();
            ADD_FAILURE() << "sent";
        } catch (const ETovraException& e) {
            EXPECT_EQ(e.Message(), std::string(ordem[vazio].second) + " não foi informado(a).");
        }
        // OnAntesEnviar runs once, with the mailer as sender, before the required settings are
        // checked.
        EXPECT_EQ(antes, 1);
    }
}

// Attachments are kept by path without regard to case. The same file given three times, once as
// TELA.JPG, stays one entry under its first spelling.
TEST_F(EnviarMailTest, AddAnexoKeepsOneEntryPerFileAndRefusesAMissingOne) {
    TEnviarMail mailer;
    const std::string tela = Arquivo("tela.jpg", "jpeg");
    mailer.AddAnexo(tela);
    mailer.AddAnexo(tela);
    mailer.AddAnexo(win::ToWindowsPath(FArquivos.Path() / "TELA.JPG"));
    ASSERT_EQ(mailer.Anexos().Count(), 1);
    EXPECT_EQ(mailer.Anexos().Strings(0), tela);

    const std::string ausente = win::ToWindowsPath(FArquivos.Path() / "ausente.jpg");
    try {
        mailer.AddAnexo(ausente);
        ADD_FAILURE() << "added";
    } catch (const ETovraException& e) {
        EXPECT_EQ(e.Message(), "Arquivo não pôde ser anexado ao e-mail, porque não existe.\r\n (" + ausente + ")");
    }
    // The refused file leaves the list as it was; LimparAnexos then empties it.
    EXPECT_EQ(mailer.Anexos().Count(), 1);
    mailer.LimparAnexos();
    EXPECT_EQ(mailer.Anexos().Count(), 0);
}

// --- the message as received --------------------------------------------------------------------

TEST_F(EnviarMailTest, ServerReceivesHeadersBodyAndAttachmentsAsGiven) {
    const auto servidor = Servidor();
    auto mailer = Mailer(servidor->Port(), "localhost");
    mailer->SetRemetenteNome("42-Mercado São João \xE2\x80\x94 Filial");  // an em dash: not Latin-1
    mailer->SetAssunto("Erro Sistema \xE2\x80\xA2 ação");
    mailer->SetDestinatarioMail("suporte@tovra.com.br;erros@tovra.com.br");
    mailer->SetResponderPara("responder@tovra.com.br");
    mailer->SetMensagem("<html><body><p>Olá, ação!</p>\r\n<p>\xE2\x80\xA2 \xE2\x82\xAC 5 \xF0\x9F\x98\x80 =x</p>\r\n"
                        ".linha com ponto\r\n</body></html>");
    std::string binario;
    // The attachment is 3000 bytes of i*7 mod 256. Since 7 is odd, every byte value from 0 to 255
    // appears, zero, CR and LF included.
    for (int i = 0; i < 3000; ++i) binario += static_cast<char>(i * 7 % 256);
    mailer->AddAnexo(Arquivo("tela.jpg", binario));
    // This text attachment has a line that is only a dot, and its file name has a letter outside
    // ASCII.
    mailer->AddAnexo(Arquivo("relatório de erro.txt", "linha 1\r\nlinha 2\r\n.\r\n"));
    int depois = 0;
    mailer->SetOnDepoisEnviar([&](TEnviarMail*) { ++depois; });

    EXPECT_TRUE(mailer->Enviar());
    // Enviar returns true, and OnDepoisEnviar runs exactly once after a successful send.
    EXPECT_EQ(depois, 1);

    const std::optional<ReceivedMessage> recebida = servidor->Message(1);
    ASSERT_TRUE(recebida);
    EXPECT_EQ(recebida->mailFrom, "sistema@tovra.com.br");
    // The envelope is checked apart from the headers. RCPT gets each address of the semicolon list
    // in order, while the To header joins them with a comma and a space.
    EXPECT_EQ(recebida->rcpt, (std::vector<std::string>{"suporte@tovra.com.br", "erros@tovra.com.br"}));
    EXPECT_EQ(recebida->Header("From"), "42-Mercado São João \xE2\x80\x94 Filial <sistema@tovra.com.br>");
    EXPECT_EQ(recebida->Header("To"), "suporte@tovra.com.br, erros@tovra.com.br");
    EXPECT_EQ(recebida->Header("Reply-To"), "responder@tovra.com.br");
    EXPECT_EQ(recebida->Header("Subject"), "Erro Sistema \xE2\x80\xA2 ação");
    // Only the start of Content-Type is compared, since a boundary parameter follows it.
    EXPECT_EQ(recebida->Header("Content-Type").rfind("multipart/mixed;", 0), 0u) << recebida->Header("Content-Type");

    // There are three parts in order: the body, then the attachments in the order they were added.
    // Lines that begin with a dot arrive exactly as they were sent.
    ASSERT_EQ(recebida->parts.size(), 3u);
    EXPECT_EQ(recebida->parts[0].contentType, "text/html");
    // The HTML part is declared as iso-8859-1 even though the text given to the mailer is UTF-8.
    EXPECT_EQ(recebida->parts[0].charset, "iso-8859-1");
    // Latin-1 bytes; what Latin-1 lacks as character references, so a reader shows it.
    EXPECT_EQ(recebida->parts[0].bytes, "<html><body><p>Ol\xE1, a\xE7\xE3o!</p>\r\n<p>&#8226; &#8364; 5 &#128512; =x</p>\r\n"
                                        ".linha com ponto\r\n</body></html>");
    EXPECT_EQ(recebida->parts[1].contentType, "image/jpeg");
    EXPECT_EQ(recebida->parts[1].fileName, "tela.jpg");
    // The binary attachment arrives byte for byte.
    EXPECT_EQ(recebida->parts[1].bytes, binario);
    EXPECT_EQ(recebida->parts[2].fileName, "relatório de erro.txt");
    EXPECT_EQ(recebida->parts[2].bytes, "linha 1\r\nlinha 2\r\n.\r\n");
}

// Without SetResponderPara no Reply-To header is sent. A mail with no attachments has the body as
// its one part.
TEST_F(EnviarMailTest, NoReplyToWhenEmpty) {
    const auto servidor = Servidor();
    auto mailer = Mailer(servidor->Port());
    mailer->Enviar();
    const auto recebida = servidor->Message(1);
    ASSERT_TRUE(recebida);
    EXPECT_EQ(recebida->headers.count("Reply-To"), 0u);
    EXPECT_EQ(recebida->parts.size(), 1u);
}

TEST_F(EnviarMailTest, OneMegabyteBodyArrivesWhole) {
    const auto servidor = Servidor();
    auto mailer = Mailer(servidor->Port());
    std::string corpo;
    // Lines are added until the body reaches 1 MiB. The first line and every 50th after it are
    // 5000 x's, and other lines whose index is a multiple of 3 begin with a dot. So index 3 gives
    // ".ponto 3", and index 1 gives "<p>linha 1</p>".
    for (int linha = 0; corpo.size() < 1024 * 1024; ++linha) {
        // short lines, lines that begin with a dot, and a line far longer than SMTP's 1000
        corpo += linha % 50 == 0 ? std::string(5000, 'x') : linha % 3 == 0 ? ".ponto " + std::to_string(linha)
                                                                            : "<p>linha " + std::to_string(linha) + "</p>";
        corpo += "\r\n";
    }
    mailer->SetMensagem(corpo);
    EXPECT_TRUE(mailer->Enviar());
    const auto recebida = servidor->Message(1);
    ASSERT_TRUE(recebida);
    ASSERT_EQ(recebida->parts.size(), 1u);
    EXPECT_EQ(recebida->parts[0].bytes.size(), corpo.size());
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing two megabyte-long
    // strings; the size check above gives the short report.
    EXPECT_TRUE(recebida->parts[0].bytes == corpo);
}

// --- connections --------------------------------------------------------------------------------

TEST_F(EnviarMailTest, EachSendHasItsOwnConnectionByDefault) {
    const auto servidor = Servidor();
    auto mailer = Mailer(servidor->Port());
    mailer->Enviar();
    mailer->Enviar();
    EXPECT_EQ(servidor->MessageCount(), 2);
    // The server may record a close after Enviar has returned, so the test waits for it. Two opens
    // show that no connection was reused.
    EXPECT_TRUE(testing_support::WaitUntil([&] { return servidor->Count("closed") == 2; }));
    EXPECT_EQ(servidor->Count("open"), 2);
}

// With ManterConexao, ten sends share one connection, which the tenth closes. The eleventh send
// opens a second connection, and destroying the mailer closes that one.
TEST_F(EnviarMailTest, KeptConnectionIsClosedAfterTheTenthMessage) {
    const auto servidor = Servidor();
    auto mailer = Mailer(servidor->Port());
    mailer->SetManterConexao(true);
    for (int i = 1; i <= 10; ++i) mailer->Enviar();
    // The tenth message closed the first connection.
    EXPECT_TRUE(testing_support::WaitUntil([&] { return servidor->Count("closed") == 1; }));
    mailer->Enviar();
    EXPECT_EQ(servidor->MessageCount(), 11);
    EXPECT_EQ(servidor->Count("open"), 2);
    EXPECT_EQ(servidor->Count("closed"), 1);
    mailer.reset();  // closes the second
    EXPECT_TRUE(testing_support::WaitUntil([&] { return servidor->Count("closed") == 2; }));
}

// --- failures -----------------------------------------------------------------------------------

TEST_F(EnviarMailTest, AttachmentGoneBeforeEnviarIsAClearErrorAndNothingIsSent) {
    const auto servidor = Servidor();
    auto mailer = Mailer(servidor->Port());
    const std::string tela = Arquivo("tela.jpg", "jpeg");
    mailer->AddAnexo(tela);
    // The file goes away after AddAnexo accepted it, so Enviar finds it missing and raises the
    // same message as AddAnexo would, without opening any connection.
    win::DeleteFile(tela);
    try {
        mailer->Enviar();
        ADD_FAILURE() << "sent";
    } catch (const ETovraException& e) {
        EXPECT_EQ(e.Message(), "Arquivo não pôde ser anexado ao e-mail, porque não existe.\r\n (" + tela + ")");
    }
    EXPECT_TRUE(servidor->Connections().empty());
    // The mailer is still good.
    mailer->LimparAnexos();
    // Once the list is emptied, the same mailer sends normally.
    EXPECT_TRUE(mailer->Enviar());
    EXPECT_EQ(servidor->MessageCount(), 1);
}

TEST_F(EnviarMailTest, ServerThatClosesInTheMiddleOfDataFailsTheSend) {
    // This server drops the connection during DATA, which the mailer reports as an ESmtpError of
    // the Send stage.
    const auto servidor = Servidor({"--drop-in-data"});
    auto mailer = Mailer(servidor->Port());
    mailer->SetMensagem(std::string(200000, 'x'));
    int depois = 0;
    mailer->SetOnDepoisEnviar([&](TEnviarMail*) { ++depois; });
    // A second attempt on the same mailer fails the same way, OnDepoisEnviar runs for neither
    // attempt, and the server keeps no message.
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        try {
            mailer->Enviar();
            ADD_FAILURE() << "sent";
        } catch (const net::ESmtpError& e) {
            EXPECT_EQ(e.Stage(), net::SmtpStage::Send);
            EXPECT_FALSE(e.Message().empty());
        }
    }
    EXPECT_EQ(depois, 0);
    EXPECT_EQ(servidor->MessageCount(), 0);
}

TEST_F(EnviarMailTest, UnreachableServerRaisesTheClientsError) {
    // Nothing listens on the port, so the client's ESmtpError of the Connect stage must reach the
    // caller as it is, not as an ERuntimeException.
    auto mailer = Mailer(FreePort());
    try {
        mailer->Enviar();
        ADD_FAILURE() << "sent";
    } catch (const ERuntimeException& e) {
        ADD_FAILURE() << "translated: " << e.Message();
    } catch (const net::ESmtpError& e) {
        EXPECT_EQ(e.Stage(), net::SmtpStage::Connect);
        // "onnect" matches both Connect and connect in the message.
        EXPECT_NE(e.Message().find("onnect"), std::string::npos) << e.Message();
    }
}

TEST_F(EnviarMailTest, CertificatesAreAlwaysVerified) {
    const auto servidor = Servidor();
    struct Case {
        const char* what;
        const char* caFile;  // null: RR_CA_FILE unset
        std::string host;
    };
    const std::string ca = certificados->caFile;
    // With RR_CA_FILE unset, the test CA is not trusted. With the CA trusted but a host name the
    // certificate does not carry, the name check fails instead. Both stop at Connect, and nothing
    // is delivered.
    const Case cases[] = {
        {"a CA nobody trusts", nullptr, "127.0.0.1"},
        {"a name the certificate does not carry", ca.c_str(), "outra.localhost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnv caFile("RR_CA_FILE", c.caFile);
        auto mailer = Mailer(servidor->Port(), c.host);
        try {
            mailer->Enviar();
            ADD_FAILURE() << "sent";
        } catch (const net::ESmtpError& e) {
            EXPECT_EQ(e.Stage(), net::SmtpStage::Connect) << e.Message();
        }
    }
    EXPECT_EQ(servidor->MessageCount(), 0);
}

TEST_F(EnviarMailTest, ServerWithoutStartTlsAnswering530IsTranslated) {
    // With --no-starttls the server answers 530, which the mailer turns into the Exige530 text.
    const auto servidor = Servidor({"--no-starttls"});
    auto mailer = Mailer(servidor->Port());
    try {
        mailer->Enviar();
        ADD_FAILURE() << "sent";
    } catch (const ETovraException& e) {
        EXPECT_EQ(e.Message(), Exige530);
    }
    EXPECT_EQ(servidor->MessageCount(), 0);
}

// Each row runs its own server, whose answer to AUTH is fixed by --auth-reply. A null reply keeps
// the server's real check while the mailer sends a wrong password. For the same 535 code, the host
// name picks a provider's advice or the generic text.
TEST_F(EnviarMailTest, RefusedAuthenticationsAreTranslated) {
    struct Case {
        const char* reply;  // the server's answer to AUTH; null: its real check of a wrong password
        const char* host;
        bool userError;  // ETovraException rather than a plain Exception
        std::string message;
    };
    const Case cases[] = {
        {"535 5.7.8 Username and Password not accepted. Learn more at https://support.google.com/mail/?p=BadCredentials x1 - gsmtp",
         "smtp.gmail.localhost", true, GmailAdvice + "https://support.google.com/mail/?p=BadCredentials"},
        {"535 5.7.8 Username and Password not accepted.", "smtp.gmail.localhost", true, GmailSemLink},
        {"535 5.7.139 Authentication unsuccessful, basic authentication is disabled.", "smtp-mail.outlook.localhost",
         true, OutlookAdvice},
        {"535 5.7.3 Authentication unsuccessful", "smtp-mail.outlook.localhost", true, Invalido535},
        {nullptr, "localhost", true, Invalido535},
        {"534 5.7.9 Application-specific password required", "localhost", true, Mecanismo534},
        {"550 5.1.1 User unknown", "localhost", true, UsuarioDesconhecido550},
        {"550 5.7.1 Relaying denied", "localhost", false, Relay550},
        {"454 4.7.0 Temporary authentication failure", "localhost", false,
         "Erro SMTP 454: 4.7.0 Temporary authentication failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + (c.reply != nullptr ? c.reply : "wrong password"));
        const auto servidor = c.reply != nullptr ? Servidor({"--auth-reply", c.reply}) : Servidor();
        auto mailer = Mailer(servidor->Port(), c.host);
        if (c.reply == nullptr) mailer->SetSenha("errada");
        try {
            mailer->Enviar();
            ADD_FAILURE() << "sent";
        } catch (const ETovraException& e) {
            EXPECT_TRUE(c.userError);
            EXPECT_EQ(e.Message(), c.message);
        } catch (const net::ESmtpError& e) {
            // Every refusal in the table must come out translated; a raw ESmtpError fails the row.
            ADD_FAILURE() << "untranslated: " << e.Message();
        } catch (const Exception& e) {
            EXPECT_FALSE(c.userError);
            EXPECT_EQ(e.Message(), c.message);
        }
        // No refused authentication lets a message through.
        EXPECT_EQ(servidor->MessageCount(), 0);
    }
}

// --- the connection test ------------------------------------------------------------------------

TEST_F(EnviarMailTest, TestarConexaoReportsInItsBoxes) {
    // A successful test shows only the info box, then closes its connection without sending a
    // message.
    const auto servidor = Servidor();
    {
        const CaixasGravadas caixas;
        auto mailer = Mailer(servidor->Port());
        mailer->TestarConexao();
        EXPECT_EQ(caixas.infos, std::vector<std::string>{"Conexão Ok."});
        EXPECT_TRUE(caixas.abortos.empty());
    }
    EXPECT_TRUE(testing_support::WaitUntil([&] { return servidor->Count("closed") == 1; }));
    EXPECT_EQ(servidor->MessageCount(), 0);

    struct Case {
        const char* what;
        std::function<void(TEnviarMail&)> preparar;
        std::string caixa;
    };
    // Blank host or user, empty password, or no listener: each shows one Abort box and raises
    // EAbort. These texts end differently from Enviar's "não foi informado(a)." message.
    const Case cases[] = {
        {"blank host", [](TEnviarMail& m) { m.SetHost("   "); }, "Host não foi informado."},
        {"blank user", [](TEnviarMail& m) { m.SetUsuario(" "); }, "Usuário não foi informado."},
        {"no password", [](TEnviarMail& m) { m.SetSenha(""); }, "Senha não foi informada."},
        {"nothing listens", [](TEnviarMail& m) { m.SetPorta(FreePort()); }, "Não foi possível estabelecer a conexão."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CaixasGravadas caixas;
        auto mailer = Mailer(servidor->Port());
        c.preparar(*mailer);
        EXPECT_THROW(mailer->TestarConexao(), EAbort);
        EXPECT_EQ(caixas.abortos, std::vector<std::string>{c.caixa});
        EXPECT_TRUE(caixas.infos.empty());
    }
    // Only the first, successful test connected. The blank settings stop before connecting, and
    // the last case's port has no server.
    EXPECT_EQ(servidor->Count("open"), 1);
}

// A refused authentication shows no box. Instead, the translated ETovraException reaches the
// caller.
TEST_F(EnviarMailTest, TestarConexaoRaisesATranslatedRefusal) {
    const auto servidor = Servidor();
    const CaixasGravadas caixas;
    auto mailer = Mailer(servidor->Port());
    mailer->SetSenha("errada");
    try {
        mailer->TestarConexao();
        ADD_FAILURE() << "passed";
    } catch (const ETovraException& e) {
        EXPECT_EQ(e.Message(), Invalido535);
    }
    EXPECT_TRUE(caixas.infos.empty());
    EXPECT_TRUE(caixas.abortos.empty());
}

}  // namespace
