// The Firebird tools (firebird-server, install-firebird, rr-gbak, firebird4-sysroot) through
// the test fixtures: a real server, the real gbak of Firebird 3.0 and of Firebird 4.0.

#include "support/Firebird.h"

#include "platform/win/Win.Registry.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Registry key whose DefaultInstance value the install tests read, once in the 64-bit view and
// once in the 32-bit view.
const std::string kInstances = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";

// A run of a program and the command line that ran it, for failure messages.
struct Ran : ShellResult {
    // The exact shell command is kept so that a failing expectation can print what ran.
    std::string command;
};

// Only the program path is quoted; `arguments` goes to the shell as written, so callers quote
// their own paths (the restore test wraps its Windows paths in single quotes).
Ran RunProgram(const fs::path& program, const std::string& arguments) {
    Ran ran;
    ran.command = ShellQuote(program.string()) + " " + arguments;
    // Assigning through the base reference fills exitCode, out and err and leaves `command` as set
    // above.
    static_cast<ShellResult&>(ran) = RunShell(ran.command);
    return ran;
}

// What the program's backup passes with a version 3 instance (two blanks where -par was).
std::string BackupArguments(const std::string& database, const std::string& backup) {
    // The shell splits on the double blank as on one, so gbak receives no empty argument. Because
    // "-b" comes first, rr-gbak's HostArguments picks backup mode, and the first drive path is the
    // database.
    return "-b -t -v -g -l  -user SYSDBA -password ravenpost " + ShellQuote(database) + " " + ShellQuote(backup);
}

// Gives "" when the key does not open in that view. The install test expects exactly that for the
// 32-bit view.
std::string DefaultInstance(win::REGSAM view) {
    win::TRegistry registry(win::KEY_READ | view);
    return registry.OpenKeyReadOnly(kInstances) ? registry.ReadString("DefaultInstance") : "";
}

// Each version gets its own server, in an inner block, so that the server's destructor runs before
// the last port check.
TEST(FirebirdServer, AnswersAndStopsAtTheEnd) {
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        // The port is kept outside the block because the server object is gone by the final check.
        int port = 0;
        {
            FirebirdServer server(version);
            port = server.Port();
            const fs::path db = server.DataDir() / "answers.fdb";
            server.CreateDatabase(db, "create table t (i integer); insert into t values (42);");
            // The engine version must start with the tested major version, e.g. "engine 4.0." for
            // version 4, which shows the server really is that Firebird.
            EXPECT_NE(server.Isql(db, "select 'engine ' || rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database;")
                          .find("engine " + std::to_string(version) + ".0."),
                      std::string::npos);
            EXPECT_NE(server.Isql(db, "select i from t;").find("42"), std::string::npos);
            // Calls the firebird-server tool's `status` with the server's directory and port. Only
            // for version 4 is the sysroot passed as an extra last argument.
            const ShellResult status =
                RunShell(ShellQuote(RR_SOURCE_DIR "/tools/firebird-server") + " " + std::to_string(version) + " " +
                         ShellQuote(server.Dir().string()) + " " + std::to_string(port) + " status" +
                         (version == 4 ? " " + ShellQuote(testing_support::Firebird4Sysroot().string()) : ""));
            EXPECT_EQ(status.exitCode, 0);
            // rfind at position 0 is a prefix test: the status output must start with "running ".
            EXPECT_EQ(status.out.rfind("running ", 0), 0u) << status.out;
            EXPECT_TRUE(LocalPortAccepts(port));
        }
        // Once the destructor has run, the port no longer accepts, so leaving scope stops the
        // server.
        EXPECT_FALSE(LocalPortAccepts(port));
    }
}

// Isql must throw a runtime_error that carries isql's message. The name appears upper-cased
// because Firebird upper-cases unquoted identifiers.
TEST(FirebirdServer, SqlErrorsRaiseWithIsqlsMessage) {
    FirebirdServer server;
    const fs::path db = server.DataDir() / "errors.fdb";
    server.CreateDatabase(db);
    try {
        server.Isql(db, "select * from no_such_table;");
        // Reached only when Isql returned instead of throwing.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("NO_SUCH_TABLE"), std::string::npos) << error.what();
    }
}

TEST(FirebirdPrefix, InstallsFirebird3InThe64BitView) {
    FirebirdServer server;
    FirebirdPrefix prefix(server);
    // The install registers Firebird 3 in the 64-bit view only. The 32-bit view has no such key,
    // so the helper gives "".
    EXPECT_EQ(DefaultInstance(win::KEY_WOW64_64KEY), "C:\\Program Files\\Firebird\\Firebird_3_0\\");
    EXPECT_EQ(DefaultInstance(win::KEY_WOW64_32KEY), "");
    EXPECT_TRUE(fs::is_regular_file(prefix.Gbak3()));
    // The host must be able to execute the prefix's gbak.exe directly, as the other tests do.
    EXPECT_EQ(::access(prefix.Gbak3().c_str(), X_OK), 0);
}

// A backup by gbak.exe of the prefix with Windows paths (in another case than on disk), the
// database read by the embedded engine or through the server.
TEST(GbakBridge, BacksUpByWindowsPaths) {
    FirebirdServer server;
    FirebirdPrefix prefix(server);
    // The folder on disk is "Dados" and the database "BASE.FDB", while the program passes
    // "C:\dados\base.fdb" and "c:/Dados/base.fbk". The backup must still succeed, so drive paths
    // resolve regardless of letter case.
    fs::create_directories(prefix.OnDriveC("Dados"));
    server.CreateDatabase(prefix.OnDriveC("Dados/BASE.FDB"), "create table t (i integer); insert into t values (7);");
    struct Case {
        const char* name;
        fs::path program;
        std::string options;  // rr-gbak's, or "" for gbak.exe
    };
    // The second case runs rr-gbak itself. Its options end with " -- " because ParseOptions
    // rejects a run without the separator before gbak's arguments.
    const Case cases[] = {
        {"gbak.exe", prefix.Gbak3(), ""},
        {"rr-gbak --server", RR_TOOLS_DIR "/rr-gbak",
         "--gbak /usr/bin/gbak --env-file " + ShellQuote((server.Dir() / "env").string()) + " --server 127.0.0.1/" +
             std::to_string(server.Port()) + " -- "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path backup = prefix.OnDriveC("Dados/base.fbk");
        // Removing the backup first means the existence check below proves that this case wrote
        // it, not the previous one.
        fs::remove(backup);
        // Backslashes for the database and forward slashes for the backup. rr-gbak's IsDrivePath
        // accepts either separator after "X:".
        const Ran result = RunProgram(c.program, c.options + BackupArguments("C:\\dados\\base.fdb", "c:/Dados/base.fbk"));
        EXPECT_EQ(result.exitCode, 0) << result.command << "\n" << result.out << result.err;
        EXPECT_NE(result.out.find("gbak:closing file, committing, and finishing."), std::string::npos) << result.out;
        // No "gbak bridge" text means the bridge neither dropped a -par nor refused the run.
        EXPECT_EQ(result.out.find("gbak bridge"), std::string::npos) << result.out;
        ASSERT_TRUE(fs::exists(backup));
        EXPECT_GT(fs::file_size(backup), 0u);
    }
}

TEST(GbakBridge, RestoresWithFirebird5IntoOds13AndDropsPar) {
    FirebirdServer server;
    FirebirdPrefix prefix(server);
    fs::create_directories(prefix.OnDriveC("Dados"));
    server.CreateDatabase(prefix.OnDriveC("Dados/base.fdb"), "create table t (i integer); insert into t values (42);");
    // The backup is made with the Firebird 3 gbak before Firebird 5 is installed, so the restore
    // reads a version 3 backup.
    const Ran backup = RunProgram(prefix.Gbak3(), BackupArguments("C:\\Dados\\base.fdb", "C:\\Dados\\base.fbk"));
    ASSERT_EQ(backup.exitCode, 0) << backup.command << "\n" << backup.err;

    prefix.InstallFirebird5(true);
    // After the second install, the 64-bit DefaultInstance points at the Firebird 5 folder.
    EXPECT_EQ(DefaultInstance(win::KEY_WOW64_64KEY), "C:\\Program Files\\Firebird\\Firebird_5_0\\");
    const Ran result = RunProgram(
        prefix.Gbak5(), "-c -v -p 4096 -par 1 -user SYSDBA -password ravenpost 'C:\\Dados\\base.fbk' 'C:\\Dados\\NOVA.FDB'");
    ASSERT_EQ(result.exitCode, 0) << result.command << "\n" << result.out << result.err;
    // This text matches rr-gbak's HostArguments with --drop-par: the switch and its value are
    // joined by a blank and written to stdout by Say before exec. gbak's own "gbak:" output
    // follows on the same descriptor.
    EXPECT_EQ(result.out.rfind("gbak bridge: -par 1 ignored (not supported by this gbak)\ngbak:", 0), 0u) << result.out;

    const fs::path restored = prefix.OnDriveC("Dados/NOVA.FDB");
    // The Firebird 4 sysroot's `run` wrapper starts the host tools fbstat and isql-fb, which read
    // the restored file directly.
    const std::string run = ShellQuote((Firebird4Sysroot() / "run").string());
    EXPECT_NE(CheckShell(run + " fbstat -h " + ShellQuote(restored.string())).find("ODS version\t\t13.0"), std::string::npos);
    // isql-fb reads the query from stdin. No password is passed; only the row value is checked.
    const std::string rows = CheckShell("echo 'select i from t;' | " + run + " isql-fb -q -user SYSDBA " +
                                        ShellQuote(restored.string()));
    EXPECT_NE(rows.find("42"), std::string::npos) << rows;
}

TEST(GbakBridge, FailingBackupGivesGbaksExitCodeAndMessage) {
    FirebirdServer server;
    FirebirdPrefix prefix(server);
    const Ran result = RunProgram(prefix.Gbak3(), BackupArguments("C:\\Dados\\missing.fdb", "C:\\Dados\\missing.fbk"));
    // The bridge replaces itself with gbak, so gbak's exit code 1 reaches the caller unchanged.
    EXPECT_EQ(result.exitCode, 1) << result.command;
    // The message names the host path of the missing file, not the Windows path, because drive
    // paths are translated before gbak runs.
    EXPECT_NE(result.err.find("gbak: ERROR:I/O error during \"open\" operation for file \"" +
                              prefix.OnDriveC("Dados/missing.fdb").string() + "\""),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("gbak:Exiting before completion due to errors"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(prefix.OnDriveC("Dados/missing.fbk")));
}

// gbak keeps 255 bytes of a backup's database name, says so only in a warning, ends with 0, and
// the backup does not restore. The database name gbak gets is the host path, behind
// "HOST/PORT:" with --server: longer than the Windows path the program gave. The bridge refuses
// a backup whose name gbak would cut.
TEST(GbakBridge, RefusesABackupWhoseDatabaseNameGbakWouldCut) {
    FirebirdServer server;
    FirebirdPrefix prefix(server);
    fs::create_directories(prefix.OnDriveC("Dados"));
    // The trailing colon is counted in the name gbak gets. It is cut off again when the value is
    // passed to --server.
    const std::string viaServer = "127.0.0.1/" + std::to_string(server.Port()) + ":";
    struct Case {
        const char* name;
        bool throughServer;
        std::size_t bytes;  // of the database name gbak gets
        bool refused;
    };
    // Boundary cases: 255 bytes is the most gbak keeps, 256 is one too many, both with and without
    // the server prefix.
    const Case cases[] = {
        {"255 bytes", false, 255, false},
        {"256 bytes", false, 256, true},
        {"255 bytes through the server", true, 255, false},
        {"256 bytes through the server", true, 256, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lead = c.throughServer ? viaServer : "";
        const std::string folder = prefix.OnDriveC("Dados").string() + "/";
        // The file name is sized so that lead, folder, name and ".FDB" add up to `bytes`. For
        // example, with a 60-byte folder, the local 256-byte case gets 256 - 0 - 60 - 4 = 192
        // letters.
        const std::string file(c.bytes - lead.size() - folder.size() - std::string(".FDB").size(), c.throughServer ? 's' : 'l');
        const fs::path database = folder + file + ".FDB";
        // The database is created at the host path, so only the Windows path given to the program
        // is short.
        server.CreateDatabase(database);
        const std::string windows = "C:\\Dados\\" + file + ".FDB";
        ASSERT_LE(windows.size(), 255u);  // the program's path is short enough: the host's is not
        const fs::path backup = prefix.OnDriveC("Dados/b.fbk");
        fs::remove(backup);
        // The server cases call rr-gbak directly with --server; the local cases go through the
        // prefix's gbak.exe.
        const Ran result = c.throughServer
            ? RunProgram(RR_TOOLS_DIR "/rr-gbak", "--gbak /usr/bin/gbak --env-file " + ShellQuote((server.Dir() / "env").string()) +
                                                      " --server " + viaServer.substr(0, viaServer.size() - 1) + " -- " +
                                                      BackupArguments(windows, "C:\\Dados\\b.fbk"))
            : RunProgram(prefix.Gbak3(), BackupArguments(windows, "C:\\Dados\\b.fbk"));
        if (c.refused) {
            EXPECT_EQ(result.exitCode, 1) << result.command;
            // HostArguments throws the refusal before exec and, without -par, Say never runs, so
            // stdout stays empty.
            EXPECT_EQ(result.out, "");
            // The byte count covers the server lead too, as in HostArguments, where "HOST/PORT:"
            // is prepended before the length test.
            EXPECT_EQ(result.err, "gbak bridge: the database name \"" + lead + database.string() + "\" has " +
                                      std::to_string(c.bytes) + " bytes; gbak keeps 255 of them and the backup would not restore\n");
            EXPECT_FALSE(fs::exists(backup));
        } else {
            EXPECT_EQ(result.exitCode, 0) << result.command << "\n" << result.out << result.err;
            // At exactly 255 bytes, gbak must not warn that the name is "too large".
            EXPECT_EQ(result.out.find("too large"), std::string::npos) << result.out;
            EXPECT_TRUE(fs::exists(backup));
        }
    }
}

TEST(GbakBridge, MissingHostGbakExits127) {
    // Parsing succeeds, with "-z" as gbak's only argument, so the failure comes from execvp, which
    // reports ENOENT and gives exit code 127.
    const Ran result = RunProgram(RR_TOOLS_DIR "/rr-gbak", "--gbak /nonexistent/gbak -- -z");
    EXPECT_EQ(result.exitCode, 127);
    EXPECT_EQ(result.err, "gbak bridge: cannot run the host gbak \"/nonexistent/gbak\": No such file or directory\n");
}

}  // namespace
