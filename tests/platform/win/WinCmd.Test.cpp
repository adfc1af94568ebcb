/*
 * Checks the cmd.exe command processor. Golden batch files run through win::CommandProcessor with
 * CR LF and with LF line ends, and their output, standard error, error level and written files are
 * compared. Single command lines go through ExecuteCommandLine, and the built cmd.exe program is
 * started as a process. SetUp gives each test a scratch prefix, with grep linked as findstr.exe
 * and the built executable as cmd.exe in C:\windows\system32. Fill substitutes real paths for the
 * placeholders in the batches and in the expected text.
 */
#include "platform/win/Win.Cmd.h"

#include "platform/win/Win.Files.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Prefix.h"
#include "platform/win/Win.Process.h"
#include "support/ChildProgram.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using testing_support::ChildProgram;

namespace {

// Golden pairs: a batch file, and what running it with "cmd.exe /C <batch>" gives. Placeholders:
// {CHILD} the test child program (prints "[argument]\n" per argument), {TMP} a fresh folder of
// the case, {CWD} the current folder; all Windows paths. "findstr" is a stand-in (grep) in
// C:\windows\system32.
struct GoldenCase {
    const char* name;
    std::string batch;   // lines separated by "\n"
    std::string output;  // the processor's standard output
    std::string error;   // and standard error
    std::vector<std::pair<std::string, std::optional<std::string>>> files;  // in {TMP}; nullopt: absent
    // The value Run must return. The protocol cases also echo it into x.status, followed by a
    // blank.
    int errorLevel;
};

// Follows the quoted command name, both in standard error and in redirected output, together with
// error level 9009.
const std::string kNotRecognized =
    " is not recognized as an internal or external command,\r\noperable program or batch file.\r\n";

// TheCmdExeProgramRunsBatchFilesAndCommandLines takes entries 1 and 2 by index, so reordering the
// first cases changes what that test checks. With echo on, each command is preceded by a blank
// line and the "{CWD}>" prompt, and a bare "echo" reports "ECHO is off.".
const GoldenCase kGoldenCases[] = {
    // ---- the elevated-run protocol's four lines
    {"percent signs reach the program",
     "@echo off\n"
     "\"{CHILD}\" args with %%percent%% \"quoted arg\" > \"{TMP}\\x.txt\" 2>&1\n"
     "set LAST_ERROR=%ERRORLEVEL%\n"
     "echo %LAST_ERROR% > \"{TMP}\\x.status\"",
     "", "", {{"x.txt", "[args]\n[with]\n[%percent%]\n[quoted arg]\n"}, {"x.status", "0 \r\n"}}, 0},
    {"exit code and standard error",
     "@echo off\n"
     "set RR_CHILD_EXIT=3\n"
     "set RR_CHILD_STDERR=on stderr\n"
     "\"{CHILD}\" a > \"{TMP}\\x.txt\" 2>&1\n"
     "set LAST_ERROR=%ERRORLEVEL%\n"
     "echo %LAST_ERROR% > \"{TMP}\\x.status\"",
     "", "", {{"x.txt", "[a]\non stderr"}, {"x.status", "3 \r\n"}}, 3},
    {"unknown program",
     "@echo off\n"
     "\"Z:\\no\\such\\program.exe\"  > \"{TMP}\\x.txt\" 2>&1\n"
     "set LAST_ERROR=%ERRORLEVEL%\n"
     "echo %LAST_ERROR% > \"{TMP}\\x.status\"",
     "", "", {{"x.txt", "'Z:\\no\\such\\program.exe'" + kNotRecognized}, {"x.status", "9009 \r\n"}}, 9009},
    {"pipe, the filter matches",
     "@echo off\n"
     "\"{CHILD}\" alpha beta gamma | findstr \"beta\" > \"{TMP}\\x.txt\" 2>&1\n"
     "set LAST_ERROR=%ERRORLEVEL%\n"
     "echo %LAST_ERROR% > \"{TMP}\\x.status\"",
     "", "", {{"x.txt", "[beta]\n"}, {"x.status", "0 \r\n"}}, 0},
    {"pipe, the filter finds nothing",
     "@echo off\n"
     "\"{CHILD}\" alpha beta gamma | findstr \"zeta\" > \"{TMP}\\x.txt\" 2>&1\n"
     "set LAST_ERROR=%ERRORLEVEL%\n"
     "echo %LAST_ERROR% > \"{TMP}\\x.status\"",
     "", "", {{"x.txt", ""}, {"x.status", "1 \r\n"}}, 1},

    // ---- echo, expansion, redirection
    {"echo forms and expansion",
     "@echo off\n"
     "echo.\n"
     "echo\n"
     "echo   two blanks\n"
     "set NAME=World\n"
     "echo Hello %name%! %UNDEFINED_RR%end 100%% 50% done\n"
     "echo 0 > \"{TMP}\\zero.txt\"\n"
     "echo appended>> \"{TMP}\\zero.txt\"\n"
     "echo a \"b > c\" ^| d ^& e > \"{TMP}\\ops.txt\"",
     "\r\nECHO is off.\r\n  two blanks\r\nHello World! end 100% 50 done\r\n", "",
     {{"zero.txt", "0 \r\nappended\r\n"}, {"ops.txt", "a \"b > c\" | d & e \r\n"}}, 0},
    {"echo on shows each line",
     "echo hi\n"
     "@echo off\n"
     "echo bye",
     "\r\n{CWD}>echo hi\r\nhi\r\nbye\r\n", "", {}, 0},
    {"rem, labels and blank lines",
     "@echo off\n"
     "rem echo hidden > \"{TMP}\\rem.txt\"\n"
     ":label\n"
     "::comment\n"
     "\n"
     "echo shown",
     "shown\r\n", "", {{"rem.txt", std::nullopt}}, 0},

    // ---- set, programs and the environment
    {"set, and programs see the variables",
     "@echo off\n"
     "set GREETING=olá mundo\n"
     "set greeting\n"
     "set RR_CHILD_EXIT=4\n"
     "\"{CHILD}\" \"%GREETING%\"\n"
     "set NOSUCHVARIABLE_RR\n"
     "echo %ERRORLEVEL%",
     "GREETING=olá mundo\r\n[olá mundo]\n1\r\n", "Environment variable NOSUCHVARIABLE_RR not defined\r\n", {}, 1},
    {"standard error alone, && and ||",
     "@echo off\n"
     "set RR_CHILD_STDERR=err text\n"
     "\"{CHILD}\" out 2> \"{TMP}\\err.txt\"\n"
     "set RR_CHILD_STDERR=\n"
     "set RR_CHILD_EXIT=2\n"
     "\"{CHILD}\" first && echo not shown || echo after failure",
     "[out]\n[first]\nafter failure\r\n", "", {{"err.txt", "err text"}}, 2},
    {"unknown bare name",
     "@echo off\n"
     "nosuch-tool /x > nul\n"
     "echo %ERRORLEVEL%",
     "9009\r\n", "'nosuch-tool'" + kNotRecognized, {}, 9009},
    {"redirection into a missing folder",
     "@echo off\n"
     "echo x > \"{TMP}\\no\\such\\f.txt\"\n"
     "echo %ERRORLEVEL%",
     "1\r\n", "The system cannot find the path specified.\r\n", {}, 1},
};

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not matched again. For example, "\n" turned into "\r\n" at position 5 resumes the search at 7,
// past the new "\n".
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class CmdTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The prefix must exist before its temp folder and system32 can be resolved. grep is taken
        // from /usr/bin if present, otherwise from /bin.
        win::CreatePrefix();
        FTemp = win::GetTempPath();
        const fs::path grep = fs::exists("/usr/bin/grep") ? fs::path("/usr/bin/grep") : fs::path("/bin/grep");
        fs::create_symlink(grep, win::ToHostPath("C:\\windows\\system32") / "findstr.exe");
        fs::create_symlink(RR_CMD_EXE, win::ToHostPath("C:\\windows\\system32") / "cmd.exe");
    }

    std::string Fill(const std::string& text, const std::string& folder) const {
        // {CWD} becomes the host's current folder as a Windows path. Expected outputs and files
        // pass through here too, because they contain these paths.
        std::string filled = Replaced(text, "{CHILD}", ChildProgram());
        filled = Replaced(filled, "{TMP}", folder);
        return Replaced(filled, "{CWD}", win::ToWindowsPath(fs::current_path()));
    }

    // Makes a fresh folder holding the batch file; returns the folder's Windows path.
    std::string WriteBatch(const std::string& caseName, const std::string& batch, const std::string& lineEnd) {
        const std::string folder = FTemp + caseName;
        win::ForceDirectories(folder);
        // Each "\n" becomes the chosen line end, and one more line end terminates the last line.
        win::WriteAllBytes(folder + "\\case.bat", Replaced(Fill(batch, folder), "\n", lineEnd) + lineEnd);
        return folder;
    }

    void ExpectFiles(const GoldenCase& c, const std::string& folder) const {
        for (const auto& [name, content] : c.files) {
            SCOPED_TRACE(name);
            const std::string path = folder + "\\" + name;
            // A nullopt entry requires the file to be absent, as in the rem case. An expected file
            // that is missing fails without being read.
            if (!content) EXPECT_FALSE(win::FileExists(path));
            else if (win::FileExists(path)) EXPECT_EQ(win::ReadAllBytes(path), Fill(*content, folder));
            else ADD_FAILURE() << "missing";
        }
    }

    testing_support::ScratchPrefix FPrefix;
    std::string FTemp;
};

TEST_F(CmdTest, GoldenBatchFiles) {
    // number counts runs, not cases, so each of the 24 runs (12 cases times two line ends) gets
    // its own folder and its own out and err files.
    int number = 0;
    for (const GoldenCase& c : kGoldenCases) {
        for (const std::string lineEnd : {"\r\n", "\n"}) {
            SCOPED_TRACE(std::string(c.name) + (lineEnd == "\n" ? " (LF)" : " (CR LF)"));
            const std::string folder = WriteBatch("case" + std::to_string(++number), c.batch, lineEnd);
            const fs::path out = FPrefix.Root() / ("out" + std::to_string(number));
            const fs::path err = FPrefix.Root() / ("err" + std::to_string(number));
            {
                // Standard input is /dev/null. Leaving the block destroys the processor and closes
                // the handles before the files are read back.
                const win::FileHandle input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
                const win::FileHandle output(::open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
                const win::FileHandle error(::open(err.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
                win::CommandProcessor processor({input.Get(), output.Get(), error.Get()});
                EXPECT_EQ(processor.Run({"/C", folder + "\\case.bat"}), c.errorLevel);
            }
            EXPECT_EQ(win::ReadAllBytes(win::ToWindowsPath(out)), Fill(c.output, folder));
            EXPECT_EQ(win::ReadAllBytes(win::ToWindowsPath(err)), Fill(c.error, folder));
            ExpectFiles(c, folder);
        }
    }
}

TEST_F(CmdTest, CommandLinesKeepUnknownVariablesAndDoublePercents) {
    struct Case {
        std::string line;
        std::string output;
    };
    // A command line keeps "%%" and undefined variables as typed, while defined variables such as
    // ERRORLEVEL expand. "&" separates commands even with no blank before it.
    const Case cases[] = {
        {"echo %NOSUCH_RR% 100%% %% 5%", "%NOSUCH_RR% 100%% %% 5%\r\n"},
        {"\"{CHILD}\" a%%b %ERRORLEVEL%", "[a%%b]\n[0]\n"},
        {"echo one& echo two", "one\r\ntwo\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        win::AnonymousPipe pipe = win::CreatePipe();
        {
            win::CommandProcessor processor({0, pipe.write.Get(), pipe.write.Get()});
            EXPECT_EQ(processor.ExecuteCommandLine(Fill(c.line, "")), 0);
        }
        // Both output streams share the write end. Closing it after the processor is gone lets
        // ReadToEnd reach end of file.
        pipe.write.Close();
        EXPECT_EQ(testing_support::ReadToEnd(pipe.read), Fill(c.output, ""));
    }
}

// The built cmd.exe, found as "cmd.exe" in C:\windows\system32 as the program starts it.
TEST_F(CmdTest, TheCmdExeProgramRunsBatchFilesAndCommandLines) {
    struct Case {
        const GoldenCase& golden;
        std::uint32_t exitCode;  // the host keeps the low 8 bits of ERRORLEVEL
    };
    // Only the low byte of ERRORLEVEL survives as the exit code: 9009 is 35 × 256 + 49, so the
    // program exits with 49.
    const Case cases[] = {{kGoldenCases[1], 3}, {kGoldenCases[2], 9009 & 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden.name);
        // Naming the folders after the exit code ("exe-3", "exe-49") keeps the two cases apart.
        const std::string folder = WriteBatch(std::string("exe-") + std::to_string(c.exitCode), c.golden.batch, "\r\n");
        win::Process cmd = win::Process::Start("cmd.exe /C \"" + folder + "\\case.bat\"");
        EXPECT_TRUE(cmd.Wait(win::INFINITE));
        EXPECT_EQ(cmd.ExitCode(), c.exitCode);
        ExpectFiles(c.golden, folder);
    }

    win::AnonymousPipe pipe = win::CreatePipe();
    win::StartOptions options;
    options.standardOutput = pipe.write.Get();
    // The write end is closed in this process right after the start, so the read ends when the
    // child exits. On the command line, %NOSUCH_RR% stays as typed, and the empty quoted argument
    // reaches the child, which prints it as "[]".
    win::Process cmd = win::Process::Start("cmd.exe /C echo %NOSUCH_RR% & \"" + ChildProgram() + "\" \"x y\" \"\"", options);
    pipe.write.Close();
    EXPECT_EQ(testing_support::ReadToEnd(pipe.read), "%NOSUCH_RR% \r\n[x y]\n[]\n");
    EXPECT_TRUE(cmd.Wait(win::INFINITE));
    EXPECT_EQ(cmd.ExitCode(), 0u);
}

}  // namespace
