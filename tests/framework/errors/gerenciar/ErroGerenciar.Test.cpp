// The global error manager as this test program's start-up installed it: every raise of the
// program passes its hook. No display here, so each screenshot fails and only its name is kept.
#include "framework/errors/uErroGerenciar.h"

#include "framework/Padrao.Utils.h"
#include "framework/errors/Padrao.Exception.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/qt/Qt.ModalResult.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Files.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

namespace {

// The one system record every report in this file is made with; the tests here only check the
// message, trace, image and box fields that the report adds to it.
const TErroInfoSistema kInfo{7, "Maria", "1.2.3", 12, "Loja", "Curitiba", "PR"};

// The log sits in the program's own folder. LerLog gives an empty string when the file is absent,
// so comparing with "" means that nothing was logged.
std::string Log() { return GetDiretorioAplicacao() + "Tovra.log"; }
std::string LerLog() { return win::FileExists(Log()) ? win::ReadAllBytes(Log()) : ""; }

// Raises AErro from its own place, catches it and hands it to Execute, answering the box.
template <class TErro>
[[gnu::noinline]] void RelatarErro(const TErro& AErro) {
    // Throwing here puts RelatarErro on the stack that the hook records. Because it is noinline,
    // it stays a frame of its own, which the trace regex in the first test looks for. Catching by
    // std::exception& keeps the thrown TErro's dynamic type for Execute.
    try {
        throw AErro;
    } catch (const std::exception& e) {
        // Execute shows a box, so an answer is queued before it is called; without one the box
        // would have nothing to answer it.
        vcl::SetNextAnswer(vcl::mrOk);
        TErroGerenciar::Execute(e, kInfo);
    }
}

class ErroGerenciar : public testing::Test {
protected:
    // Deleting the log on both sides means each test starts with no log and leaves none behind for
    // the next.
    void SetUp() override {
        if (win::FileExists(Log())) win::DeleteFile(Log());
    }
    void TearDown() override {
        if (win::FileExists(Log())) win::DeleteFile(Log());
        // Answers that a test queued and never used are dropped here, so they cannot answer a
        // later test's box.
        vcl::ClearNextAnswers();
    }
};

// This is noinline so its name stays in the recorded trace; the check for "FalharAqui" depends on
// it.
[[gnu::noinline]] void FalharAqui() { RelatarErro(Exception("Falha nova")); }

TEST_F(ErroGerenciar, ANewErrorIsLoggedWithItsTraceAndTheNameOfItsScreenshot) {
    FalharAqui();
    const std::string log = LerLog();
    EXPECT_NE(log.find("\r\nMensagem: Falha nova\r\n"), std::string::npos) << log;
    // The screenshot is named by fourteen digits plus .jpg. Only its name is checked, because the
    // capture itself fails without a display.
    EXPECT_TRUE(std::regex_search(log, std::regex("\r\nImagem\\.\\.: [0-9]{14}\\.jpg\r\n"))) << log;
    // The trace line must name RelatarErro and then either a source location in this file or a raw
    // "+0x" offset, depending on whether symbols resolve.
    EXPECT_TRUE(std::regex_search(log, std::regex("\r\nTrace\\.\\.\\.: .*RelatarErro.*( at .*ErroGerenciar\\.Test\\.cpp:| \\+0x)"))) << log;
    EXPECT_NE(log.find("FalharAqui"), std::string::npos) << log;
    EXPECT_EQ(vcl::AnsweredBoxes().back().Mensagem, "Falha nova");
}

TEST_F(ErroGerenciar, TheSameErrorAtTheSamePlaceIsLoggedOnce) {
    // volatile stops the compiler from unrolling the loop into two separate call sites. Both
    // raises then come from one place, and the second counts as a repeat of the first.
    const volatile int vezes = 2;  // one place of the call
    for (int vez = 0; vez < vezes; ++vez) RelatarErro(EOSError("Falha repetida", 1));
    const std::string log = LerLog();
    EXPECT_NE(log.find("Falha repetida"), std::string::npos);
    // find equals rfind only when the text occurs exactly once, and the check above rules out zero
    // occurrences.
    EXPECT_EQ(log.find("Falha repetida"), log.rfind("Falha repetida")) << log;
}

// A raise of an ignored kind between the error and its report clears the report flag: the
// error is shown, not logged.
[[gnu::noinline]] void FalharEIgnorar(const std::function<void()>& ALevantarIgnorado, const std::string& AMensagem) {
    try {
        throw Exception(AMensagem);
    } catch (const Exception& e) {
        try {
            // The ignored kind is raised and then swallowed here. It is raised after the original
            // error was caught, but before Execute is called.
            ALevantarIgnorado();
        } catch (const std::exception&) {
        }
        vcl::SetNextAnswer(vcl::mrOk);
        TErroGerenciar::Execute(e, kInfo);
    }
}

TEST_F(ErroGerenciar, SilentAbortsMessagesForTheUserAndOneDatabaseErrorAreNeverReported) {
    struct TCaso {
        const char* Nome;
        std::function<void()> Levantar;
    };
    const TCaso casos[] = {
        {"EAbort", [] { throw EAbort(); }},
        {"ETovraException", [] { throw ETovraException("Assunto não foi informado(a)."); }},
        {"ERuntimeException", [] { throw ERuntimeException("Mensagem ao usuário"); }},
        {"EExternalException", [] { throw EExternalException("External exception SIGILL"); }},
        {"EFirebirdError unidirecional", [] { throw fb::EFirebirdError("Operação não permitida em conjunto unidirecional", 1); }},
    };
    // The log is not deleted between cases, so it has to stay empty through all five of them.
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        FalharEIgnorar(caso.Levantar, std::string("Falha antes de ") + caso.Nome);
        EXPECT_EQ(LerLog(), "");
    }
    // A database error of another kind is an error like any other.
    FalharEIgnorar([] { throw fb::EFirebirdError("connection lost", 1); }, "Falha com erro de banco");
    EXPECT_NE(LerLog().find("Mensagem: Falha com erro de banco"), std::string::npos);
}

TEST_F(ErroGerenciar, WellKnownErrorsGetTheirFriendlyMessage) {
    struct TCaso {
        std::string Mensagem, Texto, Titulo;
    };
    // The deadlock text serves both as the raised message and as the end of the friendly text. The
    // original message is appended after the explanation.
    const std::string deadlock = "lock conflict on no wait transaction DEADLOCK";
    const TCaso casos[] = {
        {"Campo X precisa ter um valor", "Campo X precisa ter um valor", ""},
        {"DATA INVÁLIDA: 31/02", "DATA INVÁLIDA: 31/02", ""},
        {"Unable to write to file", "O sistema deve ser executado com privilégio de administrador, no Windows.\r\n\r\nUnable to write to file",
         "Execute como administrador"},
        {"Unable to complete network request", "O sistema foi desconectado do banco de dados.", ""},
        {deadlock,
         "Outro usuário alterou/editou o(s) mesmo(s) registro(s) simultaneamente.\r\nExemplos:\r\n  * Vendendo os mesmos itens;\r\n"
         "  * Alterando/Editando os mesmos cadastros: produtos, clientes, etc.\r\n\r\nTENTE NOVAMENTE.\r\nSe o erro persistir entre "
         "em contato com o suporte.\r\n\r\n" + deadlock,
         ""},
        {"Produto 1 ficaria com estoque disponível negativo em 2", "Produto 1 ficaria com estoque disponível negativo em 2",
         "Estoque negativo"},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Mensagem);
        RelatarErro(Exception(caso.Mensagem));
        const vcl::TAnsweredBox& caixa = vcl::AnsweredBoxes().back();
        // Only a prefix of the box's text is compared, because the box may add more after it. For
        // example, "Unable to write to file" becomes the administrator notice, a blank line, and
        // then the original message.
        EXPECT_EQ(caixa.Mensagem.substr(0, caso.Texto.size()), caso.Texto);
        // An empty Titulo means the case does not check the box's title.
        if (!caso.Titulo.empty()) {
            EXPECT_EQ(caixa.Titulo, caso.Titulo);
        }
    }
}

}  // namespace
