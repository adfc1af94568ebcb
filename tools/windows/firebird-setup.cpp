// The Firebird 5.0.3 installer of the emulated machine, built as the release files
// Firebird-5.0.3.1683-0-windows-x64.exe and ...-x86.exe (the name decides the build, as the two
// real files do). It takes the switches of the real (Inno Setup) installer and installs the
// Firebird 5.0 instance that Firebird 4.0 plays here (docs/firebird.md) with
// tools/install-firebird: C:\Program Files\Firebird\Firebird_5_0\ (x86: Program Files (x86) and
// the 32-bit registry view) with gbak.exe and unins000.exe, DefaultInstance, its Uninstall entry
// and, with the task UseServiceTask, the service FirebirdServerDefaultInstance, which it starts.
//
// It runs on the machine that built it: the repository, the built tools and the Firebird 4.0
// sysroot are found where the build put them (RR_SOURCE_DIR, RR_TOOLS_DIR, RR_FIREBIRD4_DIR,
// compiled in); the environment variable RR_FIREBIRD4_DIR names another sysroot.
//
// Exit codes (Inno Setup's): 0 installed; 1 setup could not initialise (no /SILENT or
// /VERYSILENT: its wizard would need a window and a person; an unknown switch, component or
// task); 4 a fatal error during the installation (the instance or its service could not be
// installed or started); 7 the preparation found that it cannot proceed (no Firebird 4.0
// sysroot). The reason goes to standard error.

#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/win/Win.CommandLine.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Process.h"
#include "platform/win/Win.Services.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kInitialisationFailed = 1;
constexpr int kInstallationFailed = 4;
constexpr int kCannotProceed = 7;

const std::set<std::string> kComponents = {"servercomponent", "servercomponent\\superservercomponent",
                                           "servercomponent\\classicservercomponent",
                                           "servercomponent\\superclassicservercomponent", "devadmincomponent",
                                           "clientcomponent"};
const std::set<std::string> kTasks = {"useservicetask", "autostarttask", "useapplicationtask", "useguardiantask",
                                      "copyfbclienttosystask", "copyfbclientasgds32task", "enablelegacyclientauthtask"};

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::set<std::string> ListOf(const std::string& value) {
    std::set<std::string> items;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find(',', start), value.size());
        if (end > start) items.insert(Lower(value.substr(start, end - start)));
        start = end + 1;
    }
    return items;
}

struct Setup {
    bool silent = false;
    std::set<std::string> components = {"servercomponent", "servercomponent\\superservercomponent",
                                        "devadmincomponent", "clientcomponent"};
    std::set<std::string> tasks = {"useservicetask", "autostarttask"};
};

[[noreturn]] void Fail(int exitCode, const std::string& reason) {
    std::fprintf(stderr, "Firebird 5.0.3 setup: %s\n", reason.c_str());
    std::exit(exitCode);
}

Setup ParseSwitches(int argc, char** argv) {
    Setup setup;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string lower = Lower(argument);
        const std::size_t equals = argument.find('=');
        const std::string name = Lower(argument.substr(0, equals));
        const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
        if (lower == "/silent" || lower == "/verysilent") setup.silent = true;
        else if (lower == "/sp-" || lower == "/suppressmsgboxes" || lower == "/norestart" || lower == "/nocancel") continue;
        else if (name == "/components") setup.components = ListOf(value);
        else if (name == "/tasks") setup.tasks = ListOf(value);
        else Fail(kInitialisationFailed, "unknown switch " + argument);
    }
    for (const std::string& component : setup.components)
        if (!kComponents.contains(component)) Fail(kInitialisationFailed, "unknown component " + component);
    for (const std::string& task : setup.tasks)
        if (!kTasks.contains(task)) Fail(kInitialisationFailed, "unknown task " + task);
    if (!setup.silent) Fail(kInitialisationFailed, "the setup wizard needs a window and a person; run it with /SILENT or /VERYSILENT");
    return setup;
}

std::filesystem::path Firebird4Dir() {
    const char* variable = std::getenv("RR_FIREBIRD4_DIR");
    return variable != nullptr && *variable != '\0' ? std::filesystem::path(variable) : std::filesystem::path(RR_FIREBIRD4_DIR);
}

}  // namespace

int main(int argc, char** argv) {
    const Setup setup = ParseSwitches(argc, argv);
    const bool server = setup.components.contains("servercomponent");
    const bool service = server && setup.tasks.contains("useservicetask");
    const std::filesystem::path firebird4 = Firebird4Dir();
    if (::access((firebird4 / "run").c_str(), X_OK) != 0)
        Fail(kCannotProceed, "no Firebird 4.0 in " + firebird4.string() + " (prepare it with tools/firebird4-sysroot)");
    try {
        std::vector<std::string> arguments = {"5", "--fb4-dir", firebird4.string(), "--tools", RR_TOOLS_DIR};
        if (Lower(TPath::GetFileName(win::GetModuleFileName())).find("-x86.") != std::string::npos)
            arguments.emplace_back("--32");
        if (!service) arguments.emplace_back("--no-service");
        const std::string script = RR_SOURCE_DIR "/tools/install-firebird";
        win::Process install = win::Process::Start(win::ParsedCommandLine{script, script, arguments});
        install.Wait(win::INFINITE);
        if (install.ExitCode() != 0)
            Fail(kInstallationFailed, "install-firebird ended with exit code " + std::to_string(install.ExitCode()));
        if (service) {
            const auto registered = win::OpenService("FirebirdServerDefaultInstance");
            if (!registered) Fail(kInstallationFailed, "the service FirebirdServerDefaultInstance was not registered");
            if (win::QueryServiceState(*registered) == win::ServiceState::Stopped) win::StartService(*registered);
        }
    } catch (const std::exception& error) {
        Fail(kInstallationFailed, error.what());
    }
    return 0;
}
