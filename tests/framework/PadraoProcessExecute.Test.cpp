// Starting programs and the elevated-run protocol, with our command processor (cmd.exe, as
// built) in the scratch machine's C:\windows\system32 and small script programs in C:\bin.

#include "framework/Padrao.Utils.ProcessExecute.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Messages.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Prefix.h"
#include "platform/win/Win.Process.h"
#include "support/ScopedEnv.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

class ProcessExecuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::CreatePrefix();
        fs::copy_file(RR_CMD_EXE, win::ToHostPath("C:\\windows\\system32\\cmd.exe"));
        TProcessExecute::EsperaElevada() = {300, 10};
        FPastaTemp = win::ToHostPath(win::GetTempPath());
    }
    void TearDown() override { TProcessExecute::EsperaElevada() = {}; }

    // A program of the scratch machine: a shell script named `name` with `body`.
    static std::string Programa(const std::string& name, const std::string& body) {
        const std::string windows = "C:\\bin\\" + name;
        const fs::path host = win::ToHostPath(windows);
        fs::create_directories(host.parent_path());
        std::ofstream(host) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(host, fs::perms::owner_all);
        return windows;
    }

    // The files left in the temporary folder besides the three placeholders of each call.
    std::vector<std::string> Restos() const {
        std::vector<std::string> restos;
        for (const auto& entry : fs::directory_iterator(FPastaTemp))
            if (entry.path().extension() != ".tmp") restos.push_back(entry.path().filename().string());
        return restos;
    }

    testing_support::ScratchPrefix FPrefix;
    fs::path FPastaTemp;
};

const char* const kEco = "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; echo erro >&2; exit ${CODIGO:-0}";

TEST(ProcessExecuteBatch, FourLinesWithPercentSignsDoubled) {
    EXPECT_EQ(TProcessExecute::ConteudoBatch("C:\\100%\\p.exe", "a %PATH% 5%", "C:\\users\\a%b%\\o.txt",
                                             "C:\\users\\50%\\s.status"),
              "@echo off\r\n"
              "\"C:\\100%%\\p.exe\" a %%PATH%% 5%% > \"C:\\users\\a%%b%%\\o.txt\" 2>&1\r\n"
              "set LAST_ERROR=%ERRORLEVEL%\r\n"
              "echo %LAST_ERROR% > \"C:\\users\\50%%\\s.status\"\r\n");
    EXPECT_EQ(TProcessExecute::ConteudoBatch("p", "", "o", "s"),
              "@echo off\r\n\"p\"  > \"o\" 2>&1\r\nset LAST_ERROR=%ERRORLEVEL%\r\necho %LAST_ERROR% > \"s\"\r\n");
}

TEST_F(ProcessExecuteTest, StatusFileReading) {
    // ERRORLEVEL is a signed 32-bit number: cmd.exe writes a program's exit code -1 as "-1".
    const std::pair<const char*, std::uint32_t> casos[] = {
        {"0 \r\n", 0}, {"3 \r\n", 3}, {"", 1}, {"\r\n", 1}, {"x\r\n", 1}, {" 9009\r\n7\r\n", 9009},
        {"-1 \r\n", 0xFFFFFFFF}, {"-1073741819 \r\n", 0xC0000005},
        {"2147483647\r\n", 0x7FFFFFFF}, {"-2147483648\r\n", 0x80000000},
        {"2147483648\r\n", 1}, {"-2147483649\r\n", 1}, {"-\r\n", 1}, {"1-\r\n", 1}, {"- 1\r\n", 1}, {"0x10\r\n", 1},
    };
    for (const auto& [conteudo, codigo] : casos) {
        win::WriteAllBytes("C:\\s.status", conteudo);
        EXPECT_EQ(TProcessExecute::StatusDoArquivo("C:\\s.status"), codigo) << conteudo;
    }
}

// The elevated run waits for a status file that is whole: one caught between its creation and
// the end of its line (a loaded machine) would read as another code.
TEST_F(ProcessExecuteTest, AStatusFileIsReadOnlyOnceItsLineEnds) {
    for (const char* parcial : {"", "4", "4 ", "4 \r"}) {
        win::WriteAllBytes("C:\\s.status", parcial);
        EXPECT_FALSE(TProcessExecute::StatusGravado("C:\\s.status")) << parcial;
    }
    // Written in two steps by a writer that keeps it open, as cmd.exe's echo does.
    std::ofstream arquivo(win::ToHostPath("C:\\s.status"), std::ios::binary | std::ios::trunc);
    arquivo << "4" << std::flush;
    EXPECT_FALSE(TProcessExecute::StatusGravado("C:\\s.status"));
    arquivo << " \r\n" << std::flush;
    EXPECT_TRUE(TProcessExecute::StatusGravado("C:\\s.status"));
    arquivo.close();
    EXPECT_EQ(TProcessExecute::StatusDoArquivo("C:\\s.status"), 4u);
    EXPECT_FALSE(TProcessExecute::StatusGravado("C:\\nada.status"));
}

TEST_F(ProcessExecuteTest, ElevatedRunCapturesOutputAndExitCode) {
    const std::string eco = Programa("eco.exe", kEco);
    std::string saida = "anterior";
    EXPECT_EQ(TProcessExecute::ExecuteAsAdminWithOutput(eco, "a \"b c\" 50% %PATH% %%", saida), 0u);
    EXPECT_EQ(saida, "[a]\r\n[b c]\r\n[50%]\r\n[%PATH%]\r\n[%%]\r\nerro\r\n");
    EXPECT_EQ(Restos(), std::vector<std::string>{});  // batch, output and status deleted

    const testing_support::ScopedEnv codigo("CODIGO", "3");
    EXPECT_EQ(TProcessExecute::ExecuteAsAdminWithOutput(eco, "", saida), 3u);
    EXPECT_EQ(saida, "erro\r\n");
}

// The temporary folder comes from the user's name, which may hold percent signs: the batch
// names its output and status files with them doubled.
TEST_F(ProcessExecuteTest, ElevatedRunWorksWithPercentSignsInTheTemporaryFolder) {
    const testing_support::ScopedEnv usuario("USER", "ana%teste%50%");
    ASSERT_EQ(win::GetTempPath(), "C:\\users\\ana%teste%50%\\Temp\\");
    std::string saida;
    EXPECT_EQ(TProcessExecute::ExecuteAsAdminWithOutput(Programa("eco.exe", kEco), "a", saida), 0u);
    EXPECT_EQ(saida, "[a]\r\nerro\r\n");
    for (const auto& entry : fs::directory_iterator(win::ToHostPath(win::GetTempPath())))
        EXPECT_EQ(entry.path().extension(), ".tmp") << entry.path();  // batch, output and status deleted
}

// The elevated run starts the command processor of the system folder, never a cmd.exe beside
// the program or in the current folder: a copy of this test program, in a folder that holds a
// cmd.exe of its own and is its current folder, makes an elevated run (ProcessExecuteChild).
TEST_F(ProcessExecuteTest, ACmdBesideTheProgramOrInTheCurrentFolderIsNotRun) {
    const fs::path pasta = win::ToHostPath("C:\\Programa");
    fs::create_directories(pasta);
    const fs::path copia = pasta / "teste.exe";
    const fs::path programa = fs::read_symlink("/proc/self/exe");
    std::error_code erro;
    fs::create_hard_link(programa, copia, erro);  // another volume: a copy
    if (erro) fs::copy_file(programa, copia);
    std::ofstream(pasta / "cmd.exe") << "#!/bin/sh\ntouch \"$RR_PREFIX/plantado\"\n";
    fs::permissions(pasta / "cmd.exe", fs::perms::owner_all);

    const testing_support::ScopedEnv filho("RR_TEST_ELEVATED_CHILD", Programa("eco.exe", kEco));
    win::StartOptions opcoes;
    opcoes.currentDirectory = "C:\\Programa";
    win::Process processo =
        win::Process::Start("\"C:\\Programa\\teste.exe\" --gtest_filter=ProcessExecuteChild.*", opcoes);
    processo.Wait(win::INFINITE);
    EXPECT_EQ(processo.ExitCode(), 0u);
    EXPECT_FALSE(fs::exists(FPrefix.Root() / "plantado"));
}

// The child side of the test above: an elevated run, from the program folder it was started in.
TEST(ProcessExecuteChild, ElevatedRunFromTheFolderItWasStartedIn) {
    const char* eco = std::getenv("RR_TEST_ELEVATED_CHILD");
    if (eco == nullptr) GTEST_SKIP() << "only as the child of ACmdBesideTheProgramOrInTheCurrentFolderIsNotRun";
    TProcessExecute::EsperaElevada() = {300, 10};
    std::string saida;
    EXPECT_EQ(TProcessExecute::ExecuteAsAdminWithOutput(eco, "a", saida), 0u);
    EXPECT_EQ(saida, "[a]\r\nerro\r\n");
}

// wmic writes UTF-16LE with a byte-order mark; other tools the ANSI code page (UTF-8 here).
TEST_F(ProcessExecuteTest, ElevatedRunReadsOutputWithAByteOrderMark) {
    const std::pair<const char*, const char*> casos[] = {
        {"UTF-16LE", "\\377\\376R\\000e\\000m\\000o\\000\\347\\000\\343\\000o\\000\\r\\000\\n\\000=\\000"
                     "\\000\\330\\002\\336\\r\\000\\n\\000"},
        {"UTF-16BE", "\\376\\377\\000R\\000e\\000m\\000o\\000\\347\\000\\343\\000o\\000\\r\\000\\n\\000="
                     "\\330\\000\\336\\002\\000\\r\\000\\n"},
        {"UTF-8 with a mark", "\\357\\273\\277Remoção\\r\\n=\\360\\220\\210\\202\\n"},
        {"UTF-8", "Remoção\\n=\\360\\220\\210\\202\\r\\n"},
    };
    for (const auto& [nome, bytes] : casos) {
        SCOPED_TRACE(nome);
        std::string saida;
        EXPECT_EQ(TProcessExecute::ExecuteAsAdminWithOutput(Programa("wmic.exe", std::string("printf '") + bytes + "'"),
                                                            "", saida),
                  0u);
        EXPECT_EQ(saida, "Remoção\r\n=\xF0\x90\x88\x82\r\n");
    }
}

TEST_F(ProcessExecuteTest, AnUnknownProgramGives9009) {
    std::string saida;
    EXPECT_EQ(TProcessExecute::ExecuteAsAdminWithOutput("naoexiste", "x", saida), 9009u);
    EXPECT_NE(saida.find("'naoexiste' is not recognized as an internal or external command"), std::string::npos)
        << saida;
}

TEST_F(ProcessExecuteTest, MarkersInTheOutputGive9009WhateverTheStatus) {
    const std::string diz = Programa("diz.exe", "echo \"$1\"");
    const char* marcas[] = {"x não foi reconhecido como um comando", "is not recognized as", "não foi encontrado",
                            "cannot find"};
    for (const char* marca : marcas) {
        std::string saida;
        EXPECT_EQ(TProcessExecute::ExecuteAsAdminWithOutput(diz, std::string("\"") + marca + "\"", saida), 9009u)
            << marca;
    }
    std::string saida;
    EXPECT_EQ(TProcessExecute::ExecuteAsAdminWithOutput(diz, "\"Cannot Find\"", saida), 0u);  // case-sensitive
}

TEST_F(ProcessExecuteTest, NoAnswerGivesOneAndNoOutput) {
    fs::remove(win::ToHostPath("C:\\windows\\system32\\cmd.exe"));
    const testing_support::ScopedEnv path("PATH", "/nonexistent");  // no command processor anywhere
    TProcessExecute::EsperaElevada() = {3, 10};
    int rodadas = 0;
    const auto hook = win::SetProcessMessagesHook([&] { ++rodadas; });
    std::string saida = "anterior";
    const std::uint32_t resultado = TProcessExecute::ExecuteAsAdminWithOutput(Programa("p.exe", "exit 0"), "", saida);
    win::SetProcessMessagesHook(hook);
    EXPECT_EQ(resultado, 1u);
    EXPECT_EQ(saida, "");
    EXPECT_EQ(rodadas, 3);
    EXPECT_EQ(Restos(), std::vector<std::string>{});
}

TEST_F(ProcessExecuteTest, FirewallRulesNeedOkAndThePort) {
    Programa("netsh.exe", "[ \"$3\" = add ] && echo \"${NETSH_ADD:-Ok.}\" || printf 'Rule Name: db\\nLocalPort: 3050\\n'");
    Programa("findstr.exe", "grep -F \"$1\"");
    const testing_support::ScopedEnv path("PATH", win::ToHostPath("C:\\bin").string() + ":" + std::getenv("PATH"));
    std::string saida;
    EXPECT_EQ(TProcessExecute::LiberarPortaFirewall("Firebird", "3050", saida), 0u);
    EXPECT_EQ(saida, "Ok.\r\n");
    {
        const testing_support::ScopedEnv localizado("NETSH_ADD", "Regra incluída.");
        EXPECT_EQ(TProcessExecute::LiberarPortaFirewall("Firebird", "3050", saida), 1u);
    }
    EXPECT_EQ(TProcessExecute::PortaEstaLiberada("3050", saida), 0u);
    EXPECT_EQ(saida, "LocalPort: 3050\r\n");
    EXPECT_EQ(TProcessExecute::PortaEstaLiberada("3051", saida), 1u);
}

TEST_F(ProcessExecuteTest, ExecuteAndWaitReturnsTheExitCodeAndRaisesWhenNothingStarts) {
    const std::string programa = Programa("sai.exe", "exit $1");
    EXPECT_EQ(TProcessExecute::ExecuteAndWait(programa, "7"), 7u);
    int rodadas = 0;
    const auto hook = win::SetProcessMessagesHook([&] { ++rodadas; });
    EXPECT_EQ(TProcessExecute::ExecuteAndWait(Programa("lento.exe", "sleep 0.2; exit 4"), "", 0, true), 4u);
    win::SetProcessMessagesHook(hook);
    EXPECT_GT(rodadas, 10);
    try {
        TProcessExecute::ExecuteAndWait("C:\\bin\\naoexiste.exe", "");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Não foi possível executar o programa \"C:\\bin\\naoexiste.exe\": The system cannot find the file "
                     "specified.");
    }
}

TEST_F(ProcessExecuteTest, ShellExecuteAndExecuteReportWhetherTheProgramStarted) {
    const std::string marca = "C:\\marca.txt";
    const std::string programa = Programa("toca.exe", "touch \"$1\"");
    const std::string destino = win::ToHostPath(marca).string();
    EXPECT_TRUE(TProcessExecute::ShellExecute(programa, "open", "\"" + destino + "\""));
    EXPECT_TRUE(TProcessExecute::Execute(programa, "\"" + destino + "2\""));
    // Neither waits: the marks appear once the two children have run.
    for (int espera = 0; espera < 500 && !(fs::exists(destino) && fs::exists(destino + "2")); ++espera)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(destino));
    EXPECT_TRUE(fs::exists(destino + "2"));
    EXPECT_FALSE(TProcessExecute::ShellExecute("C:\\bin\\naoexiste.exe", "runas"));
    EXPECT_FALSE(TProcessExecute::Execute("C:\\bin\\naoexiste.exe", ""));
}

}  // namespace
