// The wizard window's databases, backup and restore steps on a real Firebird 3.0 server with real
// gbak, driven offscreen: the connection tests, the path boxes, "Iniciar Backup", the restore on
// the new server (Firebird 4.0 as Firebird 5.0, the machine's port 3050), the settings file and
// the log file. One private server of each version and one machine prefix serve the suite; every
// test builds its own databases and connection definitions
// ("C:\Tovra Sistemas\FDConnectionDefs.ini").
//
// Like TovraRirorizaRazuvazaView.Test.cpp, these tests write RirorizaRazuvaza.log and .ini
// beside the test program and hold the CTest lock "RirorizaRazuvaza.files".
#include "gui/fixtures/WindowTest.h"
#include "migrator/TovraRirorizaRazuvaza.View.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/qt/Qt.RichEdit.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Ports.h"
#include "platform/win/Win.Prefix.h"
#include "platform/win/Win.Registry.h"
#include "support/DemoMachine.h"
#include "support/Firebird.h"
#include "support/FormRirorizaRazuvazaAccess.h"
#include "support/ScopedEnv.h"
#include "support/TextosEsperados.h"

#include <QString>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const std::string Sistemas = "C:\\Tovra Sistemas\\";

bool Contem(const std::string& ATexto, const std::string& AParte) { return ATexto.find(AParte) != std::string::npos; }

// A connection definition of the definitions file.
struct TDefinicao {
    std::string nome;
    std::string banco;  // below C:\Tovra Sistemas\ (empty: no Database)
    std::string driver = "FB";
    int porta = 0;      // 0: the fixture server's
};

// Everything the window sees of the machine: its files beside the program and the prefix.
class JanelaComBancos : public guitest::WindowTest {
public:
    static void SetUpTestSuite() {
        servidor = new FirebirdServer();
        novo = new FirebirdServer(4);
        prefixo = new FirebirdPrefix(*servidor);
        prefixo->InstallFirebird5(false);
        win::SetHostPort(3050, novo->Port());
    }
    static void TearDownTestSuite() {
        delete prefixo;
        delete novo;
        delete servidor;
        prefixo = nullptr;
        novo = nullptr;
        servidor = nullptr;
    }

protected:
    void SetUp() override {
        WindowTest::SetUp();
        fs::remove_all(PastaSistemas());
        fs::create_directories(PastaSistemas() / "Lumbrel");
        InstanciaPadrao("Firebird_3_0");
    }

    // DefaultInstance names C:\Program Files\Firebird\<APasta>\, as its installer leaves it.
    static void InstanciaPadrao(const std::string& APasta) {
        win::RegSetString("SOFTWARE\\Firebird Project\\Firebird Server\\Instances", "DefaultInstance",
                          "C:\\Program Files\\Firebird\\" + APasta + "\\", win::KEY_WOW64_64KEY);
    }

    static fs::path PastaSistemas() { return prefixo->OnDriveC("Tovra Sistemas"); }

    // A database below C:\Tovra Sistemas\ with one table and a few rows.
    static void CriarBanco(const std::string& ARelativo) {
        servidor->CreateDatabase(PastaSistemas() / ARelativo,
                                 "create table CLIENTE (ID integer not null primary key, NOME varchar(40));\ncommit;\n"
                                 "insert into CLIENTE values (1, 'Ana');\ninsert into CLIENTE values (2, 'Rui');\n");
    }

    static void GravarDefinicoes(const std::vector<TDefinicao>& ADefinicoes) {
        std::ofstream arquivo(PastaSistemas() / "FDConnectionDefs.ini", std::ios::binary);
        for (const TDefinicao& d : ADefinicoes) {
            arquivo << "[" << d.nome << "]\r\nDriverID=" << d.driver << "\r\nServer=127.0.0.1\r\nPort="
                    << (d.porta != 0 ? d.porta : servidor->Port()) << "\r\n";
            if (!d.banco.empty()) arquivo << "Database=" << Sistemas << d.banco << "\r\n";
            arquivo << "\r\n";
        }
    }

    // The retail system as installed: Tovra (with its auxiliary database) and PDV.
    static void CriarSistema() {
        CriarBanco("TOVRA.FDB");
        CriarBanco("TovraAuxiliar.FDB");
        CriarBanco("Lumbrel/TovraPDV.FDB");
        GravarDefinicoes({{"Tovra", "TOVRA.FDB"}, {"PDV", "Lumbrel\\TovraPDV.FDB"}});
    }

    // The window as the program shows it, on the backup page (which loads the databases).
    void AbrirNaPaginaDeBackup() {
        ASSERT_NO_FATAL_FAILURE(AbrirJanela());
        Clicar("btnProximo");
        ASSERT_EQ(TFormRirorizaRazuvazaTestAccess(*form).EtapaAtual(), TEtapaEnum::Backup);
    }

    std::vector<std::string> Pane() { return Linhas("memLogBackup"); }

    std::vector<std::string> NomesDasConexoes() {
        std::vector<std::string> nomes;
        for (const auto& conexao : Acesso().Conexoes()) nomes.push_back(conexao->Nome() + "=" + conexao->Caminho());
        return nomes;
    }

    // The .fbk files in C:\Tovra Sistemas\ and below.
    static std::vector<std::string> ArquivosFbk() {
        std::vector<std::string> arquivos;
        for (const auto& entrada : fs::recursive_directory_iterator(PastaSistemas()))
            if (entrada.path().extension() == ".fbk") arquivos.push_back(win::ToWindowsPath(entrada.path()));
        std::sort(arquivos.begin(), arquivos.end());
        return arquivos;
    }

    inline static FirebirdServer* servidor = nullptr;
    inline static FirebirdServer* novo = nullptr;  // the new server, Firebird 4.0 as Firebird 5.0
    inline static FirebirdPrefix* prefixo = nullptr;
};

// ---- Databases and connections -------------------------------------------------------------------

TEST_F(JanelaComBancos, ThePointOfSaleBoxChoosesTheDatabases) {
    CriarBanco("TOVRA.FDB");
    CriarBanco("Lumbrel/TovraPDV.FDB");
    // "pdv" in lower case is the point-of-sale database; another driver's definition is ignored.
    GravarDefinicoes({{"Tovra", "TOVRA.FDB"}, {"pdv", "Lumbrel\\TovraPDV.FDB"}, {"Relatorios", "TOVRA.FDB", "MSSQL"}});
    AbrirNaPaginaDeBackup();
    struct Caso {
        bool pdv;
        std::vector<std::string> conexoes;
        const char* tovra;
        const char* auxiliar;
        const char* caixaPdv;
    };
    const Caso casos[] = {
        {false,
         {"Tovra=C:\\Tovra Sistemas\\TOVRA.FDB", "TovraAuxiliar=C:\\Tovra Sistemas\\TovraAuxiliar.fdb"},
         "C:\\Tovra Sistemas\\TOVRA.FDB", "C:\\Tovra Sistemas\\TovraAuxiliar.fdb", "C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB"},
        // checked: the upper boxes keep what they showed
        {true, {"pdv=C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB"}, "C:\\Tovra Sistemas\\TOVRA.FDB",
         "C:\\Tovra Sistemas\\TovraAuxiliar.fdb", "C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB"},
        {false,
         {"Tovra=C:\\Tovra Sistemas\\TOVRA.FDB", "TovraAuxiliar=C:\\Tovra Sistemas\\TovraAuxiliar.fdb"},
         "C:\\Tovra Sistemas\\TOVRA.FDB", "C:\\Tovra Sistemas\\TovraAuxiliar.fdb", "C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB"},
    };
    bool primeiro = true;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.pdv ? "point of sale" : "Tovra");
        if (!primeiro) Clicar("chkPDV");
        primeiro = false;
        EXPECT_EQ(NomesDasConexoes(), caso.conexoes);
        EXPECT_EQ(Texto("edtBancoTovra"), caso.tovra);
        EXPECT_EQ(Texto("edtBancoAuxiliar"), caso.auxiliar);
        EXPECT_EQ(Texto("edtBancoPDV"), caso.caixaPdv);
        EXPECT_EQ(Acesso().Conexoes().front()->Host(), "127.0.0.1");
        EXPECT_EQ(Acesso().Conexoes().front()->Porta(), std::to_string(servidor->Port()));
        EXPECT_TRUE(Pane().empty());
        EXPECT_FALSE(Acesso().HasError());
    }
}

TEST_F(JanelaComBancos, ADefinitionWhoseServerDoesNotAnswerIsLeftOut) {
    CriarBanco("TOVRA.FDB");
    CriarBanco("Lumbrel/TovraPDV.FDB");
    GravarDefinicoes({{"Tovra", "TOVRA.FDB", "FB", FreeLocalPort()}, {"Loja", "Lumbrel\\TovraPDV.FDB"}});
    AbrirNaPaginaDeBackup();
    EXPECT_EQ(NomesDasConexoes(), std::vector<std::string>{"Loja=C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB"});
    const std::vector<std::string> pane = Pane();
    ASSERT_FALSE(pane.empty());
    EXPECT_EQ(pane[0], "Falha ao testar conexão \"Tovra\": Unable to complete network request to host \"127.0.0.1\".");
    EXPECT_TRUE(Acesso().HasError());
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnBackup"));
    EXPECT_EQ(Texto("edtBancoTovra"), "C:\\Tovra Sistemas\\TOVRA.FDB");  // the design text
    EXPECT_TRUE(Contem(Ler(ArquivoLog()), " - INFO: Falha ao testar conexão \"Tovra\": Unable to complete network request"));
}

TEST_F(JanelaComBancos, AccentsAndBlanksInThePathAndADefinitionWithoutDatabase) {
    fs::create_directories(PastaSistemas() / "Lumbrel" / "Lojão Centro");
    CriarBanco("Lumbrel/Lojão Centro/TovraPDV.FDB");
    GravarDefinicoes({{"Tovra", ""}, {"PDV", "Lumbrel\\Lojão Centro\\TovraPDV.FDB"}});
    AbrirNaPaginaDeBackup();
    // Tovra has no database: its test fails with a clear line and leaves it out.
    ASSERT_FALSE(Pane().empty());
    EXPECT_TRUE(Pane()[0].starts_with("Falha ao testar conexão \"Tovra\": ")) << Pane()[0];
    EXPECT_TRUE(NomesDasConexoes().empty());

    Clicar("chkPDV");
    const std::string banco = "C:\\Tovra Sistemas\\Lumbrel\\Lojão Centro\\TovraPDV.FDB";
    EXPECT_EQ(NomesDasConexoes(), std::vector<std::string>{"PDV=" + banco});
    EXPECT_EQ(Texto("edtBancoPDV"), banco);
    Clicar("btnBackup");
    const std::vector<std::string> fbk = ArquivosFbk();
    ASSERT_EQ(fbk.size(), 1u);
    EXPECT_TRUE(std::regex_match(fbk[0], std::regex(R"(C:\\Tovra Sistemas\\Lumbrel\\Lojão Centro\\TovraPDV_\d{8}_\d{6}\.fbk)")))
        << fbk[0];
    EXPECT_TRUE(Ler(ArquivoIni()).starts_with("[Backups]\r\nBackupFile_PDV=" + fbk[0] + "\r\n"));
    EXPECT_EQ(Pane().at(2), "Backup concluído: " + fbk[0]);
}

TEST_F(JanelaComBancos, NoDatabasesToBackUp) {
    struct Caso {
        const char* nome;
        const char* definicoes;  // nullptr: no file
        const char* linha;       // the pane's first line, nullptr: none
    };
    const Caso casos[] = {
        {"no definitions file", nullptr, nullptr},
        {"an empty definitions file", "", nullptr},
        {"a malformed definitions file", "[Tovra]\r\nDriverID=FB\r\nServer\r\n",
         "Falha ao carregar as definições de conexão: Error in the connection definitions file "
         "\"C:\\Tovra Sistemas\\FDConnectionDefs.ini\", line 3: expected key=value, found: Server"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        vcl::ClearNextAnswers();
        fs::remove(PastaSistemas() / "FDConnectionDefs.ini");
        if (caso.definicoes != nullptr) std::ofstream(PastaSistemas() / "FDConnectionDefs.ini") << caso.definicoes;
        AbrirNaPaginaDeBackup();
        EXPECT_TRUE(Acesso().Conexoes().empty());
        const std::vector<std::string> pane = Pane();
        const std::optional<std::string> primeira = pane.empty() ? std::nullopt : std::optional(pane[0]);
        EXPECT_EQ(primeira, caso.linha == nullptr ? std::nullopt : std::optional<std::string>(caso.linha));
        EXPECT_EQ(Acesso().HasError(), caso.linha != nullptr);
        vcl::SetNextAnswer(vcl::mrOk);
        Clicar("btnBackup");
        ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
        EXPECT_EQ(vcl::AnsweredBoxes()[0].Mensagem, "Nenhuma conexão com banco de dados encontrada.");
        EXPECT_EQ(Pane(), pane);  // nothing else happens
        EXPECT_TRUE(form->Enabled());
    }
}

// ---- The backup ------------------------------------------------------------------------------------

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
    const std::string ini = Ler(ArquivoIni());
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
    EXPECT_FALSE(fs::exists(ArquivoIni()));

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
    EXPECT_EQ(ArquivosFbk().size(), 2u);  // both made, none recorded
    EXPECT_TRUE(fs::is_directory(ArquivoIni()));
    for (const TBackupInfo& info : Acesso().BackupList()) EXPECT_TRUE(info.BackupConcluido) << info.ArquivoFBK;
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
    const std::string ini = Ler(ArquivoIni());
    const std::string chaves = "[Backups]\r\nBackupFile_Tovra=" + backups[0].ArquivoFBK +
                               "\r\nBackupFile_TovraAuxiliar=" + backups[1].ArquivoFBK + "\r\n";
    ASSERT_TRUE(ini.starts_with(chaves)) << ini;
    EXPECT_TRUE(std::regex_match(ini.substr(chaves.size()), std::regex("UltimoBackup=\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n")))
        << ini;
    EXPECT_NE(ini.substr(chaves.size()), ultimo);
}

// ---- The demo machine ------------------------------------------------------------------------------------

// tools/demo-machine on a free port, then "Próximo >>" and "Iniciar Backup": the README's run path.
// ---- Restore ----------------------------------------------------------------------------------------

// The removal and installation switched off; the backup made by this window with Firebird 3.0,
// then Firebird 5.0 is the default instance and "Próximo >>" enters the restore.
TEST_F(JanelaComBancos, BackUpThenRestoreOnTheNewServer) {
    CriarSistema();
    ASSERT_NO_FATAL_FAILURE(AbrirJanela());
    Clicar("imgConfig");
    Clicar("chkDesinstalarFB3");
    Clicar("chkInstalarFB5");
    Clicar("btnProximo");
    Clicar("btnProximo");
    ASSERT_EQ(Acesso().EtapaAtual(), TEtapaEnum::Backup);
    Clicar("btnBackup");
    ASSERT_FALSE(Acesso().HasError());
    const std::string antigo = win::ReadAllBytes(Sistemas + "TOVRA.FDB");
    InstanciaPadrao("Firebird_5_0");
    Clicar("btnProximo");

    ASSERT_EQ(Acesso().EtapaAtual(), TEtapaEnum::Restore);
    EXPECT_TRUE(vcl::AnsweredBoxes().empty());
    const std::vector<std::string> pane = Linhas("memLogRestore");
    ASSERT_EQ(pane.size(), 9u);
    EXPECT_EQ(pane[0], Separador);
    EXPECT_TRUE(std::regex_match(pane[1], std::regex(R"(Tempo decorrido: 00:00:\d\d)"))) << pane[1];
    EXPECT_EQ(pane[2], "Restore concluído: C:\\Tovra Sistemas\\TOVRA.FDB");
    EXPECT_EQ(pane[3], "Restore concluído: C:\\Tovra Sistemas\\TovraAuxiliar.fdb");
    EXPECT_EQ(pane[4], Separador);
    // the compatibility trigger, on Tovra only
    EXPECT_EQ(std::vector<std::string>(pane.begin() + 5, pane.end()),
              (std::vector<std::string>{"Verificando status do serviço Firebird...",
                                        "Serviço FirebirdServerDefaultInstance está em execução",
                                        "Serviço Firebird está rodando corretamente.",
                                        "Tovra Script de trigger executado com sucesso."}));
    EXPECT_FALSE(Acesso().HasError());
    EXPECT_TRUE(form->Enabled());
    EXPECT_FALSE(W("pnlAguardeRestore")->isVisible());
    EXPECT_TRUE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnSair"));

    // The databases: ODS 13 on the new server with their rows; the old file kept, its bytes unchanged.
    fb::Connection conexao;
    conexao.OpenDatabase("localhost", "3050", Sistemas + "TOVRA.FDB", "SYSDBA", kFirebirdPassword);
    EXPECT_EQ(conexao.SelectColumn("select mon$ods_major from mon$database"), std::vector<std::string>{"13"});
    EXPECT_EQ(conexao.SelectColumn("select NOME from CLIENTE order by ID"), (std::vector<std::string>{"Ana", "Rui"}));
    EXPECT_EQ(conexao.SelectColumn("select count(*) from rdb$triggers where rdb$trigger_name = 'TOVRA_FIREBIRD_5'"),
              std::vector<std::string>{"1"});
    std::vector<std::string> guardados;
    for (const auto& entrada : fs::directory_iterator(PastaSistemas()))
        if (std::regex_match(entrada.path().filename().string(), std::regex(R"(TOVRA\.\d{8}_\d{6}\.FDB)")))
            guardados.push_back(win::ToWindowsPath(entrada.path()));
    ASSERT_EQ(guardados.size(), 1u);
    EXPECT_EQ(win::ReadAllBytes(guardados[0]), antigo);

    const std::string log = Ler(ArquivoLog());
    for (const std::string& linha : std::vector<std::string>{" - INFO: Restaurando: Tovra\r\n",
                                     " - INFO: Para: C:\\Tovra Sistemas\\TOVRA.FDB\r\n",
                                     " - INFO: Verificação: 1 tabelas e 2 registros iguais aos do backup.\r\n",
                                     " - INFO: Restore concluído: C:\\Tovra Sistemas\\TovraAuxiliar.fdb\r\n"})
        EXPECT_TRUE(Contem(log, linha)) << linha;
    EXPECT_FALSE(Contem(log, " - ERRO: "));
}

// A restore that fails (a backup cut to half its size): the dialog, the pane, the buttons, and the
// database's old file back at its path.
TEST_F(JanelaComBancos, AFailedRestoreShowsWhyAndPutsTheDatabaseBack) {
    CriarSistema();
    ASSERT_NO_FATAL_FAILURE(AbrirJanela());
    Clicar("imgConfig");
    Clicar("chkDesinstalarFB3");
    Clicar("chkInstalarFB5");
    Clicar("btnProximo");
    Clicar("btnProximo");
    Clicar("btnBackup");
    const std::string antigo = win::ReadAllBytes(Sistemas + "TOVRA.FDB");
    const fs::path fbk = win::ToHostPath(Acesso().BackupList().at(0).ArquivoFBK);
    fs::resize_file(fbk, fs::file_size(fbk) / 2);
    InstanciaPadrao("Firebird_5_0");
    vcl::SetNextAnswer(vcl::mrOk);
    Clicar("btnProximo");

    ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
    const std::string mensagem = vcl::AnsweredBoxes()[0].Mensagem;
    EXPECT_TRUE(mensagem.starts_with("Erro ao realizar restore: \r\n\r\nOcorreu um erro. Restore NÃO REALIZADO.")) << mensagem;
    const std::vector<std::string> pane = Linhas("memLogRestore");
    const auto linha = [&pane](const std::string& AInicio) {
        return std::find_if(pane.begin(), pane.end(), [&](const std::string& L) { return L.starts_with(AInicio); });
    };
    const auto apagado = linha("Arquivo incompleto do restore apagado: C:\\Tovra Sistemas\\TOVRA.FDB");
    const auto devolvido = linha("Arquivo original devolvido para C:\\Tovra Sistemas\\TOVRA.FDB (estava em ");
    const auto erro = linha("Erro ao realizar restore: Ocorreu um erro. Restore NÃO REALIZADO.");
    EXPECT_TRUE(apagado < devolvido && devolvido < erro && erro != pane.end());
    EXPECT_TRUE(Acesso().HasError());
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnSair"));
    EXPECT_EQ(win::ReadAllBytes(Sistemas + "TOVRA.FDB"), antigo);
}

// ---- Removal and installation -------------------------------------------------------------------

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

// ---- The compatibility trigger from the configuration page ---------------------------------------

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
