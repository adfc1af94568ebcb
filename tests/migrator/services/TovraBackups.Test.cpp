// The backup records, their file names and the settings file (TovraRirorizaRazuvaza.Backups),
// and the database list's rules that need no server (TovraRirorizaRazuvaza.Conexoes). The
// settings file is a scratch file, never the one beside the program.
#include "migrator/services/TovraRirorizaRazuvaza.Backups.h"
#include "migrator/services/TovraRirorizaRazuvaza.Conexoes.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.IniFiles.h"
#include "platform/win/Win.Paths.h"
#include "support/FormatoBrasil.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// Reads in binary so the \r\n line endings are compared exactly as written.
std::string Ler(const fs::path& AArquivo) {
    std::ifstream entrada(AArquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
}

// Writes in binary so the given text, \r\n included, lands byte for byte.
void Gravar(const fs::path& AArquivo, const std::string& ATexto) { std::ofstream(AArquivo, std::ios::binary) << ATexto; }

// Only the name and the path vary between the test connections; host and port are fixed.
std::shared_ptr<TConexao> Conexao(const std::string& ANome, const std::string& ACaminho) {
    return std::make_shared<TConexao>(ANome, "127.0.0.1", "3050", ACaminho);
}

class BackupsIni : public testing::Test {
protected:
    // The Brazilian date format is fixed because the UltimoBackup values are written and read as
    // dd/mm/yyyy.
    void SetUp() override {
        testing_support::FixarFormatoBrasil();
    }

    fs::path Arquivo() const { return pasta.Path() / "RirorizaRazuvaza.ini"; }
    TRegistrarLinha Registrar() {
        return [this](const std::string& ALinha) { linhas.push_back(ALinha); };
    }

    // Members are built in declaration order. The scratch folder must exist before the settings
    // file is opened on its Windows path, and the backups object reads and writes through that
    // file.
    ScratchDir pasta{"rr-backups-ini"};
    TIniFile ini{win::ToWindowsPath(pasta.Path() / "RirorizaRazuvaza.ini")};
    TBackupsIni backups{ini};
    std::vector<std::string> linhas;
};

// ---- Names ---------------------------------------------------------------------------------------

TEST(Backups, KeyOfADatabase) {
    // The key is "BackupFile_" followed by the connection name, unchanged.
    EXPECT_EQ(GetChaveBackup("Tovra"), "BackupFile_Tovra");
    EXPECT_EQ(GetChaveBackup("TovraAuxiliar"), "BackupFile_TovraAuxiliar");
}

// The backup name is the database path without its extension, then _yyyymmdd_hhnnss, then .fbk.
// Only the last dot starts the extension, so MY_DB.v2.FDB keeps ".v2", and a path with no
// extension just gets the stamp added.
TEST(Backups, BackupFileNames) {
    struct Caso {
        const char* banco;
        TDateTime instante;
        const char* arquivo;
    };
    const Caso casos[] = {
        {"C:\\Tovra Sistemas\\TOVRA.FDB", EncodeDateTime(2025, 10, 6, 14, 30, 5),
         "C:\\Tovra Sistemas\\TOVRA_20251006_143005.fbk"},
        {"C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.fdb", EncodeDateTime(2025, 1, 2, 3, 4, 5),
         "C:\\Tovra Sistemas\\Lumbrel\\TovraPDV_20250102_030405.fbk"},
        {"C:\\Dados\\MY_DB.v2.FDB", EncodeDateTime(2024, 12, 31, 23, 59, 59), "C:\\Dados\\MY_DB.v2_20241231_235959.fbk"},
        {"TOVRA.FDB", EncodeDateTime(2025, 10, 6, 0, 0, 0), "TOVRA_20251006_000000.fbk"},  // no folder
        {"C:\\Dados\\SEMEXTENSAO", EncodeDateTime(2025, 10, 6, 14, 30, 5), "C:\\Dados\\SEMEXTENSAO_20251006_143005.fbk"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.banco);
        EXPECT_EQ(NomeArquivoBackup(caso.banco, caso.instante), caso.arquivo);
    }
}

// A trailing _8digits_6digits stamp is removed only when some text comes before it. The extension
// is then replaced by lowercase .fdb. A 7-digit date, other separators or an empty name keep the
// stamp.
TEST(Backups, DatabaseOfABackupFileLosesOnlyTheStamp) {
    const std::pair<const char*, const char*> casos[] = {
        {"C:\\Tovra Sistemas\\TOVRA_20251006_143005.fbk", "C:\\Tovra Sistemas\\TOVRA.fdb"},
        {"C:\\Dados\\MY_DB_20251006_143005.fbk", "C:\\Dados\\MY_DB.fdb"},
        {"C:\\Dados\\NOSTAMP.fbk", "C:\\Dados\\NOSTAMP.fdb"},
        {"C:\\Dados\\MY_DB.fbk", "C:\\Dados\\MY_DB.fdb"},
        {"C:\\Dados\\TOVRA_2025100_143005.fbk", "C:\\Dados\\TOVRA_2025100_143005.fdb"},   // seven digits: no stamp
        {"C:\\Dados\\TOVRA-20251006-143005.fbk", "C:\\Dados\\TOVRA-20251006-143005.fdb"}, // other separators
        {"C:\\Dados\\_20251006_143005.fbk", "C:\\Dados\\_20251006_143005.fdb"},           // nothing before the stamp
        {"C:\\Dados\\TOVRA_20251006_143005", "C:\\Dados\\TOVRA.fdb"},                      // no extension
        {"TOVRA_20251006_143005.fbk", "TOVRA.fdb"},                                        // no folder
    };
    for (const auto& [arquivo, banco] : casos) {
        SCOPED_TRACE(arquivo);
        EXPECT_EQ(CaminhoBancoDoBackup(arquivo), banco);
    }
    // The naming rule and the derivation undo each other.
    EXPECT_EQ(CaminhoBancoDoBackup(NomeArquivoBackup("C:\\A B\\X_Y.FDB", Now())), "C:\\A B\\X_Y.fdb");
}

TEST(Backups, PreparedRecordsShareTheirDatabases) {
    // The records hold shared pointers to the connections, so the connections outlive the list
    // being reset.
    auto lista = std::make_unique<TListaConexoes>(TListaConexoes{
        Conexao("Tovra", "C:\\Tovra Sistemas\\TOVRA.FDB"),
        Conexao("TovraAuxiliar", "C:\\Tovra Sistemas\\TovraAuxiliar.fdb")});
    std::vector<std::string> linhas;
    const TDateTime antes = Now();
    const TListaBackups backups = PrepararBackups(*lista, [&](const std::string& ALinha) { linhas.push_back(ALinha); });
    lista.reset();  // the list is rebuilt: the records keep their databases

    ASSERT_EQ(backups.size(), 2u);
    const std::regex nome(R"(C:\\Tovra Sistemas\\TOVRA_(\d{8}_\d{6})\.fbk)");
    std::smatch partes;
    ASSERT_TRUE(std::regex_match(backups[0].ArquivoFBK, partes, nome)) << backups[0].ArquivoFBK;
    // The fixed-width yyyymmdd_hhnnss form sorts as text in time order, so a string comparison
    // shows the stamp is not earlier than the moment before the call.
    EXPECT_GE(partes[1].str(), FormatDateTime("yyyymmdd_hhnnss", antes));
    EXPECT_TRUE(backups[1].ArquivoFBK.starts_with("C:\\Tovra Sistemas\\TovraAuxiliar_")) << backups[1].ArquivoFBK;
    EXPECT_EQ(backups[0].Conexao->Nome(), "Tovra");
    EXPECT_EQ(backups[1].Conexao->Caminho(), "C:\\Tovra Sistemas\\TovraAuxiliar.fdb");
    for (const TBackupInfo& info : backups) EXPECT_FALSE(info.BackupConcluido);
    // One "Preparado backup" line is logged per record, in list order.
    EXPECT_EQ(linhas, (std::vector<std::string>{
                          "Preparado backup: C:\\Tovra Sistemas\\TOVRA.FDB -> " + backups[0].ArquivoFBK,
                          "Preparado backup: C:\\Tovra Sistemas\\TovraAuxiliar.fdb -> " + backups[1].ArquivoFBK}));
}

// ---- Database list rules -----------------------------------------------------------------------

TEST(Conexoes, PointOfSaleFilter) {
    // Only the exact name PDV, in any case, passes with the box checked, and every other name
    // passes only unchecked. PDV2 counts as another name.
    struct Caso {
        const char* nome;
        bool semPDV;  // passes with the box unchecked
        bool comPDV;  // passes with the box checked
    };
    const Caso casos[] = {
        {"Tovra", true, false}, {"PDV", false, true}, {"pdv", false, true}, {"PDV2", true, false}, {"Outro", true, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(DefinicaoNoFiltro(caso.nome, false), caso.semPDV);
        EXPECT_EQ(DefinicaoNoFiltro(caso.nome, true), caso.comPDV);
    }
}

TEST(Conexoes, AuxiliaryPath) {
    // The auxiliary database sits in the folder of the given path; a trailing backslash means the
    // path already is a folder. With no folder, or an empty path, the bare name is returned.
    EXPECT_EQ(CaminhoAuxiliar("C:\\Tovra Sistemas\\TOVRA.FDB"), "C:\\Tovra Sistemas\\TovraAuxiliar.fdb");
    EXPECT_EQ(CaminhoAuxiliar("C:\\Tovra Sistemas\\Dados\\"), "C:\\Tovra Sistemas\\Dados\\TovraAuxiliar.fdb");
    EXPECT_EQ(CaminhoAuxiliar("TOVRA.FDB"), "TovraAuxiliar.fdb");
    EXPECT_EQ(CaminhoAuxiliar(""), "TovraAuxiliar.fdb");
}

TEST(Conexoes, PortForcedTo3050) {
    using L = std::vector<std::string>;
    // The Port key is matched ignoring case and surrounding spaces. The first match is rewritten
    // as Port=3050 and later ones are kept, as with PORT=9. A key like Portal does not match, so
    // Port=3050 is appended at the end.
    EXPECT_EQ(ParametrosComPorta3050({"DriverID=FB", "Port=3051", "Database=x"}), (L{"DriverID=FB", "Port=3050", "Database=x"}));
    EXPECT_EQ(ParametrosComPorta3050({" port = 3051", "PORT=9"}), (L{"Port=3050", "PORT=9"}));
    EXPECT_EQ(ParametrosComPorta3050({"DriverID=FB", "Portal=1"}), (L{"DriverID=FB", "Portal=1", "Port=3050"}));
}

// ---- The settings file ---------------------------------------------------------------------------

TEST_F(BackupsIni, SavedThenLoaded) {
    const TListaBackups feitos = {
        {Conexao("Tovra", "C:\\Tovra Sistemas\\TOVRA.FDB"), "C:\\Tovra Sistemas\\TOVRA_20251006_143005.fbk", true},
        {Conexao("TovraAuxiliar", "C:\\Tovra Sistemas\\TovraAuxiliar.fdb"),
         "C:\\Tovra Sistemas\\TovraAuxiliar_20251006_143006.fbk", true},
    };
    // Each record is written as BackupFile_<name>, in list order, followed by UltimoBackup as
    // dd/mm/yyyy hh:nn:ss. One log line is written per record.
    backups.Salvar(feitos, EncodeDateTime(2025, 10, 6, 14, 31, 0), Registrar());
    EXPECT_EQ(Ler(Arquivo()),
              "[Backups]\r\n"
              "BackupFile_Tovra=C:\\Tovra Sistemas\\TOVRA_20251006_143005.fbk\r\n"
              "BackupFile_TovraAuxiliar=C:\\Tovra Sistemas\\TovraAuxiliar_20251006_143006.fbk\r\n"
              "UltimoBackup=06/10/2025 14:31:00\r\n");
    EXPECT_EQ(linhas, (std::vector<std::string>{
                          "Arquivo backup salvo no INI: Tovra -> C:\\Tovra Sistemas\\TOVRA_20251006_143005.fbk",
                          "Arquivo backup salvo no INI: TovraAuxiliar -> C:\\Tovra Sistemas\\TovraAuxiliar_20251006_143006.fbk"}));

    linhas.clear();
    // Loading rebuilds each connection from its key. The name comes from the key suffix and the
    // path from CaminhoBancoDoBackup; host and port are localhost and 3050, and no record is
    // marked concluded. Each record logs two lines.
    const TListaBackups lidos = backups.Carregar(Registrar());
    ASSERT_EQ(lidos.size(), 2u);
    struct Esperado {
        const char* nome;
        const char* caminho;
    };
    const Esperado esperados[] = {{"Tovra", "C:\\Tovra Sistemas\\TOVRA.fdb"},
                                  {"TovraAuxiliar", "C:\\Tovra Sistemas\\TovraAuxiliar.fdb"}};
    for (std::size_t i = 0; i < lidos.size(); ++i) {
        SCOPED_TRACE(esperados[i].nome);
        EXPECT_EQ(lidos[i].Conexao->Nome(), esperados[i].nome);
        EXPECT_EQ(lidos[i].Conexao->Caminho(), esperados[i].caminho);
        EXPECT_EQ(lidos[i].Conexao->Host(), "localhost");
        EXPECT_EQ(lidos[i].Conexao->Porta(), "3050");
        EXPECT_EQ(lidos[i].ArquivoFBK, feitos[i].ArquivoFBK);
        EXPECT_FALSE(lidos[i].BackupConcluido);
    }
    EXPECT_EQ(linhas, (std::vector<std::string>{
                          "Arquivo backup carregado do INI: Tovra -> C:\\Tovra Sistemas\\TOVRA_20251006_143005.fbk",
                          "Será restaurado para: C:\\Tovra Sistemas\\TOVRA.fdb",
                          "Arquivo backup carregado do INI: TovraAuxiliar -> C:\\Tovra Sistemas\\TovraAuxiliar_20251006_143006.fbk",
                          "Será restaurado para: C:\\Tovra Sistemas\\TovraAuxiliar.fdb"}));
}

TEST_F(BackupsIni, ASecondRunReplacesItsKeysInPlaceAndKeepsTheOthers) {
    // Existing keys are updated where they stand, and a new key is appended after UltimoBackup.
    // Other keys and sections are kept. At midnight UltimoBackup holds only the date.
    Gravar(Arquivo(),
           "[Backups]\r\nBackupFile_PDV=C:\\L\\TovraPDV_20250101_010101.fbk\r\nBackupFile_Tovra=C:\\T\\TOVRA_20250101_010101.fbk\r\n"
           "UltimoBackup=01/01/2025 01:01:01\r\n\r\n[Outra]\r\nChave=1\r\n");
    backups.Salvar({{Conexao("Tovra", "C:\\T\\TOVRA.FDB"), "C:\\T\\TOVRA_20251006_143005.fbk", true},
                    {Conexao("TovraAuxiliar", "C:\\T\\TovraAuxiliar.fdb"), "C:\\T\\TovraAuxiliar_20251006_143005.fbk", true}},
                   EncodeDateTime(2025, 10, 6, 0, 0, 0), Registrar());
    EXPECT_EQ(Ler(Arquivo()),
              "[Backups]\r\nBackupFile_PDV=C:\\L\\TovraPDV_20250101_010101.fbk\r\nBackupFile_Tovra=C:\\T\\TOVRA_20251006_143005.fbk\r\n"
              "UltimoBackup=06/10/2025\r\nBackupFile_TovraAuxiliar=C:\\T\\TovraAuxiliar_20251006_143005.fbk\r\n\r\n"
              "[Outra]\r\nChave=1\r\n");  // midnight: the date alone
    const TListaBackups lidos = backups.Carregar(Registrar());
    // Records load in file order: PDV first, then Tovra, then TovraAuxiliar.
    ASSERT_EQ(lidos.size(), 3u);
    EXPECT_EQ(lidos[0].Conexao->Nome(), "PDV");
    EXPECT_EQ(lidos[0].Conexao->Caminho(), "C:\\L\\TovraPDV.fdb");
    EXPECT_EQ(lidos[2].Conexao->Nome(), "TovraAuxiliar");
}

// The keys and UltimoBackup of a run land together before any of them is reported: a report that
// fails (the log file) cannot leave the file with the keys of two runs.
TEST_F(BackupsIni, ARunIsRecordedWholeBeforeItIsReported) {
    // The reporter throws on its first call. The file must still hold both new keys and the new
    // UltimoBackup, not a mix of the two runs.
    const std::string anterior = "[Backups]\r\nBackupFile_Tovra=C:\\T\\TOVRA_20250101_010101.fbk\r\n"
                                 "BackupFile_TovraAuxiliar=C:\\T\\TovraAuxiliar_20250101_010101.fbk\r\nUltimoBackup=01/01/2025 01:01:01\r\n";
    Gravar(Arquivo(), anterior);
    const TListaBackups feitos = {
        {Conexao("Tovra", "C:\\T\\TOVRA.FDB"), "C:\\T\\TOVRA_20251006_143005.fbk", true},
        {Conexao("TovraAuxiliar", "C:\\T\\TovraAuxiliar.fdb"), "C:\\T\\TovraAuxiliar_20251006_143006.fbk", true}};
    EXPECT_THROW(backups.Salvar(feitos, EncodeDateTime(2025, 10, 6, 14, 31, 0),
                                [](const std::string&) { throw EOSError("Cannot open file \"x.log\". Access is denied", 5); }),
                 EOSError);
    EXPECT_EQ(Ler(Arquivo()), "[Backups]\r\nBackupFile_Tovra=C:\\T\\TOVRA_20251006_143005.fbk\r\n"
                              "BackupFile_TovraAuxiliar=C:\\T\\TovraAuxiliar_20251006_143006.fbk\r\nUltimoBackup=06/10/2025 14:31:00\r\n");
}

TEST_F(BackupsIni, LoadSkipsEmptyValuesAndOtherKeys) {
    // The empty BackupFile_Tovra is skipped. So is backupfile_x, whose key differs in case, and
    // UltimoBackup is not a record. Only PDV loads, with its two log lines.
    Gravar(Arquivo(), "[Backups]\r\nBackupFile_Tovra=\r\nbackupfile_x=C:\\x_20250101_010101.fbk\r\nUltimoBackup=01/01/2025\r\n"
                      "BackupFile_PDV=C:\\L\\TovraPDV_20250101_010101.fbk\r\n");
    const TListaBackups lidos = backups.Carregar(Registrar());
    ASSERT_EQ(lidos.size(), 1u);
    EXPECT_EQ(lidos[0].Conexao->Nome(), "PDV");
    EXPECT_EQ(linhas.size(), 2u);
}

// Three ways of having no record key: no file, no Backups section, or only other keys. Each raises
// the same exception and logs exactly one ERRO line.
TEST_F(BackupsIni, LoadWithoutAnyBackupKeyFails) {
    const std::pair<const char*, const char*> casos[] = {
        {"no file", nullptr},
        {"no section", "[Outra]\r\nBackupFile_Tovra=C:\\T\\TOVRA_20250101_010101.fbk\r\n"},
        {"other keys only", "[Backups]\r\nUltimoBackup=01/01/2025\r\nbackupfile_Tovra=C:\\x.fbk\r\n"},
    };
    for (const auto& [nome, conteudo] : casos) {
        SCOPED_TRACE(nome);
        // The file is removed on each pass so that an earlier case's content does not reach the
        // next one.
        fs::remove(Arquivo());
        if (conteudo != nullptr) Gravar(Arquivo(), conteudo);
        linhas.clear();
        try {
            backups.Carregar(Registrar());
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            EXPECT_STREQ(E.what(), "Nenhum arquivo de backup salvo no INI. Execute a etapa de Backup primeiro.");
        }
        EXPECT_EQ(linhas, std::vector<std::string>{"ERRO: Nenhum arquivo de backup encontrado no INI."});
    }
}

TEST_F(BackupsIni, ExistingBackupsAndTheirList) {
    // Existe is true only when some recorded backup file is really on disk. When none exists,
    // Linhas shows the last backup to the minute, without seconds. When one exists, it lists
    // "name: path" only for the existing files, and the unreadable date adds nothing.
    EXPECT_FALSE(backups.Existe());  // no file
    EXPECT_TRUE(backups.Linhas().empty());
    const fs::path fbk = pasta.Path() / "TOVRA_20251006_143005.fbk";
    Gravar(fbk, "fbk");
    const std::string existente = win::ToWindowsPath(fbk);
    Gravar(Arquivo(), "[Backups]\r\nBackupFile_PDV=C:\\Nada\\PDV_20251006_143005.fbk\r\nUltimoBackup=06/10/2025 14:30:05\r\n");
    EXPECT_FALSE(backups.Existe());
    EXPECT_EQ(backups.Linhas(), std::vector<std::string>{"Último backup: 06/10/2025 14:30"});
    Gravar(Arquivo(), "[Backups]\r\nBackupFile_PDV=C:\\Nada\\PDV_20251006_143005.fbk\r\nBackupFile_Tovra=" + existente +
                          "\r\nbackupfile_x=" + existente + "\r\nUltimoBackup=ilegível\r\n");
    EXPECT_TRUE(backups.Existe());
    EXPECT_EQ(backups.Linhas(), std::vector<std::string>{"Tovra: " + existente});
}

TEST_F(BackupsIni, AnUnwritableFileRaises) {
    // A folder in place of the file makes the write fail. Salvar raises EOSError before any line
    // is reported.
    fs::create_directory(Arquivo());  // a folder where the file should be
    const TListaBackups feitos = {{Conexao("Tovra", "C:\\T\\TOVRA.FDB"), "C:\\T\\TOVRA_20251006_143005.fbk", true}};
    EXPECT_THROW(backups.Salvar(feitos, Now(), Registrar()), EOSError);
    EXPECT_TRUE(linhas.empty());
}

}  // namespace
