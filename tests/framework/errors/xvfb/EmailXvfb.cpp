// The global error manager's e-mail to support, on a real X server (so the hook's screenshots
// exist), through a real SMTP server (tests/support/SmtpServer.h) reached by the relay settings'
// environment variables, with "Internet available" answered by a local web server.
#include "framework/Padrao.Utils.h"
#include "framework/errors/Padrao.Exception.h"
#include "framework/errors/uErroGerenciar.h"
#include "platform/qt/Qt.ModalResult.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Paths.h"
#include "support/LocalNetwork.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"
#include "support/SmtpServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <regex>
#include <string>

namespace {

using testing_support::ScopedEnv;
using testing_support::SmtpServer;
using testing_support::TestCertificates;
using testing_support::WaitUntil;

// Its fourth and fifth fields make up the display name of the e-mail's sender in the first test.
const TErroInfoSistema kInfo{7, "Maria", "1.2.3", 12, "Loja Centro", "Curitiba", "PR"};
// These credentials are the ones the test SMTP server is started with, and the ones the relay
// settings hand to the sender.
const char* const kUsuario = "AKIATESTRELAY0000001";
const char* const kSenha = "s3cr3t/+senha";

std::string Log() { return GetDiretorioAplicacao() + "Tovra.log"; }
std::string LerLog() { return win::FileExists(Log()) ? win::ReadAllBytes(Log()) : ""; }

// The hook's screenshots beside the program, with their permission bits.
std::map<std::string, mode_t> Imagens() {
    // The error_code overload turns a missing Imagens folder into an empty loop instead of a
    // throw.
    std::map<std::string, mode_t> imagens;
    std::error_code semPasta;
    for (const auto& entrada :
         std::filesystem::directory_iterator(win::ToHostPath(GetDiretorioAplicacao() + "Imagens"), semPasta)) {
        struct stat estado {};
        // lstat reports a link's own bits without following it, and the 07777 mask keeps only the
        // permission bits.
        if (::lstat(entrada.path().c_str(), &estado) == 0) imagens[entrada.path().filename().string()] = estado.st_mode & 07777;
    }
    return imagens;
}

class EmailXvfb : public testing::Test {
protected:
    // FCa points RR_CA_FILE at the test certificate authority. FServidor is built in place and
    // requires the login.
    EmailXvfb()
        : FCertificados(TestCertificates::Make(FPasta.Path())),
          FCa("RR_CA_FILE", FCertificados.caFile),
          FServidor(std::in_place, FCertificados, std::vector<std::string>{"--user", kUsuario, "--password", kSenha}) {}
    void SetUp() override { Apagar(); }
    void TearDown() override {
        Apagar();
        vcl::ClearNextAnswers();
        // The test waits for any sender still running before deleting the screenshots, so no send
        // in flight outlives the test.
        ASSERT_TRUE(WaitUntil([] { return !TErroGerenciar::EnviandoMail(); }));
        win::DeleteTree(GetDiretorioAplicacao() + "Imagens");  // the hook's screenshots
    }
    static void Apagar() {
        for (const std::string& arquivo : {Log(), GetDiretorioAplicacao() + "Eh.Programador"})
            if (win::FileExists(arquivo)) win::DeleteFile(arquivo);
    }
    // The relay settings pointing at AServidor.
    void Relay(const SmtpServer& AServidor) {
        // Clearing first destroys the earlier ScopedEnv entries, so the previous values are
        // restored before the new ones are set.
        FRelay.clear();
        FRelay.emplace_back("RR_ERROR_MAIL_HOST", "127.0.0.1");
        FRelay.emplace_back("RR_ERROR_MAIL_PORT", std::to_string(AServidor.Port()));
        FRelay.emplace_back("RR_ERROR_MAIL_USER", kUsuario);
        FRelay.emplace_back("RR_ERROR_MAIL_PASSWORD", kSenha);
    }
    // emplace destroys any earlier setting first. Without Internet, the check is pointed at a
    // local port that does not accept connections.
    void Internet(bool AExiste) { FInternet.emplace("RR_INTERNET_CHECK_URLS", AExiste ? FWeb.Url() : FFechada.Url()); }

    testing_support::ScratchDir FPasta{"rr-erro-email"};
    TestCertificates FCertificados;
    ScopedEnv FCa;
    std::optional<SmtpServer> FServidor;
    std::list<ScopedEnv> FRelay;
    testing_support::LocalHttpServer FWeb;
    testing_support::LocalPort FFechada{false};
    std::optional<ScopedEnv> FInternet;
};

// Raises AMensagem here (a new place for each caller), catches it and reports it, answering the
// next box with AResposta.
[[gnu::noinline]] void Relatar(const std::string& AMensagem, vcl::TModalResult AResposta, int ALinha) {
    try {
        // The caller's line number makes each message distinct; for example, ALinha 40 gives
        // "Falha (40)".
        throw Exception(AMensagem + " (" + std::to_string(ALinha) + ")");
    } catch (const Exception& e) {
        vcl::SetNextAnswer(AResposta);
        TErroGerenciar::Execute(e, kInfo);
    }
}

TEST_F(EmailXvfb, ANewErrorOffersTheEmailAndYesSendsTheReportWithItsScreenshot) {
    Relay(*FServidor);
    Internet(true);
    Relatar("Falha para o suporte", vcl::mrYes, __LINE__);
    EXPECT_EQ(vcl::AnsweredBoxes().back().Mensagem,
              "Falha para o suporte (" + std::to_string(__LINE__ - 2) + ")\r\n\r\nDeseja enviar um e-mail ao suporte?");
    // Sending runs in the background, so the test waits for the message to arrive.
    ASSERT_TRUE(WaitUntil([&] { return FServidor->MessageCount() == 1; }));
    const auto mensagem = FServidor->Message(1);
    EXPECT_EQ(mensagem->Header("Subject"), "Erro Sistema");
    EXPECT_EQ(mensagem->Header("From"), "12-Loja Centro <geral@tovra.invalid>");
    EXPECT_EQ(mensagem->rcpt, std::vector<std::string>{"suporte@tovra.invalid"});
    // The two parts are the HTML report and the attached JPEG screenshot.
    ASSERT_EQ(mensagem->parts.size(), 2u);
    EXPECT_NE(mensagem->parts[0].bytes.find("<tr><td>Mensagem:</td><td>Falha para o suporte ("), std::string::npos);
    EXPECT_NE(mensagem->parts[0].bytes.find("<tr><td valign=\"top\">Trace:</td><td>"), std::string::npos);
    EXPECT_TRUE(std::regex_match(mensagem->parts[1].fileName, std::regex("[0-9]{14}\\.jpg"))) << mensagem->parts[1].fileName;
    EXPECT_TRUE(mensagem->parts[1].bytes.starts_with("\xFF\xD8")) << "a JPEG file";
    // The log's Imagem line names the same file that was attached.
    EXPECT_NE(LerLog().find("Imagem..: " + mensagem->parts[1].fileName), std::string::npos);
}

TEST_F(EmailXvfb, NoQuestionForTheDeveloperNorWithoutInternetNorForARepetition) {
    Relay(*FServidor);
    Internet(true);
    // When this marker file exists, no e-mail question is added; the box text then ends with the
    // message's closing parenthesis.
    win::WriteAllBytes(GetDiretorioAplicacao() + "Eh.Programador", "");
    Relatar("Falha do programador", vcl::mrOk, __LINE__);
    EXPECT_TRUE(vcl::AnsweredBoxes().back().Mensagem.ends_with(")")) << vcl::AnsweredBoxes().back().Mensagem;
    // Apagar removes both the marker and the log before the next case.
    Apagar();
    Internet(false);
    Relatar("Falha sem Internet", vcl::mrOk, __LINE__);
    EXPECT_TRUE(vcl::AnsweredBoxes().back().Mensagem.ends_with(")")) << vcl::AnsweredBoxes().back().Mensagem;
    EXPECT_NE(LerLog().find("Falha sem Internet"), std::string::npos);  // logged all the same
    EXPECT_EQ(FServidor->MessageCount(), 0);
}

TEST_F(EmailXvfb, AForcedReportIsLoggedAndSentWithoutAQuestionWithTheScreenshotOfTheLastError) {
    Relay(*FServidor);
    Internet(true);
    // A raise that is caught and swallowed still passes the hook, which captures the screenshot
    // that the forced report then attaches.
    try {
        throw EOSError("Falha vista pelo gancho", 5);
    } catch (const EOSError&) {
    }
    const std::size_t caixas = vcl::AnsweredBoxes().size();
    TErroGerenciar::ExecuteErroForcado("Relato forçado", kInfo);
    // A forced report shows no box, so the count of answered boxes stays the same.
    EXPECT_EQ(vcl::AnsweredBoxes().size(), caixas);
    EXPECT_NE(LerLog().find("Mensagem: Relato forçado\r\n"), std::string::npos);
    ASSERT_TRUE(WaitUntil([&] { return FServidor->MessageCount() == 1; }));
    EXPECT_NE(FServidor->Message(1)->parts[0].bytes.find("<td>Relato for"), std::string::npos);
    EXPECT_EQ(FServidor->Message(1)->parts.size(), 2u);
    // Nothing captured since that report: there is no screenshot to attach.
    try {
        // No raise has happened since the last forced report, so there is no screenshot, and the
        // attachment step raises.
        TErroGerenciar::ExecuteErroForcado("Relato sem imagem", kInfo);
        ADD_FAILURE() << "no error";
    } catch (const ETovraException& e) {
        EXPECT_EQ(std::string(e.what()), "Arquivo não pôde ser anexado ao e-mail, porque não existe.\r\n ()");
    }
}

TEST_F(EmailXvfb, EnviandoMailWhileTheSenderWaitsAndCancelarEndsIt) {
    EXPECT_FALSE(TErroGerenciar::EnviandoMail());
    // Cancelar with no sender running is expected to return without raising.
    TErroGerenciar::Cancelar();  // nothing to cancel
    const SmtpServer silencioso(FCertificados, {"--silent"});
    Relay(silencioso);
    Internet(true);
    // Answering Yes starts a sender against the silent server. It stays connected, so EnviandoMail
    // stays true until Cancelar.
    Relatar("Falha com servidor mudo", vcl::mrYes, __LINE__);
    ASSERT_TRUE(WaitUntil([&] { return silencioso.Count("open") == 1; }));
    EXPECT_TRUE(TErroGerenciar::EnviandoMail());
    TErroGerenciar::Cancelar();
    EXPECT_TRUE(WaitUntil([] { return !TErroGerenciar::EnviandoMail(); }));
}

// The hook's screenshot is its owner's only, and goes once its report is done with it: sent,
// declined, or sent by a forced report.
TEST_F(EmailXvfb, TheScreenshotIsPrivateAndGoesOnceItsReportIsDone) {
    Relay(*FServidor);
    Internet(true);
    // responder makes a reporter that answers the next box with the given result.
    const auto responder = [](vcl::TModalResult AResposta) {
        return [AResposta](const Exception& AErro) {
            vcl::SetNextAnswer(AResposta);
            TErroGerenciar::Execute(AErro, kInfo);
        };
    };
    struct TCaso {
        const char* Nome;
        std::function<void()> Levantar;  // each from a place of its own
        std::function<void(const Exception&)> Relatar;
        // The count is cumulative: Yes sends one message, No adds none, and the forced report adds
        // one more.
        int Enviadas;  // messages so far
    };
    const TCaso casos[] = {
        {"enviada", [] { throw Exception("Falha enviada"); }, responder(vcl::mrYes), 1},
        {"recusada", [] { throw Exception("Falha recusada"); }, responder(vcl::mrNo), 1},
        {"forçada", [] { throw Exception("Falha antes do relato forçado"); },
         [](const Exception&) { TErroGerenciar::ExecuteErroForcado("Relato forçado", kInfo); }, 2},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        try {
            caso.Levantar();
        } catch (const Exception& e) {
            // Inside the catch, the hook has already captured exactly one screenshot, readable
            // only by its owner, before the report is made.
            const std::map<std::string, mode_t> imagens = Imagens();
            ASSERT_EQ(imagens.size(), 1u);
            EXPECT_EQ(imagens.begin()->second, 0600u) << imagens.begin()->first;
            caso.Relatar(e);
        }
        // The screenshot is deleted only once sending has finished, so the test waits for that
        // first.
        ASSERT_TRUE(WaitUntil([] { return !TErroGerenciar::EnviandoMail(); }));
        EXPECT_EQ(FServidor->MessageCount(), caso.Enviadas);
        EXPECT_TRUE(Imagens().empty());
    }
}

// The program's own relay settings point nowhere real: the report is logged and its sending
// fails quietly.
TEST_F(EmailXvfb, TheDefaultRelayFailsQuietlyInTheBackground) {
    // Relay is not called, so the RR_ERROR_MAIL_* settings stay unset and the program's own relay
    // is used.
    Internet(true);
    Relatar("Falha com o relay de fábrica", vcl::mrYes, __LINE__);
    EXPECT_NE(LerLog().find("Falha com o relay de fábrica"), std::string::npos);
    EXPECT_TRUE(WaitUntil([] { return !TErroGerenciar::EnviandoMail(); }));
}

// Without a display the screenshot fails: answering Yes raises the attachment's error, and the
// report stays pending (the next error is neither captured nor logged).
TEST_F(EmailXvfb, AMissingScreenshotRaisesFromExecuteAndLeavesTheReportPending) {
    Relay(*FServidor);
    Internet(true);
    {
        // A null value unsets DISPLAY for this block only, and it is restored when the block ends.
        const ScopedEnv semTela("DISPLAY", nullptr);
        EXPECT_THROW(Relatar("Falha sem tela", vcl::mrYes, __LINE__), ETovraException);
    }
    Apagar();
    // With the failed report still pending, this error produces no log entry and no message.
    Relatar("Falha seguinte", vcl::mrOk, __LINE__);
    EXPECT_EQ(LerLog(), "");
    EXPECT_EQ(FServidor->MessageCount(), 0);
}

}  // namespace
