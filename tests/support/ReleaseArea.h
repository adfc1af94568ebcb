#pragma once
// The release host of Firebird 5.0.3 for the program: the machine's installer (the build's
// firebird-setup, RR_FIREBIRD_SETUP) at the release path of its 64-bit file, served by a real
// HTTPS server of 127.0.0.1 (HttpsServer.h), with RR_RELEASE_HOST naming it while the object
// lives.
//
// The test target defines RR_FIREBIRD_SETUP and RR_HTTPS_SERVER (tests/CMakeLists.txt).

#include "support/HttpsServer.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"

#include <filesystem>
#include <string>

#ifndef RR_FIREBIRD_SETUP
#error "define RR_FIREBIRD_SETUP (the machine's Firebird 5.0.3 installer) for this target in tests/CMakeLists.txt"
#endif

namespace testing_support {

class ReleaseArea {
public:
    static constexpr const char* kInstaller = "Firebird-5.0.3.1683-0-windows-x64.exe";

private:
    static std::filesystem::path WithInstaller(const std::filesystem::path& root) {
        const std::filesystem::path installer = root / "FirebirdSQL/firebird/releases/download/v5.0.3" / kInstaller;
        std::filesystem::create_directories(installer.parent_path());
        std::filesystem::copy_file(RR_FIREBIRD_SETUP, installer);
        return root;
    }

    ScratchDir FRoot{"rr-releases"};
    HttpsServer FServer{WithInstaller(FRoot.Path())};
    ScopedEnv FHost{"RR_RELEASE_HOST", FServer.Url()};
};

}  // namespace testing_support
