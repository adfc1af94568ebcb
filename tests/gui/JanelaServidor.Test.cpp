// The wizard window's removal of Firebird 3.0 and installation of Firebird 5.0, driven offscreen
// after a real backup: the removal with nothing to remove, and an installation whose download
// cannot connect (tests/gui/fixtures/JanelaComBancos.h).
#include "gui/fixtures/JanelaComBancos.h"
#include "platform/qt/Qt.ModalResult.h"
#include "support/Firebird.h"
#include "support/ScopedEnv.h"

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace guitest;
using namespace testing_support;

// The removal with Firebird 5.0 as the default instance: nothing to remove, the step ends well and
// the restore follows.
TEST_F(JanelaComBancos, TheRemovalWithoutFirebird3EndsWellAndTheRestoreFollows) {
    CriarSistema();
    ASSERT_NO_FATAL_FAILURE(AbrirJanela());
    Clicar("imgConfig");
    Clicar("chkInstalarFB5");
    Clicar("btnProximo");
    Clicar("btnProximo");
    Clicar("btnBackup");
    InstanciaPadrao("Firebird_5_0");
    Clicar("btnProximo");

    ASSERT_EQ(Acesso().EtapaAtual(), TEtapaEnum::DesinstalarFirebird3);
    EXPECT_TRUE(vcl::AnsweredBoxes().empty());
    EXPECT_EQ(Linhas("memLogDesinstalarFirebird"), std::vector<std::string>{"Versão 3.0 não está instalada"});
    EXPECT_FALSE(Acesso().HasError());
    EXPECT_FALSE(W("pnlAguardeDesinstalandoFB3")->isVisible());
    EXPECT_TRUE(Habilitado("btnProximo"));
    EXPECT_EQ(QApplication::focusWidget(), W("btnProximo"));
    EXPECT_TRUE(Contem(Ler(ArquivoLog()), " - INFO: Versão 3.0 não está instalada\r\n"));

    Clicar("btnProximo");
    ASSERT_EQ(Acesso().EtapaAtual(), TEtapaEnum::Restore);
    EXPECT_FALSE(Acesso().HasError());
    EXPECT_EQ(Linhas("memLogRestore").back(), "Tovra Script de trigger executado com sucesso.");
}

// An installation whose download cannot connect: the reason in the pane, the log and the box;
// no going on, and closing asks nothing.
TEST_F(JanelaComBancos, AnInstallationThatCannotDownloadShowsWhy) {
    CriarSistema();
    const ScopedEnv releases("RR_RELEASE_HOST", "https://127.0.0.1:" + std::to_string(FreeLocalPort()));
    ASSERT_NO_FATAL_FAILURE(AbrirJanela());
    Clicar("imgConfig");
    Clicar("chkDesinstalarFB3");
    Clicar("btnProximo");
    Clicar("btnProximo");
    Clicar("btnBackup");
    vcl::SetNextAnswer(vcl::mrOk);
    Clicar("btnProximo");

    ASSERT_EQ(Acesso().EtapaAtual(), TEtapaEnum::InstalarFirebird5);
    ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
    const std::string caixa = vcl::AnsweredBoxes()[0].Mensagem;
    const std::string prefixoCaixa = "Erro ao baixar ou instalar Firebird 5.0: \r\n\r\n";
    ASSERT_TRUE(caixa.starts_with(prefixoCaixa)) << caixa;
    const std::string motivo = caixa.substr(prefixoCaixa.size());
    EXPECT_FALSE(motivo.empty());
    const std::vector<std::string> pane = Linhas("memLogInstalarFirebird5");
    ASSERT_FALSE(pane.empty());
    const std::string linha = "Erro ao baixar ou instalar Firebird 5.0: " + motivo.substr(0, motivo.find('\r'));
    EXPECT_TRUE(std::any_of(pane.begin(), pane.end(), [&](const std::string& L) { return L.starts_with(linha); }));
    EXPECT_TRUE(Contem(Ler(ArquivoLog()), " - INFO: Erro ao baixar ou instalar Firebird 5.0: "));
    EXPECT_TRUE(Acesso().HasError());
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnSair"));
    EXPECT_FALSE(fs::exists(prefixo->OnDriveC("Install_Tovra/Firebird-5.0.3.1683-0-windows-x64.exe")));
    vcl::ClearNextAnswers();
    form->close();  // no question after a failure
    EXPECT_TRUE(vcl::AnsweredBoxes().empty());
    EXPECT_FALSE(form->isVisible());
}

}  // namespace
