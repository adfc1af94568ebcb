#pragma once
// The demo machine (tools/demo-machine) made in a scratch folder, its Firebird 3.0 server on a
// free port, with RR_PREFIX naming its prefix while the object lives. The destructor stops the
// machine: its Firebird service, whichever server that runs by then, and the demo's server.

#include "support/Firebird.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"

#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

class DemoMachine {
public:
    DemoMachine() {
        CheckShell(Script() + " start --root " + ShellQuote(FRoot.Path().string()) + " --port " +
                   std::to_string(FreeLocalPort()));
        FPrefix.emplace("RR_PREFIX", (FRoot.Path() / "prefix").string());
    }
    ~DemoMachine() { RunShell(Script() + " stop --root " + ShellQuote(FRoot.Path().string())); }
    DemoMachine(const DemoMachine&) = delete;
    DemoMachine& operator=(const DemoMachine&) = delete;

    // The host path of a file in drive C:, from its path below C:\ ("Tovra Sistemas/TOVRA.FDB").
    std::filesystem::path DriveC(const std::string& relative) const { return FRoot.Path() / "prefix/drive_c" / relative; }

private:
    static std::string Script() { return ShellQuote(RR_SOURCE_DIR "/tools/demo-machine"); }

    ScratchDir FRoot{"rr-demo"};
    std::optional<ScopedEnv> FPrefix;
};

}  // namespace testing_support
