// unins000.exe of a Firebird instance of the emulated machine, the uninstaller that the Firebird
// installers leave in the instance folder (install-firebird, the Firebird 5.0.3 installer copy it
// there). With /SILENT or /VERYSILENT it removes what the installer left, in this order:
//   1. every service whose program (ImagePath) lies in its folder: stopped when it runs (net
//      stop's way, platform/win/Win.Services.h), then unregistered;
//   2. the folder with everything in it (a file held by another program stays, Win.Files.h);
//   3. the value DefaultInstance when it names the folder, in both registry views;
//   4. the Uninstall entries, in both views, whose UninstallString runs this program.
// A step that fails does not stop the others; the exit code is then 1 and the reasons go to
// standard error. Without a silent switch the real uninstaller asks for confirmation first; no
// one can answer here, so it removes nothing and ends with 1.

#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/win/Win.CommandLine.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Registry.h"
#include "platform/win/Win.Services.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kInstances = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr win::REGSAM kViews[] = {win::KEY_WOW64_64KEY, win::KEY_WOW64_32KEY};

std::string WithoutTrailingDelimiter(std::string path) {
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

bool SamePath(const std::string& a, const std::string& b) {
    return win::SameNameIgnoringCase(WithoutTrailingDelimiter(a), WithoutTrailingDelimiter(b));
}

// The program a command line runs (its first argument), "" for an empty line.
std::string ProgramOf(const std::string& commandLine) {
    const std::vector<std::string> words = win::CommandLineToArgv(commandLine);
    return words.empty() ? "" : words.front();
}

std::vector<std::string> SubkeysOf(const std::string& key, win::REGSAM view) {
    win::TRegistry registry(win::KEY_READ | view);
    return registry.OpenKeyReadOnly("\\" + key) ? registry.GetKeyNames() : std::vector<std::string>{};
}

std::string ValueOf(const std::string& key, const std::string& name, win::REGSAM view) {
    win::TRegistry registry(win::KEY_READ | view);
    return registry.OpenKeyReadOnly("\\" + key) ? registry.ReadString(name) : "";
}

class Uninstaller {
public:
    int Run() {
        Step("the services", [this] { RemoveServices(); });
        Step("the folder", [this] { win::DeleteTree(FFolder); });
        Step("DefaultInstance", [this] { RemoveDefaultInstance(); });
        Step("the Uninstall entries", [this] { RemoveUninstallEntries(); });
        return FFailed ? 1 : 0;
    }

private:
    void Step(const char* what, const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "unins000: cannot remove %s: %s\n", what, error.what());
            FFailed = true;
        }
    }

    void RemoveServices() {
        for (const std::string& name : SubkeysOf("SYSTEM\\CurrentControlSet\\Services", 0)) {
            const auto service = win::OpenService(name);
            if (!service || !SamePath(TPath::GetDirectoryName(ProgramOf(service->imagePath)), FFolder)) continue;
            if (win::QueryServiceState(*service) != win::ServiceState::Stopped) win::StopService(*service);
            win::DeleteService(name);
        }
    }

    void RemoveDefaultInstance() {
        for (const win::REGSAM view : kViews)
            if (SamePath(ValueOf(kInstances, "DefaultInstance", view), FFolder))
                win::RegDeleteValue(kInstances, "DefaultInstance", view);
    }

    void RemoveUninstallEntries() {
        for (const win::REGSAM view : kViews)
            for (const std::string& entry : SubkeysOf(kUninstall, view))
                if (SamePath(ProgramOf(ValueOf(kUninstall + "\\" + entry, "UninstallString", view)), FSelf))
                    win::RegDeleteKey(kUninstall + "\\" + entry, view);
    }

    const std::string FSelf = win::GetModuleFileName();
    const std::string FFolder = TPath::GetDirectoryName(FSelf);
    bool FFailed = false;
};

}  // namespace

int main(int argc, char** argv) {
    bool silent = false;
    for (int i = 1; i < argc; ++i)
        silent = silent || win::SameNameIgnoringCase(argv[i], "/SILENT") || win::SameNameIgnoringCase(argv[i], "/VERYSILENT");
    if (!silent) {
        std::fprintf(stderr, "unins000: the uninstaller asks for confirmation, and no one can answer it here: "
                             "nothing was removed (use /SILENT)\n");
        return 1;
    }
    try {
        return Uninstaller().Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unins000: %s\n", error.what());
        return 1;
    }
}
