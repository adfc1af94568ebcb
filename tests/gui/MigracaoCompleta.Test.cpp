// The whole migration through the real window (offscreen) on the demo machine (tools/demo-machine:
// Firebird 3.0 as the machine's service, the retail databases): backup, the removal of Firebird
// 3.0 by its uninstaller, the Firebird 5.0.3 installer downloaded from a real HTTPS server of
// 127.0.0.1 and run, the restore with its row check, the compatibility trigger, the conclusion. Then a second run of the
// program with the backup step off restores again from the settings file.
//
// Like the other window tests, it writes RirorizaRazuvaza.log and .ini beside the test program
// and holds the CTest lock "RirorizaRazuvaza.files".
#include "gui/fixtures/WindowTest.h"
#include "migrator/services/Tovra.Gbak.Contagem.h"
#include "migrator/services/TovraRirorizaRazuvaza.Verificacao.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Registry.h"
#include "support/DemoMachine.h"
#include "support/Firebird.h"
#include "support/ReleaseArea.h"

#include <QTest>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const std::string Sistemas = "C:\\Tovra Sistemas\\";
const std::vector<std::string> Bancos = {"TOVRA.FDB", "TovraAuxiliar.FDB"};

bool Contem(const std::string& ATexto, const std::string& AParte) { return ATexto.find(AParte) != std::string::npos; }

// The demo machine and the release area of the Firebird 5.0.3 installer.
class MigracaoCompleta : public guitest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        FMaquina.emplace();
        FReleases.emplace();
    }
    void TearDown() override {
        form.reset();
        FMaquina.reset();  // with the new server, which its installer left running
        FReleases.reset();
        WindowTest::TearDown();
    }

    fs::path DriveC(const std::string& ARelativo) const { return FMaquina->DriveC(ARelativo); }

    // No box was shown, the step ended well, and "Próximo >>" goes on.
    void EtapaConcluida(const TEtapaEnum* AEtapa, const char* APainel) {
        SCOPED_TRACE(AEtapa->Descricao());
        ASSERT_EQ(Acesso().EtapaAtual(), AEtapa);
        ASSERT_TRUE(vcl::AnsweredBoxes().empty()) << vcl::AnsweredBoxes().front().Mensagem;
        EXPECT_FALSE(Acesso().HasError()) << Linhas(APainel).back();
        ASSERT_TRUE(Habilitado("btnProximo"));
    }

    // Each database at its own path: ODS 13 on the new server, its rows equal to its backup's
    // counts; the old file kept beside it under a stamped name.
    void BancosMigrados() {
        for (const std::string& banco : Bancos) {
            SCOPED_TRACE(banco);
            fb::Connection conexao;
            conexao.OpenDatabase("localhost", "3050", Sistemas + banco, "SYSDBA", kFirebirdPassword);
            EXPECT_EQ(conexao.SelectColumn("select mon$ods_major from mon$database"), std::vector<std::string>{"13"});
            // the compatibility trigger, on every database but the auxiliary one
            EXPECT_EQ(conexao.SelectColumn("select count(*) from rdb$triggers where rdb$trigger_name = 'TOVRA_FIREBIRD_5'"),
                      std::vector<std::string>{banco == "TovraAuxiliar.FDB" ? "0" : "1"});
            conexao.Close();
            const std::string base = banco.substr(0, banco.find('.'));
            std::optional<std::string> fbk;
            bool guardado = false;
            for (const auto& entrada : fs::directory_iterator(DriveC("Tovra Sistemas"))) {
                const std::string nome = entrada.path().filename().string();
                if (std::regex_match(nome, std::regex(base + R"(_\d{8}_\d{6}\.fbk)"))) fbk = Sistemas + nome;
                guardado = guardado || std::regex_match(nome, std::regex(base + R"(\.\d{8}_\d{6}\.(FDB|fdb))"));
            }
            ASSERT_TRUE(fbk.has_value());
            EXPECT_TRUE(guardado) << "the old file is kept under its stamped name";
            const std::optional<TContagemRegistros> contagem = CarregarContagem(*fbk);
            ASSERT_TRUE(contagem.has_value());
            const TResultadoVerificacao resultado = VerificarRegistros({"localhost", "3050", Sistemas + banco}, *contagem);
            EXPECT_GT(resultado.Registros, 0);
        }
    }

    std::optional<DemoMachine> FMaquina;
    std::optional<ReleaseArea> FReleases;
};

TEST_F(MigracaoCompleta, EveryPageOnTheDemoMachineThenASecondRunFromTheSettingsFile) {
    ASSERT_NO_FATAL_FAILURE(AbrirJanela());
    Clicar("btnProximo");
    Clicar("btnBackup");
    EtapaConcluida(TEtapaEnum::Backup, "memLogBackup");
    Clicar("btnProximo");
    EtapaConcluida(TEtapaEnum::DesinstalarFirebird3, "memLogDesinstalarFirebird");
    Clicar("btnProximo");
    EtapaConcluida(TEtapaEnum::InstalarFirebird5, "memLogInstalarFirebird5");
    Clicar("btnProximo");
    EtapaConcluida(TEtapaEnum::Restore, "memLogRestore");
    Clicar("btnProximo");
    ASSERT_EQ(Acesso().EtapaAtual(), TEtapaEnum::Conclusao);
    EXPECT_FALSE(Habilitado("btnProximo"));

    // No Firebird 3.0 is left on the machine: its folder, its registration and its service.
    EXPECT_FALSE(fs::exists(DriveC("Program Files/Firebird/Firebird_3_0")));
    EXPECT_EQ(TMigratorService::GetVersaoFirebird(), 5);
    win::TRegistry registro(win::KEY_READ);
    EXPECT_FALSE(registro.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\FBDBServer_3_is1"));
    EXPECT_TRUE(fs::exists(DriveC("Install_Tovra") / ReleaseArea::kInstaller));
    ASSERT_NO_FATAL_FAILURE(BancosMigrados());

    // The settings file records this run's backups; the log holds every step.
    const std::string ini = Ler(ArquivoIni());
    EXPECT_TRUE(std::regex_search(ini, std::regex(R"(BackupFile_Tovra=C:\\Tovra Sistemas\\TOVRA_\d{8}_\d{6}\.fbk)"))) << ini;
    EXPECT_TRUE(Contem(ini, "BackupFile_TovraAuxiliar=")) << ini;
    const std::string log = Ler(ArquivoLog());
    // the panes of the removal and the installation reach the log as one entry each, the restore's line by line
    for (const char* linha : {"Desinstalação do Firebird concluída!", "Firebird 5.0.3 instalado com sucesso!",
                              " - INFO: Restore concluído: C:\\Tovra Sistemas\\TovraAuxiliar.fdb",
                              " - INFO: Tovra Script de trigger executado com sucesso."})
        EXPECT_TRUE(Contem(log, linha)) << linha;
    EXPECT_EQ(std::regex_search(log, std::regex("Verificação: \\d+ tabelas e \\d+ registros iguais aos do backup")), true);
    EXPECT_FALSE(Contem(log, " - ERRO: "));

    // A second run with the backup step off restores the recorded backups again.
    form.reset();
    ASSERT_NO_FATAL_FAILURE(AbrirJanela());
    Clicar("imgConfig");
    for (const char* etapa : {"chkBackup", "chkDesinstalarFB3", "chkInstalarFB5"}) Clicar(etapa);
    Clicar("btnProximo");
    Clicar("btnProximo");
    EtapaConcluida(TEtapaEnum::Restore, "memLogRestore");
    EXPECT_TRUE(Contem(Ler(ArquivoLog()), "AVISO: Etapa de backup foi pulada. Carregando arquivos .fbk salvos do INI..."));
    ASSERT_NO_FATAL_FAILURE(BancosMigrados());
}

}  // namespace
