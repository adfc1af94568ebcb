// The backup step without a window (TovraRirorizaRazuvaza.EtapaBackup): its page kept in memory,
// real databases on a private Firebird 3.0 server backed up by real gbak through a scratch
// machine prefix, and a scratch settings file.
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaBackup.h"

#include "migrator/steps/TovraRirorizaRazuvaza.Controles.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Diario.h"

#include "platform/firebird/Fb.Client.h"
#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.IniFiles.h"
#include "platform/win/Win.Paths.h"
#include "support/Firebird.h"
#include "support/FormatoBrasil.h"
#include "support/PaginaMemoria.h"
#include "support/TextosEsperados.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Counts matches of AParte in ATexto, resuming one byte after each match, so overlapping matches
// count too. The tests use it to count gbak's closing line in the captured output.
std::size_t Ocorrencias(const std::string& ATexto, const std::string& AParte) {
    std::size_t vezes = 0;
    for (std::size_t pos = ATexto.find(AParte); pos != std::string::npos; pos = ATexto.find(AParte, pos + 1)) ++vezes;
    return vezes;
}

// Reads the whole file as bytes. Binary mode keeps the \r\n line ends that the expected settings
// text is written with.
std::string Ler(const fs::path& AArquivo) {
    std::ifstream entrada(AArquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
}

// C:\Dados\ with the databases TOVRA.FDB and TovraAuxiliar.FDB, and a settings file that holds
// the record of an earlier run.
class EtapaBackup : public testing::Test {
public:
    // One Firebird server and one prefix serve the whole suite. The prefix is built from the
    // server, so it is deleted first.
    static void SetUpTestSuite() {
        servidor = new FirebirdServer();
        prefixo = new FirebirdPrefix(*servidor);
    }
    static void TearDownTestSuite() {
        delete prefixo;
        delete servidor;
    }

protected:
    // FixarFormatoBrasil runs before the files are prepared, so every test starts with the same
    // formats, databases and earlier record.
    void SetUp() override {
        testing_support::FixarFormatoBrasil();
        PrepararArquivos();
    }

    // The two databases and the earlier run's record, anew.
    void PrepararArquivos() const {
        // Removing the folder drops the .fbk files of earlier tests. Each database then gets a
        // table CLIENTE with one row, the count that the emptied-database test later relies on.
        fs::remove_all(Dados());
        fs::create_directories(Dados());
        for (const char* banco : {"TOVRA.FDB", "TovraAuxiliar.FDB"})
            servidor->CreateDatabase(Dados() / banco, "create table CLIENTE (ID integer);\ninsert into CLIENTE values (1);\n");
        // The earlier record is written byte for byte as Anterior, so Registrados() can be
        // compared with it exactly.
        std::ofstream(Ini(), std::ios::binary) << Anterior;
    }

    // The host folder that stands for C:\Dados under the scratch prefix; the connections name it
    // by its Windows path.
    static fs::path Dados() { return prefixo->OnDriveC("Dados"); }
    fs::path Ini() const { return pasta.Path() / "RirorizaRazuvaza.ini"; }

    static std::shared_ptr<TConexao> Conexao(const std::string& ANome, const std::string& ACaminho) {
        return std::make_shared<TConexao>(ANome, "127.0.0.1", std::to_string(servidor->Port()), ACaminho);
    }
    static TListaConexoes Sistema() {
        // The second path ends in .fdb while the file was created as TovraAuxiliar.FDB. The
        // expected events repeat the connection's spelling, not the file's.
        return {Conexao("Tovra", "C:\\Dados\\TOVRA.FDB"), Conexao("TovraAuxiliar", "C:\\Dados\\TovraAuxiliar.fdb")};
    }

    // The settings file without the migration's journal, which follows the records.
    std::string Registrados() const {
        const std::string arquivo = Ler(Ini());
        // Keeps everything before "[Migracao]". If that section is absent, find gives npos and the
        // whole file is kept.
        return arquivo.substr(0, arquivo.find("[Migracao]"));
    }
    // The backup's mark is read through a journal built on the fixture's TIniFile.
    TMarco MarcoBackup() { return TDiarioMigracao(ini).Marco(TPasso::Backup); }

    // Only the data folder itself is listed, and only names ending in .fbk. An empty result means
    // no backup file was written.
    static std::vector<std::string> ArquivosFbk() {
        std::vector<std::string> arquivos;
        for (const auto& entrada : fs::directory_iterator(Dados()))
            if (entrada.path().extension() == ".fbk") arquivos.push_back(entrada.path().filename().string());
        return arquivos;
    }

    // The record of one run: its two keys, then UltimoBackup.
    static std::string Registro(const TListaBackups& ABackups) {
        // at() throws if the list has fewer than two backups. The text stops right after
        // "UltimoBackup=", because the time written after it varies; the tests compare it as a
        // prefix.
        return "[Backups]\r\nBackupFile_Tovra=" + ABackups.at(0).ArquivoFBK + "\r\nBackupFile_TovraAuxiliar=" +
               ABackups.at(1).ArquivoFBK + "\r\nUltimoBackup=";
    }

    // The earlier run's record: the expected settings text whenever the step stops before
    // recording this run.
    const std::string Anterior = "[Backups]\r\nBackupFile_Tovra=C:\\Dados\\TOVRA_20250101_080000.fbk\r\n"
                                 "BackupFile_TovraAuxiliar=C:\\Dados\\TovraAuxiliar_20250101_080000.fbk\r\n"
                                 "UltimoBackup=01/01/2025 08:00:00\r\n";
    // pasta is declared before ini, and ini is built from Ini(), which reads pasta. Reordering
    // these members would build ini from a folder not yet made.
    ScratchDir pasta{"rr-etapa-backup"};
    TIniFile ini{win::ToWindowsPath(Ini())};
    TMigratorService servico;
    // The step is built from servico and ini, both declared above it, so they exist before it
    // does.
    TEtapaBackup etapa{servico, ini};
    PaginaMemoria pagina;
    TMigracao migracao;
    // A reference to migracao's backup list, read after each run to see what the step filled in.
    const TListaBackups& backups = migracao.BackupList();

    // The step for the databases AConexoes, on APagina.
    void Efetuar(TListaConexoes AConexoes, PaginaMemoria& APagina) {
        // The connections are moved into migracao first. The step then works on migracao and
        // writes its events to APagina.
        migracao.SetConexoes(std::move(AConexoes));
        etapa.Efetuar(migracao, APagina);
    }
    TSituacaoEtapa Situacao() const { return migracao.Estado().Situacao(TEtapaEnum::Backup); }
    // Whether the controls derived from the run's state would let the backup start.
    bool PodeIniciar() const { return DerivarControles(migracao.Estado()).IniciarBackup; }

    // Inline statics let the suite setup and every test share the server and prefix without a
    // definition outside the class.
    inline static FirebirdServer* servidor = nullptr;
    inline static FirebirdPrefix* prefixo = nullptr;
};

// "ã" is two bytes in UTF-8, so 126 of them with "C:\" and ".FDB" make 133 characters but 259
// bytes. The other cases are 3 + 248 + 4 = 255 bytes, which fits, and 3 + 249 + 4 = 256, which
// does not.
TEST(CaminhoGbak, GbakKeeps255BytesOfADatabasePath) {
    std::string acentos;
    for (int i = 0; i < 126; ++i) acentos += "ã";
    struct Caso {
        const char* nome;
        std::string caminho;
        bool cabe;
    };
    const Caso casos[] = {
        {"255 bytes", "C:\\" + std::string(248, 'x') + ".FDB", true},
        {"256 bytes", "C:\\" + std::string(249, 'x') + ".FDB", false},
        {"133 characters, 259 bytes", "C:\\" + acentos + ".FDB", false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(CaminhoCabeNoGbak(caso.caminho), caso.cabe);
    }
}

// The elapsed time is the true one, also past midnight.
TEST(ResumoBackup, TheSummaryLines) {
    // The time format is fixed here so the elapsed line prints as hours, minutes and seconds.
    TFormatSettings formato;
    formato.LongTimeFormat = "hh:nn:ss";
    SetFormatSettings(formato);
    const TListaBackups backups = {{nullptr, "C:\\Dados\\TOVRA_20251006_235900.fbk", true},
                                   {nullptr, "C:\\Dados\\TovraAuxiliar_20251006_235900.fbk", true}};
    // From 23:59:00 to 00:01:05 of the next day is 125 seconds, shown as 00:02:05. The lines that
    // follow are a separator, one line per backup in list order, a separator and an empty line.
    EXPECT_EQ(LinhasResumoBackup(backups, EncodeDateTime(2025, 10, 6, 23, 59, 0), EncodeDateTime(2025, 10, 7, 0, 1, 5)),
              (std::vector<std::string>{"Tempo decorrido: 00:02:05", Separador,
                                        "Backup concluído: C:\\Dados\\TOVRA_20251006_235900.fbk",
                                        "Backup concluído: C:\\Dados\\TovraAuxiliar_20251006_235900.fbk", Separador, ""}));
}

TEST_F(EtapaBackup, BacksUpEveryDatabaseThenRecordsThemAndSumsUp) {
    // antes is taken before the run, so the recorded start time can be checked to be no earlier.
    const TDateTime antes = Now();
    Efetuar(Sistema(), pagina);

    ASSERT_EQ(backups.size(), 2u);
    const std::string& tovra = backups[0].ArquivoFBK;
    const std::string& auxiliar = backups[1].ArquivoFBK;
    EXPECT_TRUE(tovra.starts_with("C:\\Dados\\TOVRA_")) << tovra;
    EXPECT_TRUE(auxiliar.starts_with("C:\\Dados\\TovraAuxiliar_")) << auxiliar;
    for (const TBackupInfo& info : backups) {
        EXPECT_TRUE(info.BackupConcluido) << info.ArquivoFBK;
        EXPECT_GT(fs::file_size(win::ToHostPath(info.ArquivoFBK)), 1000u) << info.ArquivoFBK;
    }
    EXPECT_GE(migracao.HoraInicioBackup(), antes);
    // Both "Iniciando backup" lines are expected with this one time, the run's start, not a time
    // for each database.
    const std::string hora = TimeToStr(migracao.HoraInicioBackup());
    // The elapsed line is the 16th event, at index 15. Its seconds vary, so it is copied from the
    // events, and only its start is checked before the whole list is compared.
    ASSERT_GE(pagina.Eventos.size(), 16u);
    const std::string decorrido = pagina.Eventos[15];
    EXPECT_TRUE(decorrido.starts_with("Tempo decorrido: 00:00:")) << decorrido;
    EXPECT_EQ(pagina.Eventos,
              (std::vector<std::string>{"[Iniciar]",
                                        "Preparado backup: C:\\Dados\\TOVRA.FDB -> " + tovra,
                                        "Preparado backup: C:\\Dados\\TovraAuxiliar.fdb -> " + auxiliar,
                                        "Iniciando backup de: Tovra . Hora: " + hora,
                                        "Banco origem: C:\\Dados\\TOVRA.FDB",
                                        "Arquivo fbk: " + tovra,
                                        Separador,
                                        "Iniciando backup de: TovraAuxiliar . Hora: " + hora,
                                        "Banco origem: C:\\Dados\\TovraAuxiliar.fdb",
                                        "Arquivo fbk: " + auxiliar,
                                        Separador,
                                        "Arquivo backup salvo no INI: Tovra -> " + tovra,
                                        "Arquivo backup salvo no INI: TovraAuxiliar -> " + auxiliar,
                                        "[Finalizar]",
                                        "[Resumo]",
                                        decorrido,
                                        Separador,
                                        "Backup concluído: " + tovra,
                                        "Backup concluído: " + auxiliar,
                                        Separador,
                                        ""}));
    // The closing line appears once for each gbak run that ends well, so two means both databases
    // were backed up.
    EXPECT_EQ(Ocorrencias(pagina.Saida, "gbak:closing file, committing, and finishing."), 2u) << pagina.Saida;
    const std::string arquivoIni = Ler(Ini());
    EXPECT_TRUE(arquivoIni.starts_with(Registro(backups))) << arquivoIni;
    EXPECT_EQ(Situacao(), TSituacaoEtapa::Concluida);
    EXPECT_EQ(MarcoBackup(), TMarco::Concluida);
    // A done backup turns off the start button.
    EXPECT_FALSE(PodeIniciar());
}

TEST_F(EtapaBackup, WithoutDatabasesItOnlySaysSo) {
    // With no connections the only event is the abort. No busy state begins, so the situation
    // stays Pronta and the backup can still start.
    Efetuar({}, pagina);
    EXPECT_EQ(pagina.Eventos, std::vector<std::string>{"[Abortar] Nenhuma conexão com banco de dados encontrada."});
    EXPECT_EQ(Situacao(), TSituacaoEtapa::Pronta);
    EXPECT_TRUE(PodeIniciar());
}

// Every database, not only the first, is checked before the busy state; a failure names the
// database and leaves everything as it was.
TEST_F(EtapaBackup, EveryDatabaseIsCheckedBeforeAnythingRuns) {
    // "ç" is two bytes: from 10 bytes, 121 of them reach 252 bytes, and ".FDB" makes 256, one past
    // gbak's limit.
    std::string longo = "C:\\Dados\\x";
    while (longo.size() < 252) longo += "ç";
    longo += ".FDB";  // 135 characters, 256 bytes
    struct Caso {
        const char* nome;
        std::string auxiliar;  // the second database's path
        bool aberto;           // held by another attachment
        std::string mensagem;
        std::string banco = "TovraAuxiliar";  // the second database's name
    };
    // Builds the expected message for a connection name that the settings file would not read back
    // as a key. The name is given in quotes.
    const auto nomeInvalido = [](const std::string& ANome) {
        return "Nome de conexão inválido para o arquivo de configurações: \"" + ANome +
               "\". O nome não pode conter \"=\", começar com \"[\" ou \";\", nem começar ou terminar com espaço; "
               "renomeie a conexão em FDConnectionDefs.ini.";
    };
    const Caso casos[] = {
        {"in use", "C:\\Dados\\TovraAuxiliar.fdb", true,
         EmUso + "\r\nBanco de dados: TovraAuxiliar (C:\\Dados\\TovraAuxiliar.fdb)"},
        {"not a .FDB", "C:\\Dados\\TovraAuxiliar.gdb", false,
         "Banco de dados inválido: C:\\Dados\\TovraAuxiliar.gdb\r\nBanco de dados: TovraAuxiliar (C:\\Dados\\TovraAuxiliar.gdb)"},
        {"too long for gbak", longo, false,
         "Caminho do banco de dados muito longo para o backup de TovraAuxiliar: 256 bytes; o gbak grava no máximo 255 e o "
         "backup não poderia ser restaurado.\r\nCaminho: " + longo},
        // names that the settings file would not read back
        {"a name with =", "C:\\Dados\\TovraAuxiliar.fdb", false, nomeInvalido("Aux=C:\\x.fbk"), "Aux=C:\\x.fbk"},
        {"a name like a section", "C:\\Dados\\TovraAuxiliar.fdb", false, nomeInvalido("[Backups]"), "[Backups]"},
        {"a name like a comment", "C:\\Dados\\TovraAuxiliar.fdb", false, nomeInvalido(";Aux"), ";Aux"},
        {"a name with a blank at its end", "C:\\Dados\\TovraAuxiliar.fdb", false, nomeInvalido("Aux "), "Aux "},
    };
    ASSERT_EQ(longo.size(), 256u);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::optional<fb::ConnectionDefs> definicoes;
        std::optional<fb::Connection> emUso;
        // For "in use", a second connection is opened through its own definitions file, so the
        // database has another attachment while the step checks it. The optionals keep that
        // attachment open until the iteration ends.
        if (caso.aberto) {
            std::ofstream(Dados() / "Outro.ini", std::ios::binary)
                << "[Aberto]\r\nDriverID=FB\r\nServer=127.0.0.1\r\nPort=" << servidor->Port() << "\r\nDatabase=" << caso.auxiliar
                << "\r\n";
            definicoes.emplace(std::vector<std::string>{"C:\\Dados\\Outro.ini"});
            definicoes->Open();
            emUso.emplace(*definicoes);
            emUso->Open("Aberto", "SYSDBA", kFirebirdPassword);
        }
        // Tovra comes first and is valid, so each failure must come from the second database. This
        // shows that the checks go past the first.
        const TListaConexoes conexoes = {Conexao("Tovra", "C:\\Dados\\TOVRA.FDB"), Conexao(caso.banco, caso.auxiliar)};
        try {
            // The step must throw. Reaching ADD_FAILURE means a case got past the checks.
            Efetuar(conexoes, pagina);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), caso.mensagem);
        }
        // The fixture's pagina is shared by all cases, so any event from any case would show here.
        // Nothing may change: no events, no .fbk files, an empty list, the earlier record, and
        // Pronta.
        EXPECT_TRUE(pagina.Eventos.empty());
        EXPECT_TRUE(ArquivosFbk().empty());
        EXPECT_TRUE(backups.empty());
        EXPECT_EQ(Registrados(), Anterior);
        EXPECT_EQ(Situacao(), TSituacaoEtapa::Pronta);
    }
}

// A failure in the busy state (gbak's, the log file's) ends it with the
// error flag, reports the failure and aborts; the settings file holds either this run's whole
// record or the earlier one, never a mix. The step may then start again.
TEST_F(EtapaBackup, AFailureInTheRunFailsTheStepAndTheRecordIsNeverMixed) {
    struct Caso {
        const char* nome;
        const char* quebrarLogEm;  // "": the log never breaks
        bool semAuxiliar;          // TovraAuxiliar.FDB is missing: its gbak fails
        const char* mensagem;      // the failure's message, or its start
        std::size_t fbk;           // backup files left
        bool registrado;           // this run's record in the settings file (else the earlier one)
        TMarco marco;              // the backup in the journal: done only once its run ended
    };
    // Example: in "the log breaks after the backups", both gbak runs finished, so two .fbk files
    // stay and the record is this run's. The mark is still Iniciada because the run never ended.
    // Breaking at "[painel]" or later leaves it Concluida.
    const Caso casos[] = {
        {"gbak fails for the second database", "", true, "Ocorreu um erro. Backup NÃO REALIZADO.\r\nMensagem: Processo retornou erro: ",
         1, false, TMarco::Iniciada},
        {"the log breaks before the first backup", "Preparado backup", false, ErroLog.c_str(), 0, false, TMarco::Nenhum},
        {"the log breaks after the backups", "Arquivo backup salvo no INI", false, ErroLog.c_str(), 2, true,
         TMarco::Iniciada},
        {"the log breaks at the end of the busy state", "[painel]", false, ErroLog.c_str(), 2, true, TMarco::Concluida},
        {"the log breaks in the summary", "Tempo decorrido", false, ErroLog.c_str(), 2, true, TMarco::Concluida},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The files are rebuilt because the previous case may have left .fbk files or a new
        // record. A fresh PaginaMemoria gives each case its own events and break point.
        PrepararArquivos();
        if (caso.semAuxiliar) fs::remove(Dados() / "TovraAuxiliar.FDB");
        PaginaMemoria paginaDoCaso;
        paginaDoCaso.QuebrarLogEm = caso.quebrarLogEm;
        Efetuar(Sistema(), paginaDoCaso);

        const std::vector<std::string>& eventos = paginaDoCaso.Eventos;
        ASSERT_GE(eventos.size(), 3u);
        // The abort must be the last event, and the text after its fixed prefix is taken as the
        // reported message.
        const std::string abortar = eventos.back();
        ASSERT_TRUE(abortar.starts_with("[Abortar] Erro ao realizar backup:\r\n")) << abortar;
        const std::string mensagem = abortar.substr(std::string("[Abortar] Erro ao realizar backup:\r\n").size());
        EXPECT_TRUE(mensagem.starts_with(caso.mensagem)) << mensagem;
        // The two events before the abort must be the error end, then the report with the same
        // message.
        EXPECT_EQ(std::vector<std::string>(eventos.end() - 3, eventos.end() - 1),
                  (std::vector<std::string>{"[Finalizar com erro]", "Erro ao realizar backup: " + mensagem}));
        EXPECT_EQ(ArquivosFbk().size(), caso.fbk);
        const std::string arquivoIni = Registrados();
        // Registro(backups) is built from this run's file names, so a match shows that the whole
        // record was replaced. Otherwise the text must equal the earlier record exactly.
        if (caso.registrado) EXPECT_TRUE(arquivoIni.starts_with(Registro(backups))) << arquivoIni;
        else EXPECT_EQ(arquivoIni, Anterior);
        EXPECT_EQ(Situacao(), TSituacaoEtapa::Falhou);
        EXPECT_EQ(MarcoBackup(), caso.marco);
        // Even after a failure, the derived controls allow the backup to start again.
        EXPECT_TRUE(PodeIniciar());
    }
}

// A database without rows whose recorded backup has rows (what an interrupted restore may leave)
// fails the step: its backup is not recorded in place of the one that has them.
TEST_F(EtapaBackup, AnEmptiedDatabaseDoesNotReplaceTheRecordedBackup) {
    // The first run records a backup of TovraAuxiliar with its one row. That file name is kept to
    // check the message of the second run.
    Efetuar(Sistema(), pagina);
    ASSERT_EQ(Situacao(), TSituacaoEtapa::Concluida) << pagina.Eventos.back();
    const std::string registrado = backups.at(1).ArquivoFBK;
    const std::string registro = Registrados();
    {
        // The connection lives only inside this block, so it is closed before the second run.
        fb::Connection conexao;
        conexao.OpenDatabase("127.0.0.1", std::to_string(servidor->Port()), "C:\\Dados\\TovraAuxiliar.fdb", "SYSDBA",
                             kFirebirdPassword);
        conexao.ExecuteSql("delete from CLIENTE");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // new backup names, a second later

    PaginaMemoria segunda;
    Efetuar(Sistema(), segunda);
    const std::string abortar = segunda.Eventos.back();
    EXPECT_TRUE(abortar.starts_with("[Abortar] Erro ao realizar backup:\r\nO banco TovraAuxiliar (C:\\Dados\\TovraAuxiliar.fdb) "
                                    "está sem registros, e o último backup registrado dele, " +
                                    registrado + ", tem 1: pode ser o que sobrou de um restore interrompido."))
        << abortar;
    // The second run must leave the first run's record untouched and the mark at Iniciada.
    EXPECT_EQ(Registrados(), registro);
    EXPECT_EQ(MarcoBackup(), TMarco::Iniciada);
    EXPECT_EQ(Situacao(), TSituacaoEtapa::Falhou);
}

// A database shut down (an interrupted restore leaves one in single-user shutdown) is not backed
// up: the step stops, says what it found, and the recorded backups stay recorded.
TEST_F(EtapaBackup, AShutDownDatabaseIsNotBackedUp) {
    // Both shutdown modes are tried. The expected message gives mode 2 for single and mode 3 for
    // full, as mapped below.
    for (const char* modo : {"single", "full"}) {
        SCOPED_TRACE(modo);
        PrepararArquivos();
        // gfix with -force 0 shuts the database down at once, without waiting for attachments to
        // end.
        CheckShell("gfix -shut " + std::string(modo) + " -force 0 -user SYSDBA -password " + kFirebirdPassword + " " +
                   ShellQuote(servidor->Address(Dados() / "TovraAuxiliar.FDB")));
        PaginaMemoria paginaDoModo;
        Efetuar(Sistema(), paginaDoModo);
        // The abort is the last event, and for each mode it must match the whole expected text.
        const std::string abortar = paginaDoModo.Eventos.back();
        EXPECT_EQ(abortar, Format("[Abortar] Erro ao realizar backup:\r\nO banco TovraAuxiliar (C:\\Dados\\TovraAuxiliar.fdb) "
                                  "está em modo de desligamento (shutdown, modo %d), como fica um banco cujo restore foi "
                                  "interrompido: o backup dele não foi feito. Verifique o banco e coloque-o online (gfix "
                                  "-online) antes de continuar.",
                                  std::string(modo) == "single" ? 2 : 3));
        EXPECT_EQ(Registrados(), Anterior);
        EXPECT_EQ(Situacao(), TSituacaoEtapa::Falhou);
        // The database is put back online at the end of each mode, before the next mode rebuilds
        // the files.
        CheckShell("gfix -online -user SYSDBA -password " + std::string(kFirebirdPassword) + " " +
                   ShellQuote(servidor->Address(Dados() / "TovraAuxiliar.FDB")));
    }
}

}  // namespace
