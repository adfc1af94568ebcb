// The machine's Windows tools (tools/windows) as a person or a batch file runs them, on a machine
// whose service FirebirdServerDefaultInstance runs a real private Firebird 3.0 server: their
// texts, where each goes, and their exit codes.

#include "support/Firebird.h"

#include "platform/rtl/Rtl.Unicode.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The expected `sc query` text for the running service: CRLF line ends and trailing blanks
// included, since the comparison is exact.
const std::string kRunning =
    "\r\nSERVICE_NAME: FirebirdServerDefaultInstance \r\n"
    "        TYPE               : 10  WIN32_OWN_PROCESS  \r\n"
    "        STATE              : 4  RUNNING \r\n"
    "                                (STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN)\r\n"
    "        WIN32_EXIT_CODE    : 0  (0x0)\r\n"
    "        SERVICE_EXIT_CODE  : 0  (0x0)\r\n"
    "        CHECKPOINT         : 0x0\r\n"
    "        WAIT_HINT          : 0x0\r\n\r\n";

std::string Stopped() {
    std::string text = kRunning;
    // "4  RUNNING" and "1  STOPPED" are both 10 characters long.
    text.replace(text.find("4  RUNNING"), 10, "1  STOPPED");
    // 43 is the length of "(STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN)". The longer replacement
    // simply extends that line.
    text.replace(text.find("(STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN)"), 43, "(NOT_STOPPABLE, NOT_PAUSABLE, IGNORES_SHUTDOWN)");
    return text;
}

// A FF FE byte-order mark followed by UTF-16LE bytes, the form in which wmic's stderr text is
// expected.
std::string Utf16(const std::string& text) { return std::string("\xFF\xFE").append(Utf16LEBytes(*Utf8ToUtf16(text))); }

TEST(WindowsTools, ServiceControlPrintsWindowsTextsAndExitCodes) {
    FirebirdServer server;
    FirebirdPrefix machine(server);
    // Each Windows tool is run from the prefix's system32, the quoted directory followed by "/"
    // and the command.
    const std::string system32 = ShellQuote((machine.Prefix().DriveC() / "windows/system32").string()) + "/";
    struct Step {
        std::string command;
        std::string out;
        std::string err;
        int exitCode;
    };
    const std::string d = "The Firebird Server - DefaultInstance service";
    // The steps share the service's state: running, a start refused, stopped (by a lower-case
    // name), a second stop refused, started again.
    const Step steps[] = {
        {"sc.exe query FirebirdServerDefaultInstance", kRunning, "", 0},
        {"net.exe start FirebirdServerDefaultInstance", "",
         "The requested service has already been started.\r\n\r\nMore help is available by typing NET HELPMSG 2182.\r\n\r\n", 2},
        {"net.exe stop firebirdserverdefaultinstance", d + " is stopping.\r\n" + d + " was stopped successfully.\r\n\r\n", "", 0},
        {"net.exe stop FirebirdServerDefaultInstance", "",
         d + " is not started.\r\n\r\nMore help is available by typing NET HELPMSG 3521.\r\n\r\n", 2},
        {"sc.exe query FirebirdServerDefaultInstance", Stopped(), "", 0},
        {"net.exe start FirebirdServerDefaultInstance", d + " is starting.\r\n" + d + " was started successfully.\r\n\r\n", "", 0},
        {"sc.exe query FirebirdServerDefaultInstance", kRunning, "", 0},
        {"sc.exe query Nada",
         "[SC] EnumQueryServicesStatus:OpenService FAILED 1060:\r\n\r\n"
         "The specified service does not exist as an installed service.\r\n\r\n",
         "", 1060 % 256},  // the host keeps the low 8 bits of an exit code
        {"net.exe stop Nada", "", "The service name is invalid.\r\n\r\nMore help is available by typing NET HELPMSG 2185.\r\n\r\n", 2},
        {"wmic.exe product where \"name like 'Nada%'\" call uninstall /nointeractive", "", Utf16("No Instance(s) Available.\r\n"), 0},
        {"'C:\\Program Files\\Firebird\\Firebird_3_0\\unins000.exe'", "",
         "unins000: the uninstaller asks for confirmation, and no one can answer it here: nothing was removed (use /SILENT)\n", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        const std::string command = step.command.front() == '\''
            ? ShellQuote((machine.OnDriveC("Program Files/Firebird/Firebird_3_0") / "unins000.exe").string())
            : system32 + step.command;
        const ShellResult result = RunShell(command);
        EXPECT_EQ(result.out, step.out);
        EXPECT_EQ(result.err, step.err);
        EXPECT_EQ(result.exitCode, step.exitCode);
    }
    // After the restart, the port that rr-machine maps 3050 to accepts connections.
    EXPECT_TRUE(LocalPortAccepts(std::stoi(CheckShell(ShellQuote(RR_TOOLS_DIR "/rr-machine") + " port get 3050"))));
    // The uninstaller that refused to run left its own file in place.
    EXPECT_TRUE(fs::exists(machine.OnDriveC("Program Files/Firebird/Firebird_3_0/unins000.exe")));
}

}  // namespace
