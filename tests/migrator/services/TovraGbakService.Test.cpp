// The gbak runner's own logic: command lines, the instance and version rules, and the running of
// the tool (pipe, pieces, exit codes, failures). The tool here is a script in a scratch prefix;
// the runner against the real gbak and a real server is in TovraGbakIntegration.Test.cpp.

#include "migrator/services/Tovra.Gbak.Service.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.CommandLine.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Messages.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Prefix.h"
#include "platform/win/Win.Registry.h"
#include "platform/win/Win.SystemInfo.h"
#include "support/ScratchPrefix.h"
#include "support/TextosEsperados.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The registry key whose DefaultInstance value names the Firebird folder the runner uses.
const char* const kInstancias = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";

// Script lines: $arquivo is the host path of the last argument (the backup file of a backup).
const std::string kArquivo = "for fbk; do :; done\n"
                             "arquivo=\"$RR_PREFIX/drive_c/$(printf '%s' \"${fbk#?:\\\\}\" | tr '\\\\' /)\"\n"
                             "mkdir -p \"$(dirname \"$arquivo\")\"\n";
// ... and a backup that ends as gbak's does: a file of 3 bytes and the completion line.
const std::string kConclusao = "gbak:closing file, committing, and finishing. 3 bytes written\n";
// A complete fake backup: the file gets the 3 bytes "fbk" and the output ends with a completion
// line naming 3 bytes, so every completion check passes. printf '%s' prints kConclusao literally,
// line break included.
const std::string kConcluir = kArquivo + "printf fbk > \"$arquivo\"\nprintf '%s' '" + kConclusao + "'\n";

// One call of the runner's callback: the text and whether it was sent as an error.
struct Chamada {
    std::string texto;
    bool erro;
};

// Whether `texto` is whole UTF-8 characters (no sequence cut at either end).
bool Utf8Valido(const std::string& texto) {
    // Walks one character at a time, taking its length from the lead byte. A continuation byte in
    // a lead position, or a byte of 0xF8 or above, gives 0 and fails. Example: ç is C3 A7. C3
    // masked with E0 is C0, so 2 bytes, and A7 masked with C0 is 80, a continuation. A lone C3 at
    // the end fails because i + 2 passes the size.
    for (std::size_t i = 0; i < texto.size();) {
        const auto byte = static_cast<unsigned char>(texto[i]);
        const std::size_t tamanho = byte < 0x80             ? 1
                                    : (byte & 0xE0) == 0xC0 ? 2
                                    : (byte & 0xF0) == 0xE0 ? 3
                                    : (byte & 0xF8) == 0xF0 ? 4
                                                            : 0;
        if (tamanho == 0 || i + tamanho > texto.size()) return false;
        for (std::size_t j = 1; j < tamanho; ++j)
            if ((static_cast<unsigned char>(texto[i + j]) & 0xC0) != 0x80) return false;
        i += tamanho;
    }
    return true;
}

// Installs a "process pending window messages" hook for its lifetime.
class ProcessMessagesHook {
public:
    // Installs the hook and keeps the one it replaced. The destructor puts that one back, so hooks
    // nest.
    explicit ProcessMessagesHook(std::function<void()> hook)
        : FAnterior(win::SetProcessMessagesHook(std::move(hook))) {}
    ~ProcessMessagesHook() { win::SetProcessMessagesHook(std::move(FAnterior)); }
    // Not copyable, so the previous hook is restored exactly once.
    ProcessMessagesHook(const ProcessMessagesHook&) = delete;
    ProcessMessagesHook& operator=(const ProcessMessagesHook&) = delete;

private:
    std::function<void()> FAnterior;
};

class GbakServiceTest : public ::testing::Test {
protected:
    void SetUp() override { win::CreatePrefix(); }

    // Registers a default instance in `view` and puts a gbak.exe script with `body` in it.
    void InstalarGbak(const std::string& pasta, const std::string& body, win::REGSAM view = win::KEY_WOW64_64KEY) {
        // Writes in the given registry view, so a test can choose the view the runner finds the
        // instance in.
        win::RegSetString(kInstancias, "DefaultInstance", pasta, view);
        const std::filesystem::path folder = win::ToHostPath(pasta);
        std::filesystem::create_directories(folder);
        const std::filesystem::path script = folder / "gbak.exe";
        // A shell script stands in for gbak.exe; owner_all makes it executable.
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }

    TGBakCallback Registrar() {
        return [this](const std::string& texto, bool erro) { FChamadas.push_back({texto, erro}); };
    }

    // Keeps only the tool's output: error lines and the separator the runner adds on failure are
    // left out.
    std::string Saida() const {
        std::string texto;
        for (const Chamada& c : FChamadas)
            if (!c.erro && c.texto != testing_support::Separador) texto += c.texto;
        return texto;
    }

    testing_support::ScratchPrefix FPrefix;
    std::vector<Chamada> FChamadas;
};

// The folder form with a trailing backslash, which VersaoDaInstancia reads as version 3.
const std::string kFb3 = "C:\\Program Files\\Firebird\\Firebird_3_0\\";

// ComandoBackup's second argument is the worker count and the third the version. Only version 5
// gets -par, so versions 3 and 0 leave a double blank where it would go. Text in the paths that
// looks like options, such as -zip, -v or -par 3, is left alone.
TEST(GbakCommandLines, BackupDropsOptionsOnlyFromTheOptionPart) {
    const TGBakService servico;
    const std::string gbak = "C:\\Program Files\\Firebird\\Firebird_3_0\\gbak.exe";
    EXPECT_EQ(servico.ComandoBackup(gbak, 3, 3, "C:\\a -zip\\x-v .fdb", "C:\\b.fbk"),
              "\"" + gbak +
                  "\" -b -t -v  -g -l  -user SYSDBA -password ravenpost \"C:\\a -zip\\x-v .fdb\" \"C:\\b.fbk\"");
    EXPECT_EQ(servico.ComandoBackup(gbak, 3, 5, "C:\\a.fdb", "C:\\-par 3.fbk"),
              "\"" + gbak +
                  "\" -b -t -v  -g -l -par 3 -user SYSDBA -password ravenpost \"C:\\a.fdb\" \"C:\\-par 3.fbk\"");

    TGBakService silencioso;
    silencioso.SetVerbose(false);
    silencioso.SetUseZip(true);
    // Quiet drops -v and SetUseZip adds -zip. The gbak path containing "-v -zip" is kept as
    // written.
    EXPECT_EQ(silencioso.ComandoBackup("C:\\-v -zip\\gbak.exe", 2, 0, "a", "b"),
              "\"C:\\-v -zip\\gbak.exe\" -b -t -zip -g -l  -user SYSDBA -password ravenpost \"a\" \"b\"");
}

// Restore puts the backup first and the new database second. It uses -p 4096 for the page size and
// keeps -par even with one worker.
TEST(GbakCommandLines, RestoreAlwaysHasVerboseAndWorkers) {
    EXPECT_EQ(TGBakService::ComandoRestore("gbak.exe", 1, "C:\\novo.fdb", "C:\\copia.fbk"),
              "\"gbak.exe\" -c -v -p 4096 -par 1 -user SYSDBA -password ravenpost \"C:\\copia.fbk\" \"C:\\novo.fdb\"");
}

// Whatever a path holds, CommandLineToArgvW reads the tool and each path back as one argument:
// nothing in a path can end it early and add switches of its own (gbak's "-y FILE" writes FILE).
TEST(GbakCommandLines, EveryPathIsReadBackAsExactlyOneArgument) {
    const std::string gbak = "C:\\Program Files\\Firebird\\Firebird_5_0\\gbak.exe";
    const std::string caminhos[] = {
        "C:\\Backups\\",                      // a trailing backslash
        "C:\\Meus Backups\\\\",               // two, after a blank
        "C:\\a\"b.fdb",                       // an embedded quote
        "C:\\x\\\" -y C:\\pwn.txt -b \"C:\\y",  // a quote after a backslash, with switches behind it
        "C:\\Tovra Sistemas\\TOVRA.FDB",       // blanks
        "C:\\Dados\\100%\\%PATH%.fbk",          // percent signs
        "C:\\Dados\\a.fdb",
    };
    const std::vector<std::string> opcoesBackup = {"-b", "-t", "-v", "-g", "-l", "-par", "2",
                                                   "-user", "SYSDBA", "-password", "ravenpost"};
    const std::vector<std::string> opcoesRestore = {"-c", "-v", "-p", "4096", "-par", "2",
                                                    "-user", "SYSDBA", "-password", "ravenpost"};
    // Each path serves as both database and backup, with version 5 so -par 2 is present. The
    // parsed argv must be exactly the tool, the options and the two paths, unchanged.
    for (const std::string& caminho : caminhos) {
        SCOPED_TRACE(caminho);
        std::vector<std::string> backup{gbak};
        backup.insert(backup.end(), opcoesBackup.begin(), opcoesBackup.end());
        backup.insert(backup.end(), {caminho, caminho});
        EXPECT_EQ(win::CommandLineToArgv(TGBakService().ComandoBackup(gbak, 2, 5, caminho, caminho)), backup);
        std::vector<std::string> restore{gbak};
        restore.insert(restore.end(), opcoesRestore.begin(), opcoesRestore.end());
        restore.insert(restore.end(), {caminho, caminho});
        EXPECT_EQ(win::CommandLineToArgv(TGBakService::ComandoRestore(gbak, 2, caminho, caminho)), restore);
    }
    // A quote in the tool's path cannot be kept inside one argument, so ComandoRestore refuses it
    // instead of building the line.
    try {
        TGBakService::ComandoRestore("C:\\x\" -y C:\\g.exe", 2, "a", "b");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "O caminho do gbak contém aspas: C:\\x\" -y C:\\g.exe");
    }
}

// Only the value after -password in the options becomes ****. The same text inside a quoted path
// stays, even in the tool's own path, and a line without that option comes back unchanged.
TEST(GbakCommandLines, PasswordIsMaskedOnlyInTheOptions) {
    const std::pair<const char*, const char*> casos[] = {
        {"g -b -password ravenpost \"C:\\-password ravenpost\" \"b\"",
         "g -b -password **** \"C:\\-password ravenpost\" \"b\""},
        {"\"C:\\-password ravenpost\\g.exe\" -b -password ravenpost \"a\" \"b\"",
         "\"C:\\-password ravenpost\\g.exe\" -b -password **** \"a\" \"b\""},
        {"\"g.exe\" -b \"C:\\-password ravenpost\"", "\"g.exe\" -b \"C:\\-password ravenpost\""},
    };
    for (const auto& [comando, mostrado] : casos) EXPECT_EQ(TGBakService::OcultarSenha(comando), mostrado) << comando;
}

TEST(GbakRules, WorkersAreHalfTheCoresBetweenOneAndSix) {
    // Half the cores by integer division, held between 1 and 6. So 3 gives 1, 4 gives 2, 13 gives
    // 6, 16 gives 8 and then 6, and 0 cores still gives 1.
    const std::pair<int, int> casos[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {12, 6}, {13, 6}, {16, 6}};
    for (const auto& [nucleos, workers] : casos) EXPECT_EQ(TGBakService::WorkersParaNucleos(nucleos), workers) << nucleos;
}

TEST(GbakRules, VersionComesFromTheFolderName) {
    // Only Firebird_3_0 and Firebird_5_0, in any letter case, give a version. Version 4.0, a
    // folder without either marker and an empty path give 0. A name with both markers gives 5.
    const std::pair<const char*, int> casos[] = {
        {"", 0},
        {"C:\\Program Files\\Firebird\\Firebird_5_0\\", 5},
        {"C:\\Program Files\\Firebird\\Firebird_3_0\\", 3},
        {"C:\\Program Files\\Firebird\\firebird_3_0\\", 3},
        {"C:\\Program Files\\Firebird\\Firebird_4_0\\", 0},
        {"C:\\Firebird\\", 0},
        {"C:\\Firebird_3_0_5_0\\", 5},
    };
    for (const auto& [pasta, versao] : casos) EXPECT_EQ(TGBakService::VersaoDaInstancia(pasta), versao) << pasta;
}

// With no value in either view the path is empty. A value in the 32-bit view wins over a 64-bit
// one set earlier.
TEST_F(GbakServiceTest, TheInstanceIsReadInThe32BitViewFirstThenThe64Bit) {
    EXPECT_EQ(TGBakService::InstanciaPadrao(), "");
    win::RegSetString(kInstancias, "DefaultInstance", "C:\\FB64\\", win::KEY_WOW64_64KEY);
    EXPECT_EQ(TGBakService::InstanciaPadrao(), "C:\\FB64\\");
    win::RegSetString(kInstancias, "DefaultInstance", "C:\\FB32\\", win::KEY_WOW64_32KEY);
    EXPECT_EQ(TGBakService::InstanciaPadrao(), "C:\\FB32\\");
}

TEST_F(GbakServiceTest, AMissingToolFailsBeforeAnythingRuns) {
    // Both situations expect the same message and no callback call at all.
    const auto semGbak = [this](const char* quando) {
        SCOPED_TRACE(quando);
        try {
            TGBakService().Backup("C:\\a.fdb", "C:\\a.fbk", Registrar());
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "GBAK.EXE não foi encontrado neste computador.");
        }
        EXPECT_TRUE(FChamadas.empty());
    };
    semGbak("no instance: the program's folder has no gbak.exe");
    win::RegSetString(kInstancias, "DefaultInstance", kFb3, win::KEY_WOW64_64KEY);
    semGbak("an instance folder without gbak.exe");
}

// A path ending in a folder separator is refused with its name, before gbak runs or the callback
// hears anything.
TEST_F(GbakServiceTest, APathEndingInASeparatorIsRefusedBeforeAnythingRuns) {
    // The script leaves a marker file whenever it runs, so the test can show it never started.
    InstalarGbak(kFb3, "touch \"$RR_PREFIX/rodou\"\n" + kConcluir);
    const struct {
        bool restore;
        const char* banco;
        const char* backup;
        const char* recusado;
    } casos[] = {
        {false, "C:\\a.fdb", "C:\\Backups\\", "C:\\Backups\\"},
        {false, "C:\\Dados/", "C:\\a.fbk", "C:\\Dados/"},
        {true, "C:\\novo.fdb", "C:\\Meus Backups\\", "C:\\Meus Backups\\"},
        {true, "C:\\Dados\\", "C:\\a.fbk", "C:\\Dados\\"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.banco) + " " + caso.backup);
        try {
            if (caso.restore) TGBakService().Restore(caso.banco, caso.backup, Registrar());
            else TGBakService().Backup(caso.banco, caso.backup, Registrar());
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), std::string("O caminho ") + caso.recusado +
                                                  " termina com um separador de pastas e não é um arquivo.");
        }
    }
    EXPECT_TRUE(FChamadas.empty());
    EXPECT_FALSE(std::filesystem::exists(FPrefix.Root() / "rodou"));
}

TEST_F(GbakServiceTest, OutputArrivesInPiecesThatJoinToWhatTheToolPrinted) {
    // 10,000 bytes of arguments and filler, then the working folder.
    InstalarGbak(kFb3, "for a in \"$@\"; do echo \"[$a]\"; done; head -c 10000 /dev/zero | tr '\\0' x; echo; pwd\n" +
                           kConcluir);
    // A blank and a percent sign in the database path reach the tool unchanged inside one
    // argument.
    TGBakService().Backup("C:\\Tovra Sistemas\\TOVRA 100%.FDB", "C:\\Tovra Sistemas\\T.fbk", Registrar());
    // pwd prints the instance folder, so the tool runs with the folder of gbak.exe as its working
    // folder.
    const std::string esperado = "[-b]\n[-t]\n[-v]\n[-g]\n[-l]\n[-user]\n[SYSDBA]\n[-password]\n[ravenpost]\n"
                                 "[C:\\Tovra Sistemas\\TOVRA 100%.FDB]\n[C:\\Tovra Sistemas\\T.fbk]\n" +
                                 std::string(10000, 'x') + "\n" + win::ToHostPath(kFb3).string() + "\n" + kConclusao;
    EXPECT_EQ(Saida(), esperado);
    EXPECT_GE(FChamadas.size(), 3u);  // at most 4096 bytes a piece
    for (const Chamada& c : FChamadas) EXPECT_LE(c.texto.size(), 4096u);
    // The backup file holds the 3 bytes kConcluir wrote.
    EXPECT_EQ(win::ReadAllBytes("C:\\Tovra Sistemas\\T.fbk"), "fbk");
}

TEST_F(GbakServiceTest, TheCommandLineFollowsTheInstalledVersion) {
    const auto nucleos = win::GetLogicalProcessorInformation();
    ASSERT_TRUE(nucleos.has_value());
    // Counts the processor-core entries this machine reports, so the expected -par value matches
    // it.
    const int workers = TGBakService::WorkersParaNucleos(static_cast<int>(std::count_if(
        nucleos->begin(), nucleos->end(),
        [](const auto& e) { return e.Relationship == win::LOGICAL_PROCESSOR_RELATIONSHIP::RelationProcessorCore; })));
    const std::string par = "[-par]\n[" + std::to_string(workers) + "]\n";
    // A Firebird 3 backup has no -par, a Firebird 5 backup has it, and a restore has it even under
    // Firebird 3.
    const struct {
        std::string pasta;
        bool restore;
        std::string argumentos;
    } casos[] = {
        {kFb3, false, "[-b]\n[-t]\n[-v]\n[-g]\n[-l]\n[-user]\n[SYSDBA]\n[-password]\n[ravenpost]\n[C:\\d.fdb]\n[C:\\d.fbk]\n"},
        {"C:\\Program Files\\Firebird\\Firebird_5_0\\", false,
         "[-b]\n[-t]\n[-v]\n[-g]\n[-l]\n" + par + "[-user]\n[SYSDBA]\n[-password]\n[ravenpost]\n[C:\\d.fdb]\n[C:\\d.fbk]\n"},
        {kFb3, true, "[-c]\n[-v]\n[-p]\n[4096]\n" + par + "[-user]\n[SYSDBA]\n[-password]\n[ravenpost]\n[C:\\d.fbk]\n[C:\\d.fdb]\n"},
    };
    // A file C:\Program would run instead of an unquoted C:\Program Files\...\gbak.exe.
    win::WriteAllBytes("C:\\Program", "#!/bin/sh\necho programa errado\n");
    // The decoy is made executable so that, if the tool's path were left unquoted, it would run
    // and put its own line into the output.
    std::filesystem::permissions(win::ToHostPath("C:\\Program"), std::filesystem::perms::owner_all);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.pasta + (caso.restore ? " restore" : " backup"));
        FChamadas.clear();
        // Reinstalling points DefaultInstance at the case's folder and puts a fresh script there.
        InstalarGbak(caso.pasta, "for a in \"$@\"; do echo \"[$a]\"; done\n" + kConcluir);
        if (caso.restore) TGBakService().Restore("C:\\d.fdb", "C:\\d.fbk", Registrar());
        else TGBakService().Backup("C:\\d.fdb", "C:\\d.fbk", Registrar());
        // The arguments in order, then the completion line; a line from the decoy would break this
        // equality.
        EXPECT_EQ(Saida(), caso.argumentos + kConclusao);
    }
}

TEST_F(GbakServiceTest, MegabytesOfOutputAndNoOutputBothEndNormally) {
    // A million bytes with no line break and no completion line; a restore still ends normally
    // without that line.
    InstalarGbak(kFb3, "head -c 1000000 /dev/zero | tr '\\0' y");
    TGBakService().Restore("C:\\novo.fdb", "C:\\copia.fbk", Registrar());
    EXPECT_EQ(Saida(), std::string(1000000, 'y'));

    FChamadas.clear();
    // A tool that prints nothing gives no callback call.
    InstalarGbak(kFb3, "exit 0");
    TGBakService().Restore("C:\\novo.fdb", "C:\\copia.fbk", Registrar());
    EXPECT_TRUE(FChamadas.empty());
    TGBakService().Restore("C:\\novo.fdb", "C:\\copia.fbk");  // no callback at all
}

// Multi-byte characters across the 4096-byte reads: each piece holds whole characters, and the
// pieces join to the output. The tool writes its output with one write, so that reads are full.
TEST_F(GbakServiceTest, ACharacterIsNeverSplitBetweenPieces) {
    // Where byte 4096 falls. With "x" and 2-byte ç, the first read ends on a ç lead byte. With
    // 3-byte € from the start, 4096 = 3×1365 + 1, so it ends one byte into a character. With "x"
    // and 4-byte characters, it ends three bytes into one.
    const struct {
        const char* nome;
        std::string inicio;
        std::string caractere;  // repeated 3000 times; 4096 falls inside one of them
        std::string fim;
    } casos[] = {
        {"two bytes", "x", "ç", ""},
        {"three bytes", "", "€", ""},
        {"four bytes", "x", "𝄞", ""},
        {"output ending inside a character", "x", "ç", "\xC3"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        FChamadas.clear();
        // In the last case printf '\303' appends a lone lead byte. The text is built in a file,
        // then printed by cat.
        InstalarGbak(kFb3, "{ printf '%s' '" + caso.inicio + "'; yes '" + caso.caractere +
                               "' | head -n 3000 | tr -d '\\n'; printf '" + (caso.fim.empty() ? "" : "\\303") +
                               "'; } > \"$RR_PREFIX/saida\"\ncat \"$RR_PREFIX/saida\"");
        TGBakService().Restore("C:\\novo.fdb", "C:\\copia.fbk", Registrar());
        std::string esperado = caso.inicio;
        for (int i = 0; i < 3000; ++i) esperado += caso.caractere;
        EXPECT_EQ(Saida(), esperado + caso.fim);
        ASSERT_FALSE(FChamadas.empty());
        for (std::size_t i = 0; i < FChamadas.size(); ++i) {
            EXPECT_LE(FChamadas[i].texto.size(), 4096u) << i;
            const bool ultimo = i + 1 == FChamadas.size();
            // The last piece is exempt only when the output itself ends inside a character. That
            // dangling byte is still delivered, as the joined output shows.
            if (!ultimo || caso.fim.empty()) {
                EXPECT_TRUE(Utf8Valido(FChamadas[i].texto)) << "piece " << i;
            }
        }
    }
}

// A backup counts only when gbak ends with 0, its output ends with the completion line, and the
// file has the bytes that line names; every failure once gbak has started removes the file.
TEST_F(GbakServiceTest, FailuresAreWrappedAndLeaveNoBackupFile) {
    // Every failure message starts with this wrapper; the callback gets only its first sentence as
    // the error line.
    const std::string prefixo = "Ocorreu um erro. Backup NÃO REALIZADO.\r\nMensagem: ";
    const std::string semConclusao = "O gbak terminou sem concluir o backup: a saída não termina com "
                                     "\"closing file, committing, and finishing. N bytes written\".";
    // A 5000-byte file and one line of output, then exit 0 with no completion line.
    const std::string parcial = kArquivo + "head -c 5000 /dev/zero > \"$arquivo\"\necho gbak:writing tables\n";
    // kill -9 gives 137, the shell's 128 plus the signal. In "no file" the completion line is
    // followed only by blank \r\n lines, so it still counts as last and the case fails on the
    // missing file alone. Quiet mode has no completion line to check but still refuses an empty
    // file.
    struct Caso {
        const char* nome;
        std::string script;
        std::string mensagem;
        bool verbose = true;
    } casos[] = {
        {"exit code", parcial + "exit 3", prefixo + "Processo retornou erro: 3"},
        {"killed", parcial + "kill -9 $$", prefixo + "Processo retornou erro: 137"},
        {"exit 0 after an empty file", kArquivo + ": > \"$arquivo\"\necho gbak:writing tables", prefixo + semConclusao},
        {"exit 0 after stopping early", parcial, prefixo + semConclusao},
        {"completion line not the last", parcial + "echo '" + kConclusao + "gbak: ERROR:erro de leitura'",
         prefixo + semConclusao},
        {"truncated file", parcial + "echo 'gbak:closing file, committing, and finishing. 9000 bytes written'",
         prefixo + "O gbak informou 9000 bytes gravados, mas o arquivo C:\\Dados\\a.fbk tem 5000 bytes."},
        {"no file",
         "echo gbak:writing tables; printf '%s\\r\\n\\r\\n' 'gbak:closing file, committing, and finishing. 7 bytes written'",
         prefixo + "O gbak informou 7 bytes gravados, mas o arquivo C:\\Dados\\a.fbk não existe."},
        {"not verbose, empty file", kArquivo + ": > \"$arquivo\"",
         prefixo + "O gbak terminou sem gravar o arquivo de backup C:\\Dados\\a.fbk.", false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        FChamadas.clear();
        // Starts each case without the file, so "no file" finds nothing left by the case before.
        std::filesystem::remove(win::ToHostPath("C:\\Dados\\a.fbk"));
        InstalarGbak(kFb3, caso.script);
        TGBakService servico;
        servico.SetVerbose(caso.verbose);
        try {
            servico.Backup("C:\\a.fdb", "C:\\Dados\\a.fbk", Registrar());
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), caso.mensagem);
        }
        // Whatever the failure, the partial or empty file is removed.
        EXPECT_FALSE(win::FileExists("C:\\Dados\\a.fbk"));
        // Guards the indexing below, which needs at least two calls.
        if (FChamadas.size() < 2) {
            ADD_FAILURE() << "no separator and error line";
            continue;
        }
        EXPECT_EQ(FChamadas[FChamadas.size() - 2].texto, testing_support::Separador);
        EXPECT_FALSE(FChamadas[FChamadas.size() - 2].erro);
        EXPECT_EQ(FChamadas.back().texto, "Ocorreu um erro. Backup NÃO REALIZADO.");
        EXPECT_TRUE(FChamadas.back().erro);
    }
}

// A restore failure uses "Restore" in both the exception and the error line. The tool's one line,
// the separator and that line are the only calls.
TEST_F(GbakServiceTest, AFailingRestoreIsWrappedWithItsOwnLines) {
    InstalarGbak(kFb3, "echo antes; kill -9 $$");
    try {
        TGBakService().Restore("C:\\a.fdb", "C:\\a.fbk", Registrar());
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Ocorreu um erro. Restore NÃO REALIZADO.\r\nMensagem: Processo retornou erro: 137");
    }
    ASSERT_EQ(FChamadas.size(), 3u);
    EXPECT_EQ(FChamadas[0].texto, "antes\n");
    EXPECT_EQ(FChamadas[1].texto, testing_support::Separador);
    EXPECT_EQ(FChamadas[2].texto, "Ocorreu um erro. Restore NÃO REALIZADO.");
    EXPECT_TRUE(FChamadas[2].erro);
}

TEST_F(GbakServiceTest, ABackupFileThatCannotBeRemovedIsNamedInTheMessage) {
    // The script writes a partial file and exits with 3, so the runner tries to delete a file this
    // test holds open.
    InstalarGbak(kFb3, kArquivo + "echo parcial > \"$arquivo\"\nexit 3");
    win::ForceDirectories("C:\\Dados");
    const win::ExclusiveFile aberto("C:\\Dados\\a.fbk", win::ExclusiveFile::Mode::Append);  // held without sharing
    try {
        TGBakService().Backup("C:\\a.fdb", "C:\\Dados\\a.fbk");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        const std::string mensagem = e.what();
        // rfind at 0 checks that the message starts with the exit code, then the file that could
        // not be removed.
        const std::string esperado = "Ocorreu um erro. Backup NÃO REALIZADO.\r\nMensagem: Processo retornou erro: 3\r\n"
                                     "O arquivo de backup incompleto não pôde ser apagado: "
                                     "Cannot delete \"C:\\Dados\\a.fbk\".";
        EXPECT_EQ(mensagem.rfind(esperado, 0), 0u) << mensagem;  // then the system's reason
    }
}

TEST_F(GbakServiceTest, AToolThatCannotStartShowsTheMaskedCommandLine) {
    // Installs the instance, then replaces its script with a file that cannot be started.
    InstalarGbak(kFb3, "exit 0");
    // Not a program: neither an executable image nor a script (a program file without the
    // execute permission is made runnable, as Windows runs any program file).
    win::WriteAllBytes(kFb3 + "gbak.exe", "MZ\x90 not a program for this machine");
    std::filesystem::permissions(win::ToHostPath(kFb3 + "gbak.exe"), std::filesystem::perms::owner_read);
    try {
        TGBakService().Backup("C:\\a.fdb", "C:\\a.fbk");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The message shows the whole command line with the password replaced by ****.
        EXPECT_EQ(std::string(e.what()),
                  "Ocorreu um erro. Backup NÃO REALIZADO.\r\nMensagem: Falha ao executar: \"" + kFb3 +
                      "gbak.exe\" -b -t -v  -g -l  -user SYSDBA -password **** \"C:\\a.fdb\" \"C:\\a.fbk\"");
    }
}

TEST_F(GbakServiceTest, ACallbackThatRaisesIsWrappedWithoutAHangAndLeavesNoFile) {
    // The tool keeps printing a million bytes after the partial file, so the runner must stop
    // waiting on it once the callback raises.
    InstalarGbak(kFb3, kArquivo + "echo parcial > \"$arquivo\"\nyes | head -c 1000000");
    int chamadas = 0;
    try {
        TGBakService().Backup("C:\\a.fdb", "C:\\a.fbk", [&](const std::string&, bool erro) {
            ++chamadas;
            // Only the first piece raises. The separator is the second call, also not an error,
            // and passes because chamadas is then 2.
            if (!erro && chamadas == 1) throw Exception("janela fechada");
        });
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Ocorreu um erro. Backup NÃO REALIZADO.\r\nMensagem: janela fechada");
    }
    EXPECT_EQ(chamadas, 3);  // the piece, the separator, the error line
    // The partial file is gone as well.
    EXPECT_FALSE(win::FileExists("C:\\a.fbk"));
}

// While the tool prints nothing, pending window messages go on being processed: the tool waits
// for a sign that only the third round of messages after its first line gives.
TEST_F(GbakServiceTest, TheWindowIsServedWhileTheToolIsSilent) {
    // The same file the script looks for as $RR_PREFIX/sinal.
    const std::filesystem::path sinal = FPrefix.Root() / "sinal";
    int rodadas = 0;
    // Rounds count only after the first output is recorded, so the signal can come only from
    // rounds run while the tool is silent.
    const ProcessMessagesHook gancho([&] {
        if (!FChamadas.empty() && ++rodadas == 3) std::ofstream(sinal) << "ok";
    });
    // The script checks up to 100 times, 0.05 s apart, about 5 s in all. It prints atendida only
    // if the signal appeared.
    InstalarGbak(kFb3, "echo antes\n"
                       "i=0; while [ ! -e \"$RR_PREFIX/sinal\" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
                       "if [ -e \"$RR_PREFIX/sinal\" ]; then echo atendida; else echo parada; fi\n" +
                           kConcluir);
    TGBakService().Backup("C:\\a.fdb", "C:\\a.fbk", Registrar());
    // atendida shows the runner kept processing window messages while no output arrived.
    EXPECT_EQ(Saida(), "antes\natendida\n" + kConclusao);
}

}  // namespace
