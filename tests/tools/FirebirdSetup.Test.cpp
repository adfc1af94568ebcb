// The Firebird 5.0.3 installer of the emulated machine (tools/windows/firebird-setup.cpp), run as
// the program runs it once downloaded: from C:\Install_Tovra\, without the execute permission,
// with the silent switches; the installed service runs the real Firebird 4.0 server.

#include "support/Firebird.h"
#include "support/ScopedEnv.h"

#include "platform/win/Win.Ports.h"
#include "platform/win/Win.Process.h"
#include "platform/win/Win.ProcessList.h"
#include "platform/win/Win.Registry.h"
#include "platform/win/Win.Services.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The installer records the default instance's folder under this key. The tests read it in the
// 64-bit or 32-bit registry view, depending on which installer file ran.
const std::string kInstances = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
// The uninstall entry for Firebird 5. The tests read DisplayName and UninstallString from it and
// expect the key to be gone after the uninstaller runs.
const std::string kEntry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\FBDBServer_5_is1";
// The full silent set: server, admin and client components, with the service and autostart tasks.
// The failure table reuses it so that only RR_FIREBIRD4_DIR differs in the exit-code-7 case.
const std::string kSwitches =
    "/SP- /VERYSILENT /SUPPRESSMSGBOXES /NORESTART "
    "/COMPONENTS=\"ServerComponent\\SuperServerComponent,ServerComponent,DevAdminComponent,ClientComponent\" "
    "/TASKS=\"UseServiceTask,AutoStartTask\"";

// Opens the key read-only in the given WOW64 view and returns the named value. A missing key
// yields "", which the tests compare against to assert absence.
std::string Value(const std::string& key, const std::string& name, win::REGSAM view) {
    win::TRegistry registry(win::KEY_READ | view);
    return registry.OpenKeyReadOnly("\\" + key) ? registry.ReadString(name) : "";
}

// A machine with the installer downloaded into C:\Install_Tovra\ under both release names; the
// service the installer starts is stopped at the end whatever happened.
class FirebirdSetup : public ::testing::Test {
protected:
    FirebirdSetup() {
        Firebird4Sysroot();
        const fs::path folder = FPrefix.DriveC() / "Install_Tovra";
        fs::create_directories(folder);
        for (const char* name : {"Firebird-5.0.3.1683-0-windows-x64.exe", "Firebird-5.0.3.1683-0-windows-x86.exe"}) {
            fs::copy_file(RR_FIREBIRD_SETUP, folder / name);
            fs::permissions(folder / name, fs::perms::owner_read | fs::perms::owner_write);  // as downloaded
        }
    }

    // Starts the installer named by bits ("x64" or "x86") from C:\Install_Tovra with the switches
    // as one command line. It waits without limit and returns the exit code: 0 on success, or 1 or
    // 7 in the failure table.
    static std::uint32_t Run(const std::string& bits, const std::string& switches) {
        win::Process setup =
            win::Process::Start("C:\\Install_Tovra\\Firebird-5.0.3.1683-0-windows-" + bits + ".exe " + switches);
        setup.Wait(win::INFINITE);
        return setup.ExitCode();
    }

    // FService is declared after FPrefix, so it is destroyed first and stops the service while the
    // prefix and RR_PREFIX still exist.
    ScratchPrefix FPrefix;
    MachineServiceStopper FService;
};

TEST_F(FirebirdSetup, InstallsAndStartsFirebird5AndItsUninstallerRemovesIt) {
    ASSERT_EQ(Run("x64", kSwitches), 0u);
    EXPECT_EQ(Value(kInstances, "DefaultInstance", win::KEY_WOW64_64KEY), "C:\\Program Files\\Firebird\\Firebird_5_0\\");
    EXPECT_NE(Value(kEntry, "DisplayName", win::KEY_WOW64_64KEY).find("Firebird"), std::string::npos);
    EXPECT_EQ(Value(kEntry, "UninstallString", win::KEY_WOW64_64KEY),
              "\"C:\\Program Files\\Firebird\\Firebird_5_0\\unins000.exe\"");
    const fs::path folder = FPrefix.DriveC() / "Program Files/Firebird/Firebird_5_0";
    EXPECT_TRUE(fs::exists(folder / "gbak.exe"));
    EXPECT_TRUE(fs::exists(folder / "unins000.exe"));
    const auto service = win::OpenService("FirebirdServerDefaultInstance");
    ASSERT_TRUE(service);
    EXPECT_EQ(win::QueryServiceState(*service), win::ServiceState::Running);
    // The machine's localhost:3050 reaches the Firebird 4.0 server, which runs as firebird.exe.
    EXPECT_TRUE(LocalPortAccepts(win::HostPort(3050)));
    const ScratchDir data("rr-setup-data");
    const std::string database =
        std::string("127.0.0.1/").append(std::to_string(win::HostPort(3050))) + ":" + (data.Path() / "n.fdb").string();
    // The \$ reaches the shell inside double quotes, so rdb$get_context is not expanded as a
    // variable. Seeing "4.0." in the output shows the port leads to the Firebird 4.0 engine.
    EXPECT_NE(CheckShell("printf \"create database '" + database + "';\\nselect rdb\\$get_context('SYSTEM', "
                         "'ENGINE_VERSION') from rdb\\$database;\\n\" | " +
                         ShellQuote((Firebird4Sysroot() / "run").string()) + " isql-fb -q -user SYSDBA -password " +
                         kFirebirdPassword)
                  .find("4.0."),
              std::string::npos);
    const std::vector<win::ProcessEntry> snapshot = win::SnapshotProcesses();
    // Exactly one server process, so starting the service did not leave a second firebird.exe.
    EXPECT_EQ(std::count_if(snapshot.begin(), snapshot.end(), [](const auto& e) { return e.exeFile == "firebird.exe"; }), 1);

    // Runs the uninstaller by the same quoted path that UninstallString recorded, in silent mode.
    win::Process uninstall = win::Process::Start("\"C:\\Program Files\\Firebird\\Firebird_5_0\\unins000.exe\" /SILENT");
    uninstall.Wait(win::INFINITE);
    EXPECT_EQ(uninstall.ExitCode(), 0u);
    EXPECT_FALSE(LocalPortAccepts(win::HostPort(3050)));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(Value(kInstances, "DefaultInstance", win::KEY_WOW64_64KEY), "");
    EXPECT_FALSE(win::TRegistry(win::KEY_READ).KeyExists("\\" + kEntry));
    EXPECT_FALSE(win::OpenService("FirebirdServerDefaultInstance"));
}

TEST_F(FirebirdSetup, The32BitFileInstallsThe32BitBuildAndTasksDecideTheService) {
    // Without UseServiceTask no service is created, even though ServerComponent is installed.
    ASSERT_EQ(Run("x86", "/VERYSILENT /COMPONENTS=\"ServerComponent,ClientComponent\" /TASKS=\"\""), 0u);
    EXPECT_EQ(Value(kInstances, "DefaultInstance", win::KEY_WOW64_32KEY),
              "C:\\Program Files (x86)\\Firebird\\Firebird_5_0\\");
    // The 32-bit file writes only the 32-bit registry view, so the 64-bit view must stay empty.
    EXPECT_EQ(Value(kInstances, "DefaultInstance", win::KEY_WOW64_64KEY), "");
    EXPECT_NE(Value(kEntry, "DisplayName", win::KEY_WOW64_32KEY).find("Firebird"), std::string::npos);
    EXPECT_TRUE(fs::exists(FPrefix.DriveC() / "Program Files (x86)/Firebird/Firebird_5_0/gbak.exe"));
    EXPECT_FALSE(win::OpenService("FirebirdServerDefaultInstance"));
}

TEST_F(FirebirdSetup, OtherSwitchesGiveTheInstallersExitCodes) {
    struct Case {
        const char* what;
        std::string switches;
        // With nullptr, RR_FIREBIRD4_DIR keeps the build's value. A path replaces it for that case
        // only.
        const char* firebird4;  // RR_FIREBIRD4_DIR, nullptr: the build's
        std::uint32_t exitCode;
    };
    const Case cases[] = {
        {"no silent switch: the wizard needs a person", "/SP- /NORESTART", nullptr, 1},
        {"an unknown switch", "/VERYSILENT /LANG=pt", nullptr, 1},
        {"an unknown component", "/VERYSILENT /COMPONENTS=\"ServerComponent,Docs\"", nullptr, 1},
        {"an unknown task", "/VERYSILENT /TASKS=\"UseServiceTask,Reboot\"", nullptr, 1},
        {"no Firebird 4.0 to install", kSwitches, "/nonexistent", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The optional is rebuilt on each iteration, so RR_FIREBIRD4_DIR is restored before the
        // next case runs.
        std::optional<ScopedEnv> firebird4;
        if (c.firebird4 != nullptr) firebird4.emplace("RR_FIREBIRD4_DIR", c.firebird4);
        EXPECT_EQ(Run("x64", c.switches), c.exitCode);
        // Every failing run, including exit code 7, must leave no Firebird folder. Because all
        // cases share one prefix, a leftover from one case would also fail every later case.
        EXPECT_FALSE(fs::exists(FPrefix.DriveC() / "Program Files/Firebird"));
    }
}

}  // namespace
