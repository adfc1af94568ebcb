// The mailer's boxes in a program with windows are TDialog's: its address check and its
// connection test, answered through the modal-answer queue.

#include "framework/Padrao.Dialog.h"
#include "framework/errors/EnviarMail.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"
#include "support/SmtpServer.h"

#include <gtest/gtest.h>

namespace {

using testing_support::ScratchDir;
using testing_support::SmtpServer;
using testing_support::TestCertificates;

// The answer queue is cleared before and after each test, so an answer left unused by one test is
// never taken by a box in the next.
class EnviarMailDialogos : public ::testing::Test {
protected:
    void SetUp() override { vcl::ClearNextAnswers(); }
    void TearDown() override { vcl::ClearNextAnswers(); }

    // Each answered box becomes a (title, message) pair, so a test checks the boxes shown, in
    // order, with one comparison.
    static std::vector<std::pair<std::string, std::string>> Caixas() {
        std::vector<std::pair<std::string, std::string>> caixas;
        for (const vcl::TAnsweredBox& box : vcl::AnsweredBoxes()) caixas.emplace_back(box.Titulo, box.Mensagem);
        return caixas;
    }
};

TEST_F(EnviarMailDialogos, InvalidAddressShowsTheAbortBox) {
    TEnviarMail mailer;
    // The box consumes this one queued answer; the setter then throws EAbort and leaves the
    // recipient empty.
    TDialog::SetNextAnswer(vcl::mrOk);
    EXPECT_THROW(mailer.SetDestinatarioMail("suporte@tovra"), EAbort);
    EXPECT_EQ(Caixas(), (std::vector<std::pair<std::string, std::string>>{{"Atenção", "E-mail inválido.\r\nsuporte@tovra"}}));
    EXPECT_EQ(mailer.DestinatarioMail(), "");
}

TEST_F(EnviarMailDialogos, TestarConexaoShowsItsBoxes) {
    const ScratchDir dir("rr-smtp-ca");
    const TestCertificates certificados = TestCertificates::Make(dir.Path());
    // The client is pointed at the test CA, so it accepts the local server's certificate while
    // this variable is set.
    const testing_support::ScopedEnv caFile("RR_CA_FILE", certificados.caFile);
    // This server requires the user "relay" and the password "senha".
    const SmtpServer servidor(certificados, {"--user", "relay", "--password", "senha"});
    TEnviarMail mailer;
    mailer.SetHost("127.0.0.1");
    mailer.SetPorta(servidor.Port());
    mailer.SetUsuario("relay");

    // With no password set, the test shows "Senha não foi informada." and throws EAbort. Each box
    // consumes one queued answer, so one is queued before each call.
    TDialog::SetNextAnswer(vcl::mrOk);
    EXPECT_THROW(mailer.TestarConexao(), EAbort);
    mailer.SetSenha("senha");
    TDialog::SetNextAnswer(vcl::mrOk);
    mailer.TestarConexao();
    // Order matters: the warning from the first call comes before the success box from the second.
    EXPECT_EQ(Caixas(), (std::vector<std::pair<std::string, std::string>>{{"Atenção", "Senha não foi informada."},
                                                                           {"Informação", "Conexão Ok."}}));
}

}  // namespace
