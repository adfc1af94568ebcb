/*
 * Checks the Windows command-line helpers on a POSIX host against the platform's own rules. A
 * table of lines pins CommandLineToArgv to CommandLineToArgvW's splitting. QuoteArgument is
 * checked by reading its output back through SplitArguments. ProgramLookupTest makes a scratch
 * prefix and places small shell scripts in the test program's folder, in the mapped system32
 * folder and in a folder put first on the host PATH, then checks the order in which FindProgram
 * searches them. ParseCommandLine is then checked for how it picks the program out of an unquoted
 * line with blanks, and for the EOSError it raises when nothing is found.
 */
#include "platform/win/Win.CommandLine.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Prefix.h"
#include "support/ScopedEnv.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

// ---- Splitting ---------------------------------------------------------------------------------

struct SplitCase {
    const char* line;
    Args argv;  // CommandLineToArgv of the whole line
};

// Backslashes count only before a quote. 2n backslashes give n and the quote opens or closes
// quoting; 2n+1 give n and a literal quote. The first argument follows its own rule, a leading
// blank yields an empty program name, and an empty line yields no arguments at all.
const SplitCase kSplitCases[] = {
    // blanks and quotes
    {"prog a b", {"prog", "a", "b"}},
    {"prog  \t a\t\tb  ", {"prog", "a", "b"}},
    {"prog \"a b\" c", {"prog", "a b", "c"}},
    {"prog a\" b \"c", {"prog", "a b c"}},
    {"prog \"\" x \"\"", {"prog", "", "x", ""}},
    // backslashes: literal unless before a quote
    {"prog C:\\dir\\file \\\\server", {"prog", "C:\\dir\\file", "\\\\server"}},
    {"prog a\\\"b", {"prog", "a\"b"}},              // 1 backslash + quote: literal quote
    {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},       // 2 backslashes + quote: one backslash, quote opens
    {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},        // 3 backslashes + quote
    {"prog \"C:\\temp\\\" x", {"prog", "C:\\temp\" x"}},  // the classic trailing-backslash trap
    {"prog \"C:\\temp\\\\\" x", {"prog", "C:\\temp\\", "x"}},
    // doubled quotes inside quotes: a literal quote that also closes the quoted part
    {"prog \"a\"\"b\"", {"prog", "a\"b"}},
    {"prog \"a\"\"b c\"", {"prog", "a\"b", "c"}},
    {"prog \"\"\"a\"", {"prog", "\"a"}},
    // percent signs, operators and non-ASCII text are plain characters here
    {"prog %a%% | > ação", {"prog", "%a%%", "|", ">", "ação"}},
    // the first argument: up to the closing quote, with no backslash rules, or up to a blank
    {"\"C:\\Program Files\\x.exe\"a b", {"C:\\Program Files\\x.exe", "a", "b"}},
    {"C:\\dir\\\"x\"y z", {"C:\\dir\\\"x\"y", "z"}},
    {" prog a", {"", "prog", "a"}},
    {"", {}},
};

TEST(CommandLineToArgv, SplitsAsCommandLineToArgvW) {
    for (const SplitCase& c : kSplitCases) {
        // The trace labels a failure with its line, and EXPECT_EQ keeps going, so one run reports
        // every mismatching case.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(win::CommandLineToArgv(c.line), c.argv);
    }
}

// Each argument quoted alone must read back as exactly itself, and all of them joined must read
// back as the whole list, so no quoting may spill into a neighbour.
TEST(QuoteArgument, SplitArgumentsReadsEveryArgumentBack) {
    const std::string cases[] = {"plain", "", "two words", "tab\there", "quote\"inside", "trailing\\",
                                 "C:\\Program Files\\", "back\\\\\"slashes", "\\\"", "%PATH%", "ação e ç"};
    std::string line;
    Args expected;
    for (const std::string& argument : cases) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(win::SplitArguments(win::QuoteArgument(argument)), Args{argument});
        // Each quoted argument is followed by a blank, including the last, so the trailing blank
        // must add no empty argument at the end.
        line += win::QuoteArgument(argument) + " ";
        expected.push_back(argument);
    }
    EXPECT_EQ(win::SplitArguments(line), expected);
    // A word with nothing to protect is returned as it stands, without quotes.
    EXPECT_EQ(win::QuoteArgument("plain"), "plain");
}

// ---- Finding the program -------------------------------------------------------------------------

// A scratch machine, a scratch host PATH folder, and removal of what the test puts beside the
// test program.
class ProgramLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::CreatePrefix();
        FSystem32 = win::ToHostPath("C:\\windows\\system32");
        FPathFolder = FPrefix.Root() / "host-bin";
        fs::create_directories(FPathFolder);
        FModuleFolder = win::ToHostPath(win::GetModuleFolder());
        const char* hostPath = std::getenv("PATH");
        // The scratch folder goes first on PATH so its scripts are reached before the host's;
        // /usr/bin:/bin stands in when the host has no PATH.
        FPath.emplace("PATH", FPathFolder.string() + ":" + (hostPath != nullptr ? hostPath : "/usr/bin:/bin"));
        // The process id makes the name unlikely to match a real program on the host PATH.
        FName = "rrlookup" + std::to_string(::getpid());
    }
    void TearDown() override {
        // PATH is restored before the recorded files beside the test program are removed.
        FPath.reset();
        for (const fs::path& file : FBesideProgram) fs::remove(file);
    }

    // Writes a one-line shell script with owner read, write and execute, so the file both exists
    // and runs on the host. Only files made in the module folder are recorded for TearDown.
    fs::path MakeProgram(const fs::path& folder, const std::string& fileName) {
        const fs::path file = folder / fileName;
        std::ofstream(file) << "#!/bin/sh\n";
        fs::permissions(file, fs::perms::owner_all);
        if (folder == FModuleFolder) FBesideProgram.push_back(file);
        return file;
    }

    testing_support::ScratchPrefix FPrefix;
    fs::path FSystem32;
    fs::path FPathFolder;
    fs::path FModuleFolder;
    std::optional<testing_support::ScopedEnv> FPath;  // the host PATH, with FPathFolder first
    std::string FName;
    std::vector<fs::path> FBesideProgram;
};

TEST_F(ProgramLookupTest, ProgramFolderThenSystem32ThenPathEachAlsoWithExe) {
    enum Place { Module, System32, HostPath, Nowhere };
    struct Case {
        const char* what;
        std::vector<std::pair<Place, std::string>> files;
        std::string asked;
        Place expected;
        std::string expectedFile;
    };
    // upper is the same name in capitals, used to show that case is ignored in Windows folders but
    // not on the host PATH.
    const std::string n = FName;
    std::string upper = n;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // For example, with both n and n.exe in system32, asking for n finds n: the name as written is
    // tried before .exe is added.
    const Case cases[] = {
        {"the program's folder wins", {{Module, n}, {System32, n}, {HostPath, n}}, n, Module, n},
        {"then system32", {{System32, n}, {HostPath, n}}, n, System32, n},
        {"then the host PATH", {{HostPath, n}}, n, HostPath, n},
        {".exe appended", {{System32, n + ".exe"}, {HostPath, n}}, n, System32, n + ".exe"},
        {"the name as written before .exe", {{System32, n}, {System32, n + ".exe"}}, n, System32, n},
        {"Windows folders ignore case", {{System32, n + ".exe"}}, upper + ".EXE", System32, n + ".exe"},
        {"the host PATH does not", {{HostPath, n}}, upper, Nowhere, ""},
        {"not found", {}, n, Nowhere, ""},
    };
    // Nowhere falls through to FPathFolder here, but it appears only as an expected result and is
    // never passed in, because no case makes a file there.
    const auto folderOf = [&](Place place) {
        return place == Module ? FModuleFolder : place == System32 ? FSystem32 : FPathFolder;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<fs::path> made;
        // Each case makes its own files and removes them at the end of the loop, so no case sees
        // another's files.
        for (const auto& [place, fileName] : c.files) made.push_back(MakeProgram(folderOf(place), fileName));
        const auto found = win::FindProgram(c.asked);
        if (c.expected == Nowhere) {
            EXPECT_FALSE(found.has_value()) << *found;
        } else {
            // ASSERT ends the test on a missing result, so *found below is read only when it has a
            // value.
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, folderOf(c.expected) / c.expectedFile);
        }
        for (const fs::path& file : made) fs::remove(file);
    }
}

// A name with a folder is mapped straight to the host, with no search. Case is ignored in each
// part and .exe is added when missing. A folder, a missing file and an empty name give no value.
TEST_F(ProgramLookupTest, PathsWithAFolderMapToTheHostIgnoringCase) {
    const fs::path gbak = MakeProgram(FSystem32, "gbak.exe");
    EXPECT_EQ(win::FindProgram("C:\\WINDOWS\\System32\\GBAK.EXE"), gbak);
    EXPECT_EQ(win::FindProgram("c:/windows/system32/gbak"), gbak);  // ".exe" appended
    EXPECT_FALSE(win::FindProgram("C:\\windows\\system32").has_value());  // a folder is no program
    EXPECT_FALSE(win::FindProgram("C:\\windows\\system32\\missing.exe").has_value());
    EXPECT_FALSE(win::FindProgram("").has_value());
}

// ---- Taking a command line apart ------------------------------------------------------------------

TEST_F(ProgramLookupTest, ParseCommandLineFindsTheProgramAsCreateProcessDoes) {
    fs::create_directories(FPrefix.DriveC() / "Program Files" / "Firebird");
    const fs::path gbak = MakeProgram(FPrefix.DriveC() / "Program Files" / "Firebird", "gbak.exe");
    // The file named Program at the drive root is tried first in the unquoted line below, because
    // the line is cut at each blank, from the shortest prefix up.
    const fs::path shortOne = MakeProgram(FPrefix.DriveC(), "Program");  // shadows, as on Windows
    const fs::path bare = MakeProgram(FSystem32, "net.exe");
    struct Case {
        std::string line;
        std::string program;
        fs::path file;
        Args arguments;
    };
    // The cases, in order: a quoted path with its arguments; a closing quote that ends the program
    // directly before -v, with .exe added to find the file; leading blanks skipped and a bare name
    // found in system32; and the shadowing file taken in place of the longer path.
    const Case cases[] = {
        {"\"C:\\Program Files\\Firebird\\gbak.exe\" -b \"C:\\a b.fdb\" x",
         "C:\\Program Files\\Firebird\\gbak.exe", gbak, {"-b", "C:\\a b.fdb", "x"}},
        {"\"C:\\Program Files\\Firebird\\gbak\"-v", "C:\\Program Files\\Firebird\\gbak", gbak, {"-v"}},
        {"  net stop \"Firebird Server\"", "net", bare, {"stop", "Firebird Server"}},
        {"C:\\Program Files\\Firebird\\gbak.exe -b", "C:\\Program", shortOne, {"Files\\Firebird\\gbak.exe", "-b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const win::ParsedCommandLine parsed = win::ParseCommandLine(c.line);
        EXPECT_EQ(parsed.program, c.program);
        EXPECT_EQ(parsed.file, c.file);
        EXPECT_EQ(parsed.arguments, c.arguments);
    }
    // Without the shadowing file, successively longer prefixes reach gbak.exe.
    fs::remove(shortOne);
    // The double blank before x adds no empty argument.
    const win::ParsedCommandLine parsed = win::ParseCommandLine("C:\\Program Files\\Firebird\\gbak.exe -b  x");
    EXPECT_EQ(parsed.program, "C:\\Program Files\\Firebird\\gbak.exe");
    EXPECT_EQ(parsed.file, gbak);
    EXPECT_EQ(parsed.arguments, (Args{"-b", "x"}));
}

TEST_F(ProgramLookupTest, ParseCommandLineReportsAMissingProgram) {
    struct Case {
        std::string line;
        unsigned code;
        std::string message;
    };
    // The message quotes the program as it was parsed. A missing folder reports
    // ERROR_PATH_NOT_FOUND rather than a missing file, and an empty line still raises, naming the
    // empty program.
    const Case cases[] = {
        {"nosuch-" + FName + " a b", win::ERROR_FILE_NOT_FOUND,
         "Cannot start \"nosuch-" + FName + "\". The system cannot find the file specified"},
        {"\"C:\\windows\\nosuch.exe\" a", win::ERROR_FILE_NOT_FOUND,
         "Cannot start \"C:\\windows\\nosuch.exe\". The system cannot find the file specified"},
        {"C:\\nofolder\\x.exe a", win::ERROR_PATH_NOT_FOUND,
         "Cannot start \"C:\\nofolder\\x.exe\". The system cannot find the path specified"},
        {"", win::ERROR_FILE_NOT_FOUND, "Cannot start \"\". The system cannot find the file specified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            win::ParseCommandLine(c.line);
            // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining cases.
            ADD_FAILURE() << "no exception";
        } catch (const EOSError& error) {
            EXPECT_EQ(error.ErrorCode(), c.code);
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

}  // namespace
