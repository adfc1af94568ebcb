// The rr-machine tool, run as built (RR_MACHINE_EXE) against a scratch prefix.

#include "support/HostFiles.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// posix_spawn gets the test's own environment, so the tool sees the RR_PREFIX that the fixture's
// prefixes set.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;
using testing_support::ScratchPrefix;

struct Result {
    // -1 remains when the spawn fails or the child ends other than by exit.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Spawn file actions, destroyed with the object.
class FileActions {
public:
    FileActions() { ::posix_spawn_file_actions_init(&FActions); }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&FActions); }
    // Copying is disabled so that the actions object is destroyed exactly once.
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    // The file is opened in the child with O_TRUNC, so each Run starts with empty out and err
    // files.
    void Redirect(int fd, const fs::path& file) {
        ::posix_spawn_file_actions_addopen(&FActions, fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const posix_spawn_file_actions_t* get() const { return &FActions; }

private:
    posix_spawn_file_actions_t FActions{};
};

class RrMachine : public testing::Test {
protected:
    // Runs the tool with `args`; its output is kept outside the prefix.
    Result Run(const std::vector<std::string>& args) const {
        // The char pointers point into `args` and RR_MACHINE_EXE, which outlive the spawn. The
        // array ends with nullptr, as posix_spawn requires.
        std::vector<char*> argv{const_cast<char*>(RR_MACHINE_EXE)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        FileActions actions;
        actions.Redirect(1, FOutput.Root() / "out");
        actions.Redirect(2, FOutput.Root() / "err");
        pid_t pid = 0;
        Result result;
        // posix_spawn reports failure by a nonzero return value, not by -1 and errno.
        if (::posix_spawn(&pid, RR_MACHINE_EXE, actions.get(), nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot run " << RR_MACHINE_EXE;
            return result;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal leaves exitCode at -1, which fails every expected code.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadText(FOutput.Root() / "out");
        result.err = ReadText(FOutput.Root() / "err");
        return result;
    }

    ScratchPrefix FOutput;  // constructed first, so that RR_PREFIX names FPrefix
    ScratchPrefix FPrefix;
};

TEST_F(RrMachine, SessionCreatesSetsGetsAndDeletes) {
    const std::string root = FPrefix.Root().string();
    // Removing drive C makes `create` rebuild it, and the checks after the loop verify that.
    fs::remove_all(FPrefix.DriveC());
    struct Step {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        const char* err;  // a part of stderr
    };
    const std::string instances = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
    const std::string folder = "C:\\Program Files\\Firebird\\Firebird_3_0\\";
    // The steps run in order and build on each other. `set` writes the value that the next `get`s
    // read through other spellings: lower case, no hive, "HKEY_LOCAL_MACHINE". A `--32` set is
    // found under WOW6432Node. Each delete is repeated to see it fail once the target is gone.
    const Step steps[] = {
        {{"create"}, 0, root + "\n", ""},
        {{"reg", "set", "HKLM\\" + instances, "DefaultInstance", folder}, 0, "", ""},
        {{"reg", "get", "software\\firebird project\\firebird server\\INSTANCES", "defaultinstance"}, 0, folder + "\n", ""},
        {{"reg", "get", "--64", "HKEY_LOCAL_MACHINE\\" + instances, "DefaultInstance"}, 0, folder + "\n", ""},
        {{"reg", "get", "--32", instances, "DefaultInstance"}, 1, "",
         "the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Firebird Project\\Firebird Server\\Instances (32-bit view) does not exist"},
        {{"reg", "get", instances, "Missing"}, 1, "", "the value \"Missing\" does not exist in HKEY_LOCAL_MACHINE\\SOFTWARE"},
        {{"reg", "set", "--32", "SOFTWARE\\Tovra", "", "default \"32\""}, 0, "", ""},
        {{"reg", "get", "SOFTWARE\\WOW6432Node\\Tovra", ""}, 0, "default \"32\"\n", ""},
        {{"reg", "get", "--64", "SOFTWARE\\Tovra", ""}, 1, "", "does not exist"},
        {{"reg", "delete", "--32", "SOFTWARE\\Tovra", ""}, 0, "", ""},
        {{"reg", "delete", "--32", "SOFTWARE\\Tovra", ""}, 1, "", "does not exist"},
        {{"reg", "delete", "SOFTWARE\\Firebird Project"}, 0, "", ""},
        {{"reg", "delete", "SOFTWARE\\Firebird Project"}, 1, "", "does not exist"},
        {{"reg", "get", "HKCU\\Software\\Tovra", "X"}, 1, "", "not under HKEY_LOCAL_MACHINE"},
        {{"path", "to-host", "c:\\program files\\firebird"}, 0, root + "/drive_c/Program Files/firebird\n", ""},
        {{"path", "to-windows", root + "/drive_c/users"}, 0, "C:\\users\n", ""},
        {{"path", "to-windows", "/opt/firebird"}, 0, "Z:\\opt\\firebird\n", ""},
        {{"path", "to-host", "\\\\server\\share"}, 1, "", "The network path was not found"},
        {{"port", "get", "3050"}, 0, "3050\n", ""},
        {{"port", "set", "3050", "41873"}, 0, "", ""},
        {{"port", "get", "3050"}, 0, "41873\n", ""},
        {{"port", "set", "3050", "0"}, 1, "", "ports are 1-65535"},
    };
    for (const Step& step : steps) {
        std::string command;
        // Brackets show argument boundaries, so an empty value name appears as "[]".
        for (const std::string& arg : step.args) command += " [" + arg + "]";
        SCOPED_TRACE(command);
        const Result result = Run(step.args);
        EXPECT_EQ(result.exitCode, step.exitCode) << result.err;
        EXPECT_EQ(result.out, step.out);
        // A step whose expected error is "" passes this check with any stderr. The next check then
        // demands an empty stderr when the step succeeds.
        EXPECT_NE(result.err.find(step.err), std::string::npos) << result.err;
        if (step.exitCode == 0) {
            EXPECT_EQ(result.err, "");
        }
    }
    // `create` populated system32 with a copy of the cmd.exe that sits beside the tool, compared
    // here by size.
    EXPECT_TRUE(fs::is_directory(FPrefix.DriveC() / "windows" / "system32"));
    EXPECT_EQ(fs::file_size(FPrefix.DriveC() / "windows" / "system32" / "cmd.exe"),
              fs::file_size(fs::path(RR_MACHINE_EXE).parent_path() / "cmd.exe"));
    // Only the emptied 32-bit key is left: its default value was deleted and "SOFTWARE\Firebird
    // Project" was removed whole.
    EXPECT_EQ(ReadText(FPrefix.Root() / "system.reg"),
              "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Tovra]\n\n");
}

TEST_F(RrMachine, UsageErrorsExitTwoAndChangeNothing) {
    // Each case is malformed at a different level: no command, unknown command, extra or missing
    // arguments, an unknown or doubled view flag, and a non-numeric port.
    const std::vector<std::string> cases[] = {
        {},
        {"frobnicate"},
        {"create", "now"},
        {"reg"},
        {"reg", "list", "SOFTWARE"},
        {"reg", "set", "SOFTWARE\\Tovra", "Name"},
        {"reg", "set", "SOFTWARE\\Tovra", "Name", "Value", "Extra"},
        {"reg", "get", "--16", "SOFTWARE\\Tovra", "Name"},
        {"reg", "get", "--32", "--64", "SOFTWARE\\Tovra", "Name"},
        {"reg", "delete"},
        {"path", "to-host"},
        {"path", "sideways", "C:\\"},
        {"port", "set", "3050"},
        {"port", "get", "x3050"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string command;
        for (const std::string& arg : args) command += " [" + arg + "]";
        SCOPED_TRACE(command);
        const Result result = Run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("rr-machine: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("\nusage:\n  rr-machine create"), std::string::npos) << result.err;
    }
    // No usage error created the registry file.
    EXPECT_FALSE(fs::exists(FPrefix.Root() / "system.reg"));

    const Result help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // --help prints the usage on stdout and exits 0, unlike the usage errors, which go to stderr
    // with code 2.
    EXPECT_EQ(help.out.rfind("usage:\n", 0), 0u);
}

TEST_F(RrMachine, MalformedRegistryFailsNamingFileAndLine) {
    const std::string text = "Windows Registry Editor Version 5.00\n\n\"Orphan\"=\"1\"\n";
    std::ofstream(FPrefix.Root() / "system.reg") << text;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"reg", "get", "SOFTWARE", "X"},
                                                 std::vector<std::string>{"reg", "set", "SOFTWARE", "X", "1"}}) {
        SCOPED_TRACE(args[1]);
        const Result result = Run(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "rr-machine: The registry file \"" + (FPrefix.Root() / "system.reg").string() +
                                  "\" is malformed at line 3: a value outside of any [KEY] section\n");
    }
    // The file is left byte for byte, even after the failed `set`.
    EXPECT_EQ(ReadText(FPrefix.Root() / "system.reg"), text);
}

}  // namespace
