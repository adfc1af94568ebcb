// The wizard window's compatibility trigger from its configuration page, on a database of the new
// server (Firebird 4.0 as Firebird 5.0, the machine's port 3050), driven offscreen: created and
// repeated, another version, a flagged notice, and a database held exclusively
// (tests/gui/fixtures/JanelaComBancos.h).
#include "gui/fixtures/JanelaComBancos.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/qt/Qt.ModalResult.h"
#include "platform/win/Win.Paths.h"
#include "support/Firebird.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace guitest;
using namespace testing_support;

// TOVRA.FDB on the new server, its definition on the machine's port 3050, Firebird 5.0 the
// default instance; the window on its configuration page.
class ExecutarTrigger : public JanelaComBancos {
protected:
    void SetUp() override {
        JanelaComBancos::SetUp();
        novo->CreateDatabase(PastaSistemas() / "TOVRA.FDB");
        GravarDefinicoes({{"Tovra", "TOVRA.FDB", "FB", 3050}});
        InstanciaPadrao("Firebird_5_0");
        ASSERT_NO_FATAL_FAILURE(AbrirJanela());
        Clicar("imgConfig");
    }

    static std::string Triggers() {
        fb::Connection conexao;
        conexao.OpenDatabase("localhost", "3050", Sistemas + "TOVRA.FDB", "SYSDBA", kFirebirdPassword);
        return conexao.SelectColumn("select count(*) from rdb$triggers where rdb$trigger_name = 'TOVRA_FIREBIRD_5'").front();
    }
    static bool AvisoAberto() {
        const QWidgetList janelas = QApplication::topLevelWidgets();
        return std::any_of(janelas.begin(), janelas.end(),
                           [](const QWidget* J) { return J->objectName() == "TMensagemTemporaria"; });
    }
};

// Twice: the same single trigger, and each time the box says so with no notice left.
TEST_F(ExecutarTrigger, CreatesTheTriggerAndMayBeRepeated) {
    for (int vez = 0; vez < 2; ++vez) {
        vcl::SetNextAnswer(vcl::mrOk);
        Clicar("btnExecutarTrigger");
    }
    ASSERT_EQ(vcl::AnsweredBoxes().size(), 2u);
    for (const auto& caixa : vcl::AnsweredBoxes()) EXPECT_EQ(caixa.Mensagem, "Trigger criada com sucesso");
    EXPECT_FALSE(AvisoAberto());
    EXPECT_FALSE(Acesso().HasError());
    EXPECT_EQ(Triggers(), "1");
}

// Firebird 3.0 installed: the failure's box, the error state, nothing created.
TEST_F(ExecutarTrigger, AnotherVersionFailsWithItsBox) {
    InstanciaPadrao("Firebird_3_0");
    vcl::SetNextAnswer(vcl::mrOk);
    Clicar("btnExecutarTrigger");
    ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
    EXPECT_EQ(vcl::AnsweredBoxes()[0].Mensagem, "Erro na execução da Trigger\r\n\r\nA versão atual do Firebird é incompatível."
                                                "\r\nEsta Trigger só pode ser criada na versão 5+ do Firebird");
    EXPECT_FALSE(AvisoAberto());
    EXPECT_TRUE(Acesso().HasError());
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_EQ(Triggers(), "0");
}

// A flagged report of the service check (the check cannot write its batch file) is shown once,
// in its own box, and ends the run before the version check.
TEST_F(ExecutarTrigger, AFlaggedNoticeIsShownOnceAndEndsTheRun) {
    const fs::path temp = win::ToHostPath(win::GetTempPath());
    fs::remove_all(temp);
    std::ofstream(temp) << "a file where the folder was";
    vcl::SetNextAnswer(vcl::mrOk);
    Clicar("btnExecutarTrigger");
    fs::remove(temp);
    ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
    EXPECT_TRUE(vcl::AnsweredBoxes()[0].Mensagem.starts_with("ERRO ao verificar serviço Firebird: "))
        << vcl::AnsweredBoxes()[0].Mensagem;
    EXPECT_FALSE(AvisoAberto());
    EXPECT_TRUE(Acesso().HasError());
    EXPECT_EQ(Triggers(), "0");
}

// The database held by another attachment in single-user mode: the box gives the server's reason
// and the database is as it was.
TEST_F(ExecutarTrigger, ADatabaseHeldExclusivelyFailsWithTheServersReason) {
    const std::string gfix = ShellQuote((Firebird4Sysroot() / "run").string()) + " gfix -user SYSDBA -password " +
                             kFirebirdPassword + " " + ShellQuote(novo->Address(PastaSistemas() / "TOVRA.FDB"));
    CheckShell(gfix + " -shut single -force 0");
    {
        fb::Connection outra;  // the one attachment that the mode allows
        outra.OpenDatabase("localhost", "3050", Sistemas + "TOVRA.FDB", "SYSDBA", kFirebirdPassword);
        vcl::SetNextAnswer(vcl::mrOk);
        Clicar("btnExecutarTrigger");
    }
    CheckShell(gfix + " -online");
    ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
    const std::string caixa = vcl::AnsweredBoxes()[0].Mensagem;
    EXPECT_TRUE(caixa.starts_with("Erro na execução da Trigger\r\n\r\nNenhuma conexão com o banco de dados encontrada.\r\n"
                                  "Falha ao testar conexão \"Tovra\": "))
        << caixa;
    EXPECT_NE(caixa.find("shutdown"), std::string::npos) << caixa;
    EXPECT_TRUE(Acesso().HasError());
    EXPECT_EQ(Triggers(), "0");
}

}  // namespace
