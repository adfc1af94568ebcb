// The gbak runner's own logic: command lines, the instance and version rules, and the running of
// the tool (pipe, pieces, exit codes, failures). The tool here is a script in a scratch prefix;
// the runner against the real gbak and a real server is in TovraGbakIntegration.Test.cpp.

#include "migrator/Tovra.Gbak.Service.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Prefix.h"
#include "platform/win/Win.Registry.h"
#include "platform/win/Win.SystemInfo.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The line of 73 dashes that the runner reports just before its error line when a run fails. Saida
// drops it so that output comparisons see only what the tool printed.
const std::string kSeparador(73, '-');
// The registry key where the default Firebird instance folder is stored under the value
// DefaultInstance. InstanciaPadrao reads it, and the tests write it to choose which gbak.exe the
// runner finds.
const char* const kInstancias = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";

// One call of the runner's callback: the text it passed and whether it was flagged as an error.
// Calls are kept in arrival order.
struct Chamada {
    std::string texto;
    bool erro;
};

class GbakServiceTest : public ::testing::Test {
protected:
    // The prefix is created before every test, so the registry values and scripts a test writes
    // are set up in that test's own prefix.
    void SetUp() override { win::CreatePrefix(); }

    // Registers a default instance in `view` and puts a gbak.exe script with `body` in it.
    void InstalarGbak(const std::string& pasta, const std::string& body, win::REGSAM view = win::KEY_WOW64_64KEY) {
        // The folder is registered in the chosen registry view, 64-bit unless given.
        // InstanciaPadrao prefers the 32-bit view when both views hold a value.
        win::RegSetString(kInstancias, "DefaultInstance", pasta, view);
        // The registered folder is a Windows path. The script has to be written at its host
        // equivalent, because that is where the runner will look for gbak.exe.
        const std::filesystem::path folder = win::ToHostPath(pasta);
        std::filesystem::create_directories(folder);
        const std::filesystem::path script = folder / "gbak.exe";
        // The file is named gbak.exe but is a shell script. The shebang line lets the host run it,
        // and the body follows on the next line.
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        // owner_all includes execute permission. With only owner_read the tool cannot start, and
        // the test at 245 relies on exactly that.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }

    // Each call of the returned callback is appended to FChamadas, so the order of pieces,
    // separator and error line can be checked afterwards.
    TGBakCallback Registrar() {
        return [this](const std::string& texto, bool erro) { FChamadas.push_back({texto, erro}); };
    }

    // Joins the non-error texts, leaving out separator lines, with nothing added between them. A
    // piece can end mid-line, so plain concatenation rebuilds exactly what the tool wrote.
    std::string Saida() const {
        std::string texto;
        for (const Chamada& c : FChamadas)
            if (!c.erro && c.texto != kSeparador) texto += c.texto;
        return texto;
    }

    testing_support::ScratchPrefix FPrefix;
    std::vector<Chamada> FChamadas;
};

// The folder name ending Firebird_3_0 is what makes VersaoDaInstancia return 3 for this instance.
const std::string kFb3 = "C:\\Program Files\\Firebird\\Firebird_3_0\\";

// The arguments are (tool, workers, version, database, backup). Version 3 gets no -par, while
// version 5 with 3 workers gets "-par 3". Option-like text inside the quoted paths is left alone.
// An empty slot still leaves its space, so double spaces appear.
TEST(GbakCommandLines, BackupDropsOptionsOnlyFromTheOptionPart) {
    const TGBakService servico;
    const std::string gbak = "C:\\Program Files\\Firebird\\Firebird_3_0\\gbak.exe";
    EXPECT_EQ(servico.ComandoBackup(gbak, 3, 3, "C:\\a -zip\\x-v .fdb", "C:\\b.fbk"),
              gbak + " -b -t -v  -g -l  -user SYSDBA -password ravenpost \"C:\\a -zip\\x-v .fdb\" \"C:\\b.fbk\"");
    EXPECT_EQ(servico.ComandoBackup(gbak, 3, 5, "C:\\a.fdb", "C:\\-par 3.fbk"),
              gbak + " -b -t -v  -g -l -par 3 -user SYSDBA -password ravenpost \"C:\\a.fdb\" \"C:\\-par 3.fbk\"");

    // With verbose off and zip on, -zip takes the place of -v. Version 0 with 2 workers produces
    // no -par.
    TGBakService silencioso;
    silencioso.SetVerbose(false);
    silencioso.SetUseZip(true);
    EXPECT_EQ(silencioso.ComandoBackup("gbak.exe", 2, 0, "a", "b"),
              "gbak.exe -b -t -zip -g -l  -user SYSDBA -password ravenpost \"a\" \"b\"");
}

// Restore swaps the file order, putting the backup first and the new database second. It also
// fixes the page size at 4096 and always passes -par with the given worker count, here 1.
TEST(GbakCommandLines, RestoreAlwaysHasVerboseAndWorkers) {
    EXPECT_EQ(TGBakService::ComandoRestore("gbak.exe", 1, "C:\\novo.fdb", "C:\\copia.fbk"),
              "gbak.exe -c -v -p 4096 -par 1 -user SYSDBA -password ravenpost \"C:\\copia.fbk\" \"C:\\novo.fdb\"");
}

// Only the password that follows the -password option is masked. The same words inside a quoted
// path stay as they are.
TEST(GbakCommandLines, PasswordIsMaskedOnlyInTheOptions) {
    EXPECT_EQ(TGBakService::OcultarSenha("g -b -password ravenpost \"C:\\-password ravenpost\" \"b\""),
              "g -b -password **** \"C:\\-password ravenpost\" \"b\"");
}

// Workers are half the cores, kept between 1 and 6. For example, 4 cores give 2, 3 cores give 1
// (not 1.5), 13 cores give 6, and 0 cores still give 1.
TEST(GbakRules, WorkersAreHalfTheCoresBetweenOneAndSix) {
    const std::pair<int, int> casos[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {12, 6}, {13, 6}, {16, 6}};
    for (const auto& [nucleos, workers] : casos) EXPECT_EQ(TGBakService::WorkersParaNucleos(nucleos), workers) << nucleos;
}

// The version comes from a Firebird_N_0 part of the folder name, matched in either case. Only 3
// and 5 are recognised: 4_0 gives 0, a folder without the pattern gives 0, and a name holding both
// 3_0 and 5_0 gives 5.
TEST(GbakRules, VersionComesFromTheFolderName) {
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

// With nothing registered the result is empty. A 64-bit value is found on its own, and once a
// 32-bit value exists it wins over the 64-bit one.
TEST_F(GbakServiceTest, TheInstanceIsReadInThe32BitViewFirstThenThe64Bit) {
    EXPECT_EQ(TGBakService::InstanciaPadrao(), "");
    win::RegSetString(kInstancias, "DefaultInstance", "C:\\FB64\\", win::KEY_WOW64_64KEY);
    EXPECT_EQ(TGBakService::InstanciaPadrao(), "C:\\FB64\\");
    win::RegSetString(kInstancias, "DefaultInstance", "C:\\FB32\\", win::KEY_WOW64_32KEY);
    EXPECT_EQ(TGBakService::InstanciaPadrao(), "C:\\FB32\\");
}

TEST_F(GbakServiceTest, AMissingToolFailsBeforeAnythingRuns) {
    // Runs one backup and expects the not-found exception. It also expects that the callback was
    // never called, so the failure happens before any output or separator.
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
    // First with no instance at all, where the runner falls back to the program's folder; then
    // with an instance whose folder has no gbak.exe.
    semGbak("no instance: the program's folder has no gbak.exe");
    win::RegSetString(kInstancias, "DefaultInstance", kFb3, win::KEY_WOW64_64KEY);
    semGbak("an instance folder without gbak.exe");
}

TEST_F(GbakServiceTest, OutputArrivesInPiecesThatJoinToWhatTheToolPrinted) {
    // 10,000 bytes of arguments and filler, then the working folder.
    InstalarGbak(kFb3, "for a in \"$@\"; do echo \"[$a]\"; done; head -c 10000 /dev/zero | tr '\\0' x; echo; pwd");
    TGBakService().Backup("C:\\Tovra Sistemas\\TOVRA 100%.FDB", "C:\\Tovra Sistemas\\T.fbk", Registrar());
    const std::string esperado = "[-b]\n[-t]\n[-v]\n[-g]\n[-l]\n[-user]\n[SYSDBA]\n[-password]\n[ravenpost]\n"
                                 "[C:\\Tovra Sistemas\\TOVRA 100%.FDB]\n[C:\\Tovra Sistemas\\T.fbk]\n" +
                                 std::string(10000, 'x') + "\n" + win::ToHostPath(kFb3).string() + "\n";
    EXPECT_EQ(Saida(), esperado);
    // Pieces are capped at 4096 bytes, so over 10,000 bytes of output need at least 3 pieces,
    // since ceil(10000 / 4096) = 3.
    EXPECT_GE(FChamadas.size(), 3u);  // at most 4096 bytes a piece
    for (const Chamada& c : FChamadas) EXPECT_LE(c.texto.size(), 4096u);
}

TEST_F(GbakServiceTest, TheCommandLineFollowsTheInstalledVersion) {
    // Counts the RelationProcessorCore entries to get the machine's cores, then derives the
    // expected -par value with the same rule the runner uses.
    const auto nucleos = win::GetLogicalProcessorInformation();
    ASSERT_TRUE(nucleos.has_value());
    const int workers = TGBakService::WorkersParaNucleos(static_cast<int>(std::count_if(
        nucleos->begin(), nucleos->end(),
        [](const auto& e) { return e.Relationship == win::LOGICAL_PROCESSOR_RELATIONSHIP::RelationProcessorCore; })));
    const std::string par = "[-par]\n[" + std::to_string(workers) + "]\n";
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
    // Each case reinstalls the script in its own folder, overwriting DefaultInstance. The version
    // the runner sees, and so whether -par appears, comes from that folder.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.pasta + (caso.restore ? " restore" : " backup"));
        FChamadas.clear();
        InstalarGbak(caso.pasta, "for a in \"$@\"; do echo \"[$a]\"; done");
        if (caso.restore) TGBakService().Restore("C:\\d.fdb", "C:\\d.fbk", Registrar());
        else TGBakService().Backup("C:\\d.fdb", "C:\\d.fbk", Registrar());
        EXPECT_EQ(Saida(), caso.argumentos);
    }
}

// A million bytes with no line breaks must be drained to the end without stalling. A tool that
// prints nothing produces no callback call, and a run with no callback must also finish normally.
TEST_F(GbakServiceTest, MegabytesOfOutputAndNoOutputBothEndNormally) {
    InstalarGbak(kFb3, "head -c 1000000 /dev/zero | tr '\\0' y");
    TGBakService().Restore("C:\\novo.fdb", "C:\\copia.fbk", Registrar());
    EXPECT_EQ(Saida(), std::string(1000000, 'y'));

    FChamadas.clear();
    InstalarGbak(kFb3, "exit 0");
    TGBakService().Backup("C:\\a.fdb", "C:\\a.fbk", Registrar());
    EXPECT_TRUE(FChamadas.empty());
    TGBakService().Backup("C:\\a.fdb", "C:\\a.fbk");  // no callback at all
}

// Exit code 3 is reported as 3. A script that kills itself with signal 9 is reported as 137, which
// is 128 + 9.
TEST_F(GbakServiceTest, FailuresAreWrappedWithSeparatorAndErrorLine) {
    struct Caso {
        const char* nome;
        std::string script;
        bool restore;
        std::string mensagem;
    } casos[] = {
        {"exit code", "echo falhou; exit 3", false,
         "Ocorreu um erro. Backup NÃO REALIZADO.\r\nMensagem: Processo retornou erro: 3"},
        {"killed", "echo antes; kill -9 $$", true,
         "Ocorreu um erro. Restore NÃO REALIZADO.\r\nMensagem: Processo retornou erro: 137"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        FChamadas.clear();
        InstalarGbak(kFb3, caso.script);
        TGBakService servico;
        try {
            if (caso.restore) servico.Restore("C:\\a.fdb", "C:\\a.fbk", Registrar());
            else servico.Backup("C:\\a.fdb", "C:\\a.fbk", Registrar());
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), caso.mensagem);
        }
        // The calls must end with the separator, not flagged as an error, followed by the error
        // line flagged as an error. The exception message adds the cause after "Mensagem:".
        ASSERT_GE(FChamadas.size(), 3u);
        const std::string operacao = caso.restore ? "Restore" : "Backup";
        EXPECT_EQ(FChamadas[FChamadas.size() - 2].texto, kSeparador);
        EXPECT_FALSE(FChamadas[FChamadas.size() - 2].erro);
        EXPECT_EQ(FChamadas.back().texto, "Ocorreu um erro. " + operacao + " NÃO REALIZADO.");
        EXPECT_TRUE(FChamadas.back().erro);
    }
}

// Dropping execute permission makes the start itself fail. The message then carries the command
// line with the password masked.
TEST_F(GbakServiceTest, AToolThatCannotStartShowsTheMaskedCommandLine) {
    InstalarGbak(kFb3, "exit 0");
    std::filesystem::permissions(win::ToHostPath(kFb3 + "gbak.exe"), std::filesystem::perms::owner_read);
    try {
        TGBakService().Backup("C:\\a.fdb", "C:\\a.fbk");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Ocorreu um erro. Backup NÃO REALIZADO.\r\nMensagem: Falha ao executar: " + kFb3 +
                      "gbak.exe -b -t -v  -g -l  -user SYSDBA -password **** \"C:\\a.fdb\" \"C:\\a.fbk\"");
    }
}

// The callback throws on the first output piece. The runner must still end the run instead of
// waiting on a tool that keeps writing, and its exception message becomes the cause.
TEST_F(GbakServiceTest, ACallbackThatRaisesIsWrappedWithoutAHang) {
    InstalarGbak(kFb3, "head -c 1000000 /dev/zero");
    int chamadas = 0;
    try {
        TGBakService().Backup("C:\\a.fdb", "C:\\a.fbk", [&](const std::string&, bool erro) {
            ++chamadas;
            if (!erro && chamadas == 1) throw Exception("janela fechada");
        });
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Ocorreu um erro. Backup NÃO REALIZADO.\r\nMensagem: janela fechada");
    }
    // After the throwing call, the callback is called twice more: once for the separator and once
    // for the error line. That makes 3 calls in total.
    EXPECT_EQ(chamadas, 3);  // the piece, the separator, the error line
}

}  // namespace
