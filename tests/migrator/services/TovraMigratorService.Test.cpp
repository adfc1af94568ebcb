// The migration service's file operations on real files of a scratch machine prefix, and "in
// use" as a private Firebird 3.0 server makes it.

#include "migrator/services/TovraRirorizaRazuvaza.Service.h"

#include "framework/Padrao.Utils.h"
#include "migrator/services/TovraRirorizaRazuvaza.Conexoes.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Messages.h"
#include "platform/win/Win.Registry.h"
#include "support/Firebird.h"
#include "support/MigratorServiceAccess.h"
#include "support/TextosEsperados.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <typeinfo>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const std::string kNaoLocal =
    "Este processo só pode ser efetuado na mesma máquina do servidor de banco de dados. - Local: ";

// What `action` raised: its message and whether it was of the plain class or TDBServiceException
// ("" and Nenhuma when it raised nothing).
enum class Classe { Nenhuma, Plana, DBService, Outra };
// FalhaDe returns this value-initialised, with an empty message and Nenhuma, when the action
// returned normally.
struct Falha {
    std::string mensagem;
    Classe classe = Classe::Nenhuma;
};
// Handlers are tried in order, so a TDBServiceException is classed DBService before the general
// Exception handler can see it. Anything not caught by these two handlers leaves FalhaDe and fails
// the test on its own.
template <typename Action>
Falha FalhaDe(Action action) {
    try {
        action();
    } catch (const TDBServiceException& e) {
        return {e.Message(), Classe::DBService};
    } catch (const Exception& e) {
        // Plana only when typeid reports exactly Exception; any other class caught here is Outra,
        // so a test expecting Plana also proves that no subclass was thrown.
        return {e.Message(), typeid(e) == typeid(Exception) ? Classe::Plana : Classe::Outra};
    }
    return {};
}

// Copies every line of the log into a vector so that a whole log can be compared in one EXPECT_EQ.
std::vector<std::string> Linhas(const TStrings& ALog) {
    std::vector<std::string> linhas;
    for (int i = 0; i < ALog.Count(); ++i) linhas.push_back(ALog.Strings(i));
    return linhas;
}

// Same layout as the rename stamp: eight digits, an underscore and six digits, 15 characters.
// Because the width is fixed and zero-padded, comparing two stamps as strings puts them in time
// order, which the rename tests rely on.
std::string Stamp() { return FormatDateTime("yyyymmdd_hhnnss", Now()); }

// A scratch prefix with C:\Dados\ and a service logging to its own list.
class MigratorService : public ::testing::Test {
protected:
    // prefix is declared before servico, so the scratch machine exists before the service is
    // built. log is declared before servico, so it is destroyed after the service that holds a
    // pointer to it.
    MigratorService() {
        fs::create_directories(prefix.DriveC() / "Dados");
        servico.SetLog(&log);
    }
    fs::path Host(const std::string& relative) const { return prefix.DriveC() / relative; }
    // Creates the missing folders first and writes in binary, so the "\r\n" line ends of an ini
    // file reach the disk unchanged.
    void Escrever(const std::string& relative, const std::string& bytes) const {
        fs::create_directories(Host(relative).parent_path());
        std::ofstream(Host(relative), std::ios::binary) << bytes;
    }
    // The names in a folder below C:\.
    std::vector<std::string> Nomes(const std::string& folder) const {
        std::vector<std::string> nomes;
        for (const auto& entry : fs::directory_iterator(Host(folder))) nomes.push_back(entry.path().filename().string());
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }

    ScratchPrefix prefix;
    TStringList log;
    TMigratorService servico;
};

// Without arguments the text is left as given, with its % sequences intact. With arguments they
// fill %s and %d in order.
TEST(TDBServiceExceptionTest, FormatsItsMessageFromArguments) {
    EXPECT_EQ(TDBServiceException("Falha: %s (%d)").Message(), "Falha: %s (%d)");
    EXPECT_EQ(TDBServiceException("Falha: %s (%d)", std::string("C:\\x.fdb"), 32).Message(), "Falha: C:\\x.fdb (32)");
}

// The version comes from the default instance's folder name: 32-bit view first, then 64-bit.
TEST_F(MigratorService, GetVersaoFirebirdReadsTheDefaultInstancesFolderName) {
    // Each case writes both the 32-bit and the 64-bit view, so no value is left over from the case
    // before. A Firebird_4_0 folder and a folder without the Firebird_N_0 form both give 0. The
    // lower-case firebird_3_0 in the 32-bit view wins over Firebird_5_0 in the 64-bit view.
    const std::string chave = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
    struct Caso {
        const char* pasta32;
        const char* pasta64;
        int versao;
    };
    const Caso casos[] = {
        {"", "", 0},
        {"", "C:\\Program Files\\Firebird\\Firebird_5_0\\", 5},
        {"", "C:\\Program Files\\Firebird\\Firebird_3_0\\", 3},
        {"C:\\Program Files (x86)\\Firebird\\firebird_3_0\\", "C:\\Program Files\\Firebird\\Firebird_5_0\\", 3},
        {"", "C:\\Program Files\\Firebird\\Firebird_4_0\\", 0},
        {"", "C:\\Firebird\\", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.pasta32) + " | " + c.pasta64);
        win::RegSetString(chave, "DefaultInstance", c.pasta32, win::KEY_WOW64_32KEY);
        win::RegSetString(chave, "DefaultInstance", c.pasta64, win::KEY_WOW64_64KEY);
        EXPECT_EQ(TMigratorService::GetVersaoFirebird(), c.versao);
    }
}

// The registered uninstall command: the plain Uninstall key first, its subkeys in the registry's
// order, "Firebird" anywhere in the display name ignoring case, empty commands passed over, the
// command returned as it stands.
TEST_F(MigratorService, GetDesinstaladorRegistroFindsTheFirstFirebirdEntry) {
    // The same Uninstall path outside and inside WOW6432Node. Each entry below is a subkey
    // carrying DisplayName and UninstallString.
    const std::string plain = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    const std::string wow = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    struct Entrada {
        std::string chave, nome, comando;
    };
    struct Caso {
        const char* caso;
        std::vector<Entrada> entradas;
        std::string esperado;
    };
    const Caso casos[] = {
        {"nothing registered", {}, ""},
        {"another product only", {{plain + "Editor", "Editor de Texto", "C:\\e\\unins.exe"}}, ""},
        {"the word in lower case", {{plain + "FB", "firebird server 3.0", "C:\\fb\\unins000.exe"}}, "C:\\fb\\unins000.exe"},
        {"an empty command is passed over",
         {{plain + "A FB", "Firebird 2.5", ""}, {plain + "B FB", "Firebird 3.0", "C:\\b.exe"}}, "C:\\b.exe"},
        {"the first in the registry's order",
         {{plain + "Zeta", "Firebird Z", "C:\\z.exe"}, {plain + "alpha", "Firebird A", "C:\\a.exe"}}, "C:\\a.exe"},
        {"the plain key before WOW6432Node",
         {{wow + "A", "Firebird 32", "C:\\w.exe"}, {plain + "Z", "Firebird 64", "C:\\p.exe"}}, "C:\\p.exe"},
        {"WOW6432Node alone", {{wow + "A", "Firebird 32", "\"C:\\w x.exe\" /LOG"}}, "\"C:\\w x.exe\" /LOG"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // Both trees are deleted before each case, so entries from an earlier case cannot be
        // found.
        win::RegDeleteKey("SOFTWARE\\Microsoft");
        win::RegDeleteKey("SOFTWARE\\WOW6432Node");
        for (const Entrada& e : c.entradas) {
            win::RegSetString(e.chave, "DisplayName", e.nome);
            win::RegSetString(e.chave, "UninstallString", e.comando);
        }
        EXPECT_EQ(TMigratorServiceTestAccess::GetDesinstaladorRegistro(), c.esperado);
    }
}

// A fresh service has passed no download block yet.
TEST_F(MigratorService, StartsWithNoDownloadProgress) {
    EXPECT_EQ(TMigratorServiceTestAccess(servico).UltimoBloco(), 0);
}

// The path is trimmed of spaces, tabs and line ends before the check. The .fdb extension matches
// in any case, and the message shows the trimmed path: "  C:\Dados\TOVRA.GDB\t" is reported as
// C:\Dados\TOVRA.GDB. A path of blanks only trims down to the bare prefix.
TEST_F(MigratorService, ValidarBackupWantsAnFdbPathAfterTrimming) {
    struct Caso {
        std::string caminho;
        std::string erro;  // "" when it passes
    };
    const Caso casos[] = {
        {"C:\\Dados\\TOVRA.FDB", ""},
        {"C:\\Dados\\tovra.fdb", ""},
        {"C:\\Dados\\Tovra.Fdb", ""},
        {" \t C:\\Dados\\TOVRA.FDB \r\n", ""},
        {"C:\\Dados\\TOVRA.GDB", "Banco de dados inválido: C:\\Dados\\TOVRA.GDB"},
        {"  C:\\Dados\\TOVRA.GDB\t", "Banco de dados inválido: C:\\Dados\\TOVRA.GDB"},
        {"C:\\Dados\\TOVRAFDB", "Banco de dados inválido: C:\\Dados\\TOVRAFDB"},
        {"C:\\Dados\\TOVRA.FDB.bak", "Banco de dados inválido: C:\\Dados\\TOVRA.FDB.bak"},
        {"   ", "Banco de dados inválido: "},
    };
    for (const Caso& c : casos) {
        // The TConexao arguments here are the name, host, port and database path; only the host
        // and the path vary in these tests.
        const Falha falha = FalhaDe([&] { servico.ValidarBackup(TConexao("Tovra", "127.0.0.1", "3050", c.caminho)); });
        EXPECT_EQ(falha.mensagem, c.erro) << c.caminho;
        EXPECT_EQ(falha.classe, c.erro.empty() ? Classe::Nenhuma : Classe::Plana) << c.caminho;
    }
    // The extension is checked before the host.
    EXPECT_EQ(FalhaDe([&] { servico.ValidarBackup(TConexao("Tovra", "servidor", "", "C:\\x.gdb")); }).mensagem,
              "Banco de dados inválido: C:\\x.gdb");
}

TEST_F(MigratorService, ValidarBackupWantsTheHostExactlyAsThisMachine) {
    const std::string nome = GetNomeComputador();
    ASSERT_NE(LowerCase(nome), UpperCase(nome)) << "the computer name has no letters";
    const std::string ip = GetIPLocal();
    ASSERT_FALSE(ip.empty());
    struct Caso {
        std::string host;
        bool local;
    };
    const Caso casos[] = {
        {"127.0.0.1", true},
        {"localhost", true},
        {ip, true},
        {LowerCase(nome), true},
        {"LOCALHOST", false},
        {"Localhost", false},
        {UpperCase(nome), false},
        {" 127.0.0.1", false},
        {"localhost ", false},
        {"127.0.0.2", false},
        {"servidor", false},
        {"", false},
    };
    for (const Caso& c : casos) {
        const Falha falha = FalhaDe([&] { servico.ValidarBackup(TConexao("Tovra", c.host, "3050", "C:\\Dados\\TOVRA.FDB")); });
        EXPECT_EQ(falha.mensagem, c.local ? "" : kNaoLocal + c.host) << "[" << c.host << "]";
        EXPECT_EQ(falha.classe, c.local ? Classe::Nenhuma : Classe::Plana) << "[" << c.host << "]";
    }
}

// The padded path still finds the held file, because it is trimmed first. Once the handle is
// released at the end of the block, the same call passes.
TEST_F(MigratorService, ValidarBackupRefusesAFileAnotherProgramHolds) {
    Escrever("Dados/TOVRA.FDB", "banco");
    const TConexao local("Tovra", "localhost", "", " C:\\Dados\\TOVRA.FDB ");
    {
        const win::ExclusiveFile held("C:\\Dados\\TOVRA.FDB", win::ExclusiveFile::Mode::Read);
        const Falha falha = FalhaDe([&] { servico.ValidarBackup(local); });
        EXPECT_EQ(falha.mensagem, EmUso);
        EXPECT_EQ(falha.classe, Classe::Plana);
        // The host is checked before the file.
        EXPECT_EQ(FalhaDe([&] { servico.ValidarBackup(TConexao("Tovra", "servidor", "", "C:\\Dados\\TOVRA.FDB")); }).mensagem,
                  kNaoLocal + "servidor");
    }
    EXPECT_EQ(FalhaDe([&] { servico.ValidarBackup(local); }).mensagem, "");
}

// Only a file that another opener holds is in use; a path that finds no file, or names nothing on
// this machine (a share, a drive it does not have, a malformed drive), is not.
TEST_F(MigratorService, ValidarBackupCountsOnlyAHeldFileAsInUse) {
    // Pasta.FDB is a folder with the right extension, so it passes the extension check and is
    // still not counted as a file in use. The forward-slash, lower-case spelling of the held file
    // is still found.
    fs::create_directories(Host("Dados/Pasta.FDB"));
    Escrever("Dados/livre.fdb", "x");
    Escrever("Dados/preso.fdb", "x");
    const win::ExclusiveFile held("C:\\Dados\\preso.fdb", win::ExclusiveFile::Mode::Read);
    struct Caso {
        std::string caminho;
        bool emUso;
    };
    const Caso casos[] = {
        {"C:\\Dados\\preso.fdb", true},
        {"c:/dados/PRESO.FDB", true},
        {"C:\\Dados\\livre.fdb", false},
        {"C:\\Dados\\nada.fdb", false},
        {"C:\\Nada\\nada.fdb", false},
        {"C:\\Dados\\Pasta.FDB", false},
        {"\\\\servidor\\dados\\TOVRA.FDB", false},
        {"//servidor/dados/TOVRA.FDB", false},
        {"D:\\Dados\\TOVRA.FDB", false},
        {"1:\\Dados\\TOVRA.FDB", false},
    };
    for (const Caso& c : casos) {
        const Falha falha = FalhaDe([&] { servico.ValidarBackup(TConexao("Tovra", "localhost", "3050", c.caminho)); });
        EXPECT_EQ(falha.mensagem, c.emUso ? EmUso : "") << c.caminho;
        EXPECT_EQ(falha.classe, c.emUso ? Classe::Plana : Classe::Nenhuma) << c.caminho;
    }
}

// A database that the Firebird server has attached is in use; once detached, it is free again
// while the server still runs.
TEST_F(MigratorService, ValidarBackupRefusesADatabaseTheServerHasAttached) {
    // Before the connection attaches, the database counts as free; while it is attached, after a
    // statement has run, it is EmUso.
    const FirebirdServer server;
    server.CreateDatabase(Host("Dados/TOVRA.FDB"), "create table t (id integer);");
    Escrever("Tovra Sistemas/FDConnectionDefs.ini", "[Tovra]\r\nDriverID=FB\r\nServer=127.0.0.1\r\nPort=" +
                                                        std::to_string(server.Port()) +
                                                        "\r\nDatabase=C:\\Dados\\TOVRA.FDB\r\n");
    fb::ConnectionDefs defs{{"C:\\Tovra Sistemas\\FDConnectionDefs.ini"}};
    defs.Open();
    fb::Connection conexao(defs);
    const TConexao banco("Tovra", "127.0.0.1", std::to_string(server.Port()), "C:\\Dados\\TOVRA.FDB");

    EXPECT_EQ(FalhaDe([&] { servico.ValidarBackup(banco); }).mensagem, "");
    conexao.Open("Tovra", "SYSDBA", kFirebirdPassword);
    conexao.ExecuteSql("insert into t values (1)");
    const Falha falha = FalhaDe([&] { servico.ValidarBackup(banco); });
    EXPECT_EQ(falha.mensagem, EmUso);
    EXPECT_EQ(falha.classe, Classe::Plana);

    conexao.Close();
    // Checks that the server still listens, so that the final free result comes from the detach
    // and not from a stopped server.
    ASSERT_TRUE(LocalPortAccepts(server.Port()));
    EXPECT_EQ(FalhaDe([&] { servico.ValidarBackup(banco); }).mensagem, "");
}

// A definition that names the server by this machine's network address, as one written on
// another machine of the shop does: the connection test reaches the local server, so the database
// is listed, and the backup check counts it as local too.
TEST_F(MigratorService, ADefinitionGivingThisMachinesAddressIsListedAndLocal) {
    // An empty local IP would turn the definition into one without a host, so the test stops
    // early.
    const std::string ip = GetIPLocal();
    ASSERT_NE(ip, "");
    const FirebirdServer server;
    server.CreateDatabase(Host("Dados/TOVRA.FDB"));
    Escrever("Tovra Sistemas/FDConnectionDefs.ini", "[Tovra]\r\nDriverID=FB\r\nServer=" + ip + "\r\nPort=" +
                                                        std::to_string(server.Port()) +
                                                        "\r\nDatabase=C:\\Dados\\TOVRA.FDB\r\n");
    fb::ConnectionDefs defs{{"C:\\Tovra Sistemas\\FDConnectionDefs.ini"}};
    fb::Connection conexao(defs);
    std::vector<std::string> falhas;
    // Every line the loader reports as a failure is collected, and the test expects none. It
    // expects two entries, the first carrying this machine's address, and every entry must pass
    // the backup check.
    const TListaConexoes lista =
        CarregarConexoes(defs, conexao, TOpcoesCarga{}, [&](const std::string& ALinha) { falhas.push_back(ALinha); });
    EXPECT_EQ(falhas, std::vector<std::string>{});
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0]->Host(), ip);
    for (const auto& banco : lista)
        EXPECT_EQ(FalhaDe([&] { servico.ValidarBackup(*banco); }).mensagem, "") << banco->Nome();
}

// ".STAMP" is inserted before the last extension of the file name only, and appended when the name
// has none. Dots in a folder name, as in Dados.v2, are ignored.
TEST_F(MigratorService, RenameExistingFileStampsTheFileNameBeforeItsExtension) {
    struct Caso {
        std::string pasta;     // below C:\, host spelling
        std::string arquivo;   // in that folder
        std::string windows;   // the Windows path
        std::string padrao;    // the renamed file, with STAMP for the stamp
    };
    const Caso casos[] = {
        {"Dados", "BANCO.FDB", "C:\\Dados\\BANCO.FDB", "BANCO.STAMP.FDB"},
        {"Dados", "banco.fdb", "C:\\Dados\\banco.fdb", "banco.STAMP.fdb"},
        {"Dados", "BANCO", "C:\\Dados\\BANCO", "BANCO.STAMP"},
        {"Dados", "a.b.fdb", "C:\\Dados\\a.b.fdb", "a.b.STAMP.fdb"},
        {"Dados.v2", "BANCO", "C:\\Dados.v2\\BANCO", "BANCO.STAMP"},
        {"Dados.v2", "BANCO.FDB", "C:\\Dados.v2\\BANCO.FDB", "BANCO.STAMP.FDB"},
    };
    for (const Caso& c : casos) {
        fs::remove_all(Host(c.pasta));
        Escrever(c.pasta + "/" + c.arquivo, "conteudo");
        const std::string antes = Stamp();
        const std::string novoNome = servico.RenameExistingFile(c.windows);
        const std::string depois = Stamp();
        const std::vector<std::string> nomes = Nomes(c.pasta);
        ASSERT_EQ(nomes.size(), 1u) << c.windows;
        const std::size_t at = c.padrao.find("STAMP");
        const std::string& nome = nomes[0];
        // STAMP has 5 characters and the real stamp has 15. "BANCO.STAMP.FDB" has 15 characters,
        // so the renamed file must have 15 - 5 + 15 = 25.
        ASSERT_EQ(nome.size(), c.padrao.size() - 5 + 15) << nome;
        EXPECT_EQ(nome.substr(0, at), c.padrao.substr(0, at)) << nome;
        EXPECT_EQ(nome.substr(at + 15), c.padrao.substr(at + 5)) << nome;
        const std::string stamp = nome.substr(at, 15);
        EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{8}_\d{6})"))) << nome;
        // The stamp must fall between the clock readings taken before and after the call. The
        // fixed width makes this string comparison a time comparison.
        EXPECT_TRUE(antes <= stamp && stamp <= depois) << stamp;
        EXPECT_EQ(win::ReadAllBytes("C:\\" + c.pasta + "\\" + nome), "conteudo");
        EXPECT_EQ(novoNome, "C:\\" + c.pasta + "\\" + nome);
    }
    // A successful rename writes nothing to the log.
    EXPECT_EQ(log.Count(), 0);
}

// Where no file exists there is nothing to rename: a missing file, a folder, and paths that name
// nothing on this machine (a share, a drive it does not have, a malformed drive).
TEST_F(MigratorService, RenameExistingFileLeavesAPathWithoutAFileAlone) {
    fs::create_directories(Host("Dados/Pasta.FDB"));
    for (const char* caminho : {"C:\\Dados\\NADA.FDB", "C:\\Dados\\Pasta.FDB", "\\\\servidor\\dados\\TOVRA.FDB",
                                "//servidor/dados/TOVRA.FDB", "D:\\Dados\\TOVRA.FDB", "1:\\Dados\\TOVRA.FDB"}) {
        // The inner EXPECT checks that "" is returned; the outer one checks that nothing was
        // raised.
        EXPECT_EQ(FalhaDe([&] { EXPECT_EQ(servico.RenameExistingFile(caminho), ""); }).classe, Classe::Nenhuma) << caminho;
    }
    EXPECT_EQ(Nomes("Dados"), std::vector<std::string>{"Pasta.FDB"});
    EXPECT_EQ(log.Count(), 0);
}

// The second rename in the same second finds its stamped name taken.
TEST_F(MigratorService, RenameExistingFileTwiceInOneSecondFails) {
    // Both renames must fall in the same second for the clash to happen. A run that crossed a
    // second is discarded and tried again, up to five times.
    for (int tentativa = 0; tentativa < 5; ++tentativa) {
        fs::remove_all(Host("Dados"));
        log.Clear();
        const std::string antes = Stamp();
        Escrever("Dados/BANCO.FDB", "primeiro");
        servico.RenameExistingFile("C:\\Dados\\BANCO.FDB");
        Escrever("Dados/BANCO.FDB", "segundo");
        const Falha falha = FalhaDe([&] { servico.RenameExistingFile("C:\\Dados\\BANCO.FDB"); });
        if (Stamp() != antes) continue;  // crossed a second: try again
        // The second rename targets the name the first one took. It fails as TDBServiceException,
        // and that same message is the only log line. Both files keep their content.
        const std::string alvo = "C:\\Dados\\BANCO." + antes + ".FDB";
        EXPECT_EQ(falha.classe, Classe::DBService);
        EXPECT_EQ(falha.mensagem, "Erro ao renomar arquivo: Cannot move \"C:\\Dados\\BANCO.FDB\" to \"" + alvo +
                                      "\". Cannot create a file when that file already exists");
        EXPECT_EQ(Linhas(log), std::vector<std::string>{falha.mensagem});
        EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\BANCO.FDB"), "segundo");
        EXPECT_EQ(win::ReadAllBytes(alvo), "primeiro");
        return;
    }
    FAIL() << "every attempt crossed a second";
}

// With the log detached, failures are still raised, and the list that was attached before stays
// empty.
TEST_F(MigratorService, FailuresWithoutALogStillRaise) {
    servico.SetLog(nullptr);
    Escrever("Dados/BANCO.FDB", "x");
    const win::ExclusiveFile held("C:\\Dados\\BANCO.FDB", win::ExclusiveFile::Mode::Read);
    const Falha falha = FalhaDe([&] { servico.RenameExistingFile("C:\\Dados\\BANCO.FDB"); });
    EXPECT_EQ(falha.classe, Classe::DBService);
    EXPECT_EQ(falha.mensagem.rfind("Erro ao renomar arquivo: Cannot move \"C:\\Dados\\BANCO.FDB\"", 0), 0u) << falha.mensagem;
    // The copy fails on the same held file, and its message carries the copy prefix.
    EXPECT_EQ(FalhaDe([&] { servico.CriarCopiaBancoDados("C:\\Dados\\BANCO.FDB"); }).mensagem.rfind("Erro ao copiar arquivo: ", 0), 0u);
    EXPECT_EQ(log.Count(), 0);
}

// The hook records the log and the old copy at every message pump. Its last call saw only the
// start line and the old, longer copy, so the last pump comes after the start line and before the
// copy is written. The final copy has exactly the new bytes, with no tail of the longer old file.
TEST_F(MigratorService, CriarCopiaBancoDadosCopiesBesideAndLogs) {
    Escrever("Dados/BANCO.FDB", "banco novo");
    Escrever("Dados/BANCO.COPIA.FDB", "copia antiga e mais longa");
    std::vector<std::string> naHoraDasMensagens;
    const auto anterior = win::SetProcessMessagesHook([&] {
        naHoraDasMensagens = Linhas(log);
        naHoraDasMensagens.push_back(win::ReadAllBytes("C:\\Dados\\BANCO.COPIA.FDB"));
    });
    servico.CriarCopiaBancoDados("C:\\Dados\\BANCO.FDB");
    win::SetProcessMessagesHook(anterior);

    const std::string inicio =
        "Criando cópia de segurança do banco de dados: C:\\Dados\\BANCO.FDB para: C:\\Dados\\BANCO.COPIA.FDB";
    EXPECT_EQ(Linhas(log), (std::vector<std::string>{inicio, "Arquivo copiado com sucesso: C:\\Dados\\BANCO.COPIA.FDB"}));
    EXPECT_EQ(naHoraDasMensagens, (std::vector<std::string>{inicio, "copia antiga e mais longa"}));
    EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\BANCO.COPIA.FDB"), "banco novo");
    EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\BANCO.FDB"), "banco novo");
}

// COPIA is placed like the rename stamp: before the last extension of the file name, or appended
// when there is none.
TEST_F(MigratorService, CriarCopiaBancoDadosNamesTheCopyBeforeTheExtension) {
    const std::pair<std::string, std::string> casos[] = {
        {"Dados/BANCO", "C:\\Dados\\BANCO.COPIA"},
        {"Dados.v2/BANCO", "C:\\Dados.v2\\BANCO.COPIA"},
        {"Dados.v2/a.b.fdb", "C:\\Dados.v2\\a.b.COPIA.fdb"},
    };
    for (const auto& [origem, copia] : casos) {
        Escrever(origem, "x");
        std::string windows = "C:\\" + origem;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        servico.CriarCopiaBancoDados(windows);
        EXPECT_TRUE(win::FileExists(copia)) << copia;
        EXPECT_EQ(log.Strings(log.Count() - 1), "Arquivo copiado com sucesso: " + copia);
    }
}

// A missing source fails as a plain Exception before anything is logged. A held source also fails
// as a plain Exception, after one line has been logged. Rename and delete failures, in contrast,
// are TDBServiceException.
TEST_F(MigratorService, CriarCopiaBancoDadosFailures) {
    Falha falha = FalhaDe([&] { servico.CriarCopiaBancoDados("C:\\Dados\\NADA.FDB"); });
    EXPECT_EQ(falha.mensagem, "Erro ao copiar arquivo: Arquivo de origem não existe para ser copiado: C:\\Dados\\NADA.FDB");
    EXPECT_EQ(falha.classe, Classe::Plana);
    EXPECT_EQ(log.Count(), 0);

    Escrever("Dados/BANCO.FDB", "x");
    const win::ExclusiveFile held("C:\\Dados\\BANCO.FDB", win::ExclusiveFile::Mode::Read);
    falha = FalhaDe([&] { servico.CriarCopiaBancoDados("C:\\Dados\\BANCO.FDB"); });
    EXPECT_EQ(falha.mensagem, "Erro ao copiar arquivo: Cannot copy \"C:\\Dados\\BANCO.FDB\" to "
                              "\"C:\\Dados\\BANCO.COPIA.FDB\". The process cannot access the file because it is "
                              "being used by another process");
    EXPECT_EQ(falha.classe, Classe::Plana);
    EXPECT_EQ(log.Count(), 1);
}

// A file is removed, and a folder is removed with its subfolder and files. A missing path and a
// path below a file are passed over without error. The parent folders stay, and nothing is logged.
TEST_F(MigratorService, DeletarArquivoDeletesAFileAFolderOrNothing) {
    TMigratorServiceTestAccess acesso(servico);
    Escrever("Dados/BANCO.FDB", "x");
    Escrever("Firebird/Firebird_3_0/intl/fbintl.conf", "x");
    Escrever("Firebird/Firebird_3_0/firebird.conf", "x");
    acesso.DeletarArquivo("C:\\Dados\\BANCO.FDB");
    acesso.DeletarArquivo("C:\\Firebird\\Firebird_3_0");
    acesso.DeletarArquivo("C:\\Firebird\\Nada");
    acesso.DeletarArquivo("C:\\Dados\\BANCO.FDB\\abaixo");
    EXPECT_FALSE(fs::exists(Host("Dados/BANCO.FDB")));
    EXPECT_FALSE(fs::exists(Host("Firebird/Firebird_3_0")));
    EXPECT_TRUE(fs::is_directory(Host("Firebird")));
    EXPECT_TRUE(fs::is_directory(Host("Dados")));
    EXPECT_EQ(log.Count(), 0);
}

// A refused delete leaves the file in place, raises TDBServiceException, and logs the same message
// it raises.
TEST_F(MigratorService, DeletarArquivoRefusedIsLoggedAndRaised) {
    Escrever("Dados/BANCO.FDB", "x");
    const win::ExclusiveFile held("C:\\Dados\\BANCO.FDB", win::ExclusiveFile::Mode::Read);
    const Falha falha = FalhaDe([&] { TMigratorServiceTestAccess(servico).DeletarArquivo("C:\\Dados\\BANCO.FDB"); });
    EXPECT_EQ(falha.mensagem, "Erro ao deletar arquivo: Cannot delete \"C:\\Dados\\BANCO.FDB\". The process cannot "
                              "access the file because it is being used by another process");
    EXPECT_EQ(falha.classe, Classe::DBService);
    EXPECT_EQ(Linhas(log), std::vector<std::string>{falha.mensagem});
    EXPECT_TRUE(fs::exists(Host("Dados/BANCO.FDB")));
}

// A failed rename is logged and raised as TDBServiceException with the prefixed system message.
TEST_F(MigratorService, RenameExistingFileOfAHeldFileIsLoggedAndRaised) {
    Escrever("Dados/BANCO.FDB", "x");
    const win::ExclusiveFile held("C:\\Dados\\BANCO.FDB", win::ExclusiveFile::Mode::Read);
    const Falha falha = FalhaDe([&] { servico.RenameExistingFile("C:\\Dados\\BANCO.FDB"); });
    EXPECT_TRUE(std::regex_match(falha.mensagem,
                                 std::regex(R"(Erro ao renomar arquivo: Cannot move "C:\\Dados\\BANCO\.FDB" to )"
                                            R"("C:\\Dados\\BANCO\.\d{8}_\d{6}\.FDB"\. The process cannot access the )"
                                            R"(file because it is being used by another process)")))
        << falha.mensagem;
    EXPECT_EQ(falha.classe, Classe::DBService);
    EXPECT_EQ(Linhas(log), std::vector<std::string>{falha.mensagem});
    EXPECT_EQ(Nomes("Dados"), std::vector<std::string>{"BANCO.FDB"});
}

// Below 1024 bytes, negative values included, the count is printed as "N bytes". From 1024 the
// unit is KB, from 1048576 MB and from 1073741824 GB, with GB as the largest unit: 5000000000000 /
// 1073741824 = 4656.61 GB. The unit is chosen from the byte count and not from the rounded value,
// so 1048575 / 1024 = 1023.999 prints as 1024.00 KB and not 1.00 MB.
TEST(MigratorServiceFormatarTamanho, UsesTheLocaleDecimalSeparator) {
    struct Caso {
        std::int64_t bytes;
        std::string ponto;
        std::string virgula;
    };
    const Caso casos[] = {
        {0, "0 bytes", "0 bytes"},
        {-1, "-1 bytes", "-1 bytes"},
        {-1073741824, "-1073741824 bytes", "-1073741824 bytes"},
        {1023, "1023 bytes", "1023 bytes"},
        {1024, "1.00 KB", "1,00 KB"},
        {1536, "1.50 KB", "1,50 KB"},
        {1048575, "1024.00 KB", "1024,00 KB"},
        {1048576, "1.00 MB", "1,00 MB"},
        {1572864, "1.50 MB", "1,50 MB"},
        {1073741823, "1024.00 MB", "1024,00 MB"},
        {1073741824, "1.00 GB", "1,00 GB"},
        {3221225472, "3.00 GB", "3,00 GB"},
        {5000000000000, "4656.61 GB", "4656,61 GB"},
    };
    // The separator is set for the whole process, so the original settings are restored after both
    // passes.
    const TFormatSettings original = FormatSettings();
    for (const char separador : {'.', ','}) {
        TFormatSettings settings = original;
        settings.DecimalSeparator = separador;
        SetFormatSettings(settings);
        for (const Caso& c : casos)
            EXPECT_EQ(TMigratorServiceTestAccess::FormatarTamanho(c.bytes), separador == '.' ? c.ponto : c.virgula)
                << c.bytes;
    }
    SetFormatSettings(original);
}

}  // namespace
