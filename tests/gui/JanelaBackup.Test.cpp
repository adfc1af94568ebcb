// The wizard window's backup step on a real Firebird 3.0 server with real gbak, driven offscreen:
// "Iniciar Backup", the checks before it, its failures, the settings file and the log file
// (tests/gui/fixtures/JanelaComBancos.h); and the demo machine's databases backed up.
#include "gui/fixtures/JanelaComBancos.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/qt/Qt.ModalResult.h"
#include "platform/qt/Qt.RichEdit.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/win/Win.Paths.h"
#include "support/DemoMachine.h"
#include "support/Firebird.h"
#include "support/TextosEsperados.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace guitest;
using namespace testing_support;

TEST_F(JanelaComBancos, BackUpTovraAndItsAuxiliaryDatabase) {
    CriarSistema();
    AbrirNaPaginaDeBackup();
    const TDateTime antes = Now();
    Clicar("btnBackup");

    // Files: two real backups, recorded in the settings file.
    const std::vector<std::string> fbk = ArquivosFbk();
    ASSERT_EQ(fbk.size(), 2u);
    const std::regex nomes(R"(C:\\Tovra Sistemas\\(TOVRA|TovraAuxiliar)_\d{8}_\d{6}\.fbk)");
    for (const std::string& arquivo : fbk) {
        EXPECT_TRUE(std::regex_match(arquivo, nomes)) << arquivo;
        EXPECT_GT(fs::file_size(win::ToHostPath(arquivo)), 1000u) << arquivo;
    }
    const std::string& tovra = fbk[0];  // "TOVRA_" sorts before "TovraAuxiliar_"
    const std::string& auxiliar = fbk[1];
    const std::string ini = SecaoBackups();
    const std::string chaves = "[Backups]\r\nBackupFile_Tovra=" + tovra + "\r\nBackupFile_TovraAuxiliar=" + auxiliar + "\r\n";
    EXPECT_TRUE(ini.starts_with(chaves)) << ini;
    EXPECT_TRUE(std::regex_match(ini.substr(std::min(chaves.size(), ini.size())),
                                 std::regex("UltimoBackup=\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n")))
        << ini;

    // The pane: the summary only.
    const std::vector<std::string> pane = Pane();
    ASSERT_EQ(pane.size(), 6u);
    EXPECT_TRUE(std::regex_match(pane[0], std::regex(R"(Tempo decorrido: 00:00:\d\d)"))) << pane[0];
    EXPECT_EQ(pane[1], Separador);
    EXPECT_EQ(pane[2], "Backup concluído: " + tovra);
    EXPECT_EQ(pane[3], "Backup concluído: " + auxiliar);
    EXPECT_EQ(pane[4], Separador);
    EXPECT_EQ(pane[5], "");

    // The state: done.
    EXPECT_FALSE(Acesso().HasError());
    EXPECT_TRUE(form->Enabled());
    EXPECT_FALSE(W("pnlAguardeBackup")->isVisible());
    EXPECT_FALSE(Habilitado("btnBackup"));
    EXPECT_FALSE(Habilitado("btnAnterior"));
    EXPECT_TRUE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnSair"));
    for (const TBackupInfo& info : Acesso().BackupList()) EXPECT_TRUE(info.BackupConcluido) << info.ArquivoFBK;

    // The log file: the wizard's lines once as written, the whole detailed pane (with gbak's
    // output) as one entry, then the summary.
    const std::string log = Ler(ArquivoLog());
    const std::string hora = TimeToStr(Acesso().HoraInicioBackup());
    EXPECT_GE(Acesso().HoraInicioBackup(), antes);
    for (const std::string& linha : std::vector<std::string>{
             " - INFO: Preparado backup: C:\\Tovra Sistemas\\TOVRA.FDB -> " + tovra + "\r\n",
          " - INFO: Preparado backup: C:\\Tovra Sistemas\\TovraAuxiliar.fdb -> " + auxiliar + "\r\n",
          " - INFO: Iniciando backup de: Tovra . Hora: " + hora + "\r\n",
          " - INFO: Banco origem: C:\\Tovra Sistemas\\TOVRA.FDB\r\n", " - INFO: Arquivo fbk: " + tovra + "\r\n",
          " - INFO: " + Separador + "\r\n",
          " - INFO: Iniciando backup de: TovraAuxiliar . Hora: " + hora + "\r\n",  // the same start time
          " - INFO: Banco origem: C:\\Tovra Sistemas\\TovraAuxiliar.fdb\r\n",
          " - INFO: Arquivo backup salvo no INI: Tovra -> " + tovra + "\r\n",
          " - INFO: Arquivo backup salvo no INI: TovraAuxiliar -> " + auxiliar + "\r\n",
          "gbak:closing file, committing, and finishing.", " - INFO: Backup concluído: " + auxiliar + "\r\n"}) {
        EXPECT_TRUE(Contem(log, linha)) << linha;
    }
    EXPECT_FALSE(Contem(log, " - ERRO: "));

    // Back on the backup page later: nothing to start, nothing to go on to.
    Clicar("imgConfig");
    Clicar("btnProximo");
    Clicar("btnProximo");
    ASSERT_EQ(Acesso().EtapaAtual(), TEtapaEnum::Backup);
    EXPECT_FALSE(Habilitado("btnBackup"));
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_EQ(Acesso().BackupList()[1].Conexao->Nome(), "TovraAuxiliar");  // the records outlive the reload
}

// Every database is checked before the first backup: one that cannot be backed up stops the step
// with its reason, before the busy state, and nothing is made.
TEST_F(JanelaComBancos, ADatabaseThatCannotBeBackedUpStopsTheStepBeforeAnything) {
    // 223 characters and 270 bytes: gbak would keep 255 bytes of it, and the backup would not restore.
    std::string longa = "Filiais";
    for (int i = 0; i < 47; ++i) longa += " São";
    const std::string tovraLongo = Sistemas + longa + "\\TOVRA.FDB";
    ASSERT_EQ(QString::fromStdString(tovraLongo).size(), 223);
    ASSERT_EQ(tovraLongo.size(), 270u);
    struct Caso {
        const char* nome;
        std::string pasta;   // below C:\Tovra Sistemas\, holding TOVRA.FDB and TovraAuxiliar.FDB
        const char* aberto;  // the database another attachment holds, nullptr: none
        std::string mensagem;
    };
    const Caso casos[] = {
        {"the main database in use", "", "TOVRA.FDB", EmUso + "\r\nBanco de dados: Tovra (C:\\Tovra Sistemas\\TOVRA.FDB)"},
        {"the auxiliary database in use", "", "TovraAuxiliar.FDB",
         EmUso + "\r\nBanco de dados: TovraAuxiliar (C:\\Tovra Sistemas\\TovraAuxiliar.fdb)"},
        {"a path too long for gbak", longa, nullptr,
         "Caminho do banco de dados muito longo para o backup de Tovra: 270 bytes; o gbak grava no máximo 255 e o backup "
         "não poderia ser restaurado.\r\nCaminho: " + tovraLongo},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        vcl::ClearNextAnswers();
        fs::remove_all(PastaSistemas());
        fs::create_directories(PastaSistemas() / caso.pasta);
        const std::string pasta = caso.pasta.empty() ? "" : caso.pasta + "/";
        CriarBanco(pasta + "TOVRA.FDB");
        CriarBanco(pasta + "TovraAuxiliar.FDB");
        GravarDefinicoes({{"Tovra", caso.pasta.empty() ? "TOVRA.FDB" : caso.pasta + "\\TOVRA.FDB"}});
        std::optional<fb::ConnectionDefs> definicoes;
        std::optional<fb::Connection> emUso;
        if (caso.aberto != nullptr) {
            // Another program's definition of the held database, in a file of its own.
            std::ofstream(PastaSistemas() / "Outro.ini", std::ios::binary)
                << "[Aberto]\r\nDriverID=FB\r\nServer=127.0.0.1\r\nPort=" << servidor->Port() << "\r\nDatabase=" << Sistemas
                << caso.aberto << "\r\n";
            definicoes.emplace(std::vector<std::string>{Sistemas + "Outro.ini"});
            definicoes->Open();
            emUso.emplace(*definicoes);
            emUso->Open("Aberto", "SYSDBA", kFirebirdPassword);
        }
        AbrirNaPaginaDeBackup();
        vcl::SetNextAnswer(vcl::mrOk);
        Clicar("btnBackup");
        ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
        EXPECT_EQ(vcl::AnsweredBoxes()[0].Mensagem, caso.mensagem);
        EXPECT_TRUE(ArquivosFbk().empty());
        EXPECT_TRUE(Pane().empty());
        EXPECT_FALSE(fs::exists(ArquivoIni()));
        EXPECT_TRUE(form->Enabled());
        EXPECT_FALSE(W("pnlAguardeBackup")->isVisible());
        EXPECT_TRUE(Habilitado("btnBackup"));
        EXPECT_FALSE(Habilitado("btnProximo"));
        EXPECT_TRUE(Habilitado("btnAnterior"));
        EXPECT_FALSE(Acesso().HasError());
        EXPECT_TRUE(Acesso().BackupList().empty());
        form.reset();
    }
}

TEST_F(JanelaComBancos, AFailedBackupAndTheNextAttempt) {
    CriarSistema();
    fs::remove(PastaSistemas() / "TovraAuxiliar.FDB");  // its gbak fails
    AbrirNaPaginaDeBackup();
    vcl::SetNextAnswer(vcl::mrOk);
    Clicar("btnBackup");

    ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
    const std::string mensagem = vcl::AnsweredBoxes()[0].Mensagem;
    EXPECT_TRUE(mensagem.starts_with("Erro ao realizar backup:\r\nOcorreu um erro. Backup NÃO REALIZADO.\r\nMensagem: "
                                     "Processo retornou erro: "))
        << mensagem;
    const std::vector<std::string> pane = Pane();
    EXPECT_TRUE(Contem(Ler(ArquivoLog()), " - INFO: Erro ao realizar backup: Ocorreu um erro. Backup NÃO REALIZADO.\r\n"));
    EXPECT_TRUE(Contem(Ler(ArquivoLog()), " - ERRO: Ocorreu um erro. Backup NÃO REALIZADO.\r\n"));
    ASSERT_GE(pane.size(), 2u);
    EXPECT_EQ(pane[pane.size() - 2], "Erro ao realizar backup: Ocorreu um erro. Backup NÃO REALIZADO.");
    EXPECT_EQ(W<vcl::TRichEdit>("memLogBackup")->DefaultTextColor(), QColor(255, 0, 0));
    EXPECT_TRUE(Acesso().HasError());
    EXPECT_TRUE(form->Enabled());
    EXPECT_FALSE(W("pnlAguardeBackup")->isVisible());
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnSair"));
    EXPECT_TRUE(Habilitado("btnBackup"));
    const std::vector<std::string> primeiro = ArquivosFbk();
    ASSERT_EQ(primeiro.size(), 1u);  // Tovra's, not recorded
    EXPECT_EQ(SecaoBackups(), "");

    // Mended and started again a second later: new files with the new time.
    CriarBanco("TovraAuxiliar.FDB");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    vcl::ClearNextAnswers();
    Clicar("btnBackup");
    EXPECT_TRUE(vcl::AnsweredBoxes().empty());
    EXPECT_FALSE(Acesso().HasError());
    const std::vector<std::string> segundo = ArquivosFbk();
    ASSERT_EQ(segundo.size(), 3u);
    EXPECT_NE(Acesso().BackupList()[0].ArquivoFBK, primeiro[0]);
    EXPECT_TRUE(Contem(Ler(ArquivoIni()), "BackupFile_Tovra=" + Acesso().BackupList()[0].ArquivoFBK + "\r\n"));
}

TEST_F(JanelaComBancos, AnUnwritableSettingsFileFailsTheStep) {
    CriarSistema();
    fs::create_directory(ArquivoIni());  // a folder where the file should be
    AbrirNaPaginaDeBackup();
    vcl::SetNextAnswer(vcl::mrOk);
    Clicar("btnBackup");

    ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
    const std::string mensagem = vcl::AnsweredBoxes()[0].Mensagem;
    ASSERT_TRUE(mensagem.starts_with("Erro ao realizar backup:\r\n")) << mensagem;
    const std::string erro = mensagem.substr(std::string("Erro ao realizar backup:\r\n").size());
    EXPECT_TRUE(Contem(erro, "RirorizaRazuvaza.ini")) << erro;
    EXPECT_TRUE(Contem(Ler(ArquivoLog()), " - INFO: Erro ao realizar backup: " + erro + "\r\n"));
    EXPECT_TRUE(Acesso().HasError());
    EXPECT_FALSE(Habilitado("btnProximo"));
    // The journal's first line fails before any backup runs.
    EXPECT_TRUE(ArquivosFbk().empty());
    EXPECT_TRUE(fs::is_directory(ArquivoIni()));
    for (const TBackupInfo& info : Acesso().BackupList()) EXPECT_FALSE(info.BackupConcluido) << info.ArquivoFBK;
}

// The settings file holds the backups of one run. The log file breaks while the last database is
// backed up: the run's keys and UltimoBackup land together, and the log's error fails the step
// with the step's own messages.
TEST_F(JanelaComBancos, ALogFileThatBreaksDuringTheRunFailsTheStepAndTheRecordIsOneRun) {
    CriarSistema();
    const std::string ultimo = "UltimoBackup=01/01/2025 08:00:00\r\n";
    std::ofstream(ArquivoIni(), std::ios::binary)
        << "[Backups]\r\nBackupFile_Tovra=" << Sistemas << "TOVRA_20250101_080000.fbk\r\nBackupFile_TovraAuxiliar="
        << Sistemas << "TovraAuxiliar_20250101_080000.fbk\r\n" << ultimo;
    AbrirNaPaginaDeBackup();
    // The window processes its messages while gbak runs: the log file becomes a folder there.
    QTimer quebra;
    QObject::connect(&quebra, &QTimer::timeout, [&] {
        const std::vector<std::string> pane = Pane();
        if (std::find(pane.begin(), pane.end(), "Iniciando backup de: TovraAuxiliar . Hora: " +
                                                    TimeToStr(Acesso().HoraInicioBackup())) == pane.end())
            return;
        quebra.stop();
        fs::remove(ArquivoLog());
        fs::create_directory(ArquivoLog());
    });
    quebra.start(1);
    vcl::SetNextAnswer(vcl::mrOk);
    Clicar("btnBackup");
    ASSERT_FALSE(quebra.isActive()) << "the log file did not break";

    const std::string erro = "Cannot open file \"" + Acesso().CaminhoLog() + "\". Access is denied";
    ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
    EXPECT_EQ(vcl::AnsweredBoxes()[0].Mensagem, "Erro ao realizar backup:\r\n" + erro);
    EXPECT_EQ(Pane().back(), "Erro ao realizar backup: " + erro);
    EXPECT_TRUE(Acesso().HasError());
    EXPECT_TRUE(form->Enabled());
    EXPECT_FALSE(W("pnlAguardeBackup")->isVisible());
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnSair"));
    EXPECT_TRUE(Habilitado("btnBackup"));

    const TListaBackups& backups = Acesso().BackupList();
    ASSERT_EQ(backups.size(), 2u);
    const std::string ini = SecaoBackups();
    const std::string chaves = "[Backups]\r\nBackupFile_Tovra=" + backups[0].ArquivoFBK +
                               "\r\nBackupFile_TovraAuxiliar=" + backups[1].ArquivoFBK + "\r\n";
    ASSERT_TRUE(ini.starts_with(chaves)) << ini;
    EXPECT_TRUE(std::regex_match(ini.substr(chaves.size()), std::regex("UltimoBackup=\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n")))
        << ini;
    EXPECT_NE(ini.substr(chaves.size()), ultimo);
}

// ---- The demo machine ------------------------------------------------------------------------------------

class NaMaquinaDemo : public JanelaComBancos {
public:
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}

protected:
    void SetUp() override {
        WindowTest::SetUp();  // no databases of the suite's server: the demo machine has its own
        maquina.emplace();
    }
    void TearDown() override {
        form.reset();
        maquina.reset();
        WindowTest::TearDown();
    }

    std::optional<DemoMachine> maquina;
};

// tools/demo-machine on a free port, then "Próximo >>" and "Iniciar Backup": the README's run path.
TEST_F(NaMaquinaDemo, NextThenIniciarBackupBacksUpTheRetailDatabases) {
    ASSERT_NO_FATAL_FAILURE(AbrirJanela());
    Clicar("btnProximo");
    EXPECT_EQ(NomesDasConexoes(), (std::vector<std::string>{"Tovra=C:\\Tovra Sistemas\\TOVRA.FDB",
                                                            "TovraAuxiliar=C:\\Tovra Sistemas\\TovraAuxiliar.fdb"}));
    Clicar("btnBackup");
    EXPECT_TRUE(vcl::AnsweredBoxes().empty());
    EXPECT_FALSE(Acesso().HasError());
    ASSERT_EQ(Acesso().BackupList().size(), 2u);
    for (const TBackupInfo& info : Acesso().BackupList()) {
        EXPECT_TRUE(fs::file_size(win::ToHostPath(info.ArquivoFBK)) > 100'000u) << info.ArquivoFBK;
        EXPECT_TRUE(Contem(Ler(ArquivoIni()), GetChaveBackup(info.Conexao->Nome()) + "=" + info.ArquivoFBK + "\r\n"));
    }
    EXPECT_TRUE(Habilitado("btnProximo"));
}

}  // namespace
