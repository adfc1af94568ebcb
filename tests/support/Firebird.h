#pragma once
// Real Firebird for tests (docs/firebird.md): a private Firebird 3.0 server on a free port of
// 127.0.0.1, machine prefixes with Firebird 3.0 and 5.0 installed (folder, gbak.exe bridge,
// registry), and the Firebird 4.0 that plays Firebird 5. Everything runs the project's own
// scripts of tools/, so tests, the demo and people set Firebird up the same way.
//
// The test target defines (tests/CMakeLists.txt, rr_firebird_fixture):
//   RR_SOURCE_DIR     the repository (tools/firebird-server, install-firebird, firebird4-sysroot)
//   RR_TOOLS_DIR      the built tools (rr-gbak, rr-machine)
//   RR_FIREBIRD4_DIR  the cache of the Firebird 4.0 sysroot in the build tree
// Failures raise std::runtime_error with the command and its output; nothing is skipped.

#include "support/ScratchDir.h"
#include "support/ScratchPrefix.h"

#include "platform/win/Win.Services.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#if !defined(RR_SOURCE_DIR) || !defined(RR_TOOLS_DIR) || !defined(RR_FIREBIRD4_DIR)
#error "use rr_firebird_fixture(target) in tests/CMakeLists.txt"
#endif

namespace testing_support {

inline constexpr const char* kFirebirdPassword = "ravenpost";

// A word for /bin/sh.
inline std::string ShellQuote(std::string_view word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct ShellResult {
    int exitCode = -1;  // the exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs `command` with /bin/sh in this process's environment, standard input empty.
inline ShellResult RunShell(const std::string& command) {
    const ScratchDir scratch("rr-shell");
    const std::filesystem::path out = scratch.Path() / "out", err = scratch.Path() / "err";
    const std::string line =
        "(" + command + ") </dev/null >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
    const int status = std::system(line.c_str());
    if (status == -1) throw std::runtime_error("cannot run /bin/sh for: " + command);
    ShellResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    result.out = read(out);
    result.err = read(err);
    return result;
}

// Runs `command` and raises with its output when it fails; returns its standard output.
inline std::string CheckShell(const std::string& command) {
    ShellResult result = RunShell(command);
    if (result.exitCode != 0) {
        throw std::runtime_error("command failed with exit code " + std::to_string(result.exitCode) + ": " +
                                 command + "\n" + result.out + result.err);
    }
    return result.out;
}

// A TCP port of 127.0.0.1 that was free a moment ago.
inline int FreeLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot find a free port on 127.0.0.1");
    return ntohs(address.sin_port);
}

// True when 127.0.0.1:`port` accepts a TCP connection.
inline bool LocalPortAccepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

// The prepared Firebird 4.0 (tools/firebird4-sysroot into RR_FIREBIRD4_DIR, shared by the
// build's tests and kept between runs; the first run downloads its packages). Returns the
// folder; DIR/run TOOL ARGS runs a Firebird 4.0 tool.
inline std::filesystem::path Firebird4Sysroot() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path folder = RR_FIREBIRD4_DIR;
        std::filesystem::create_directories(folder.parent_path());
        // flock: parallel tests prepare it once
        CheckShell("flock " + ShellQuote(folder.string() + ".lock") + " " +
                   ShellQuote(RR_SOURCE_DIR "/tools/firebird4-sysroot") + " " + ShellQuote(folder.string()));
        return folder;
    }();
    return dir;
}

// A private Firebird server (tools/firebird-server) in a temporary folder, started by the
// constructor on a free port and stopped by the destructor, which removes the folder.
class FirebirdServer {
public:
    // 3: Debian's Firebird 3.0; 4: the Firebird 4.0 of Firebird4Sysroot(), which plays Firebird 5.
    explicit FirebirdServer(int version = 3) : FDir("rr-fb" + std::to_string(version)), FVersion(version) {
        std::string lastError;
        for (int attempt = 0; attempt < 3; ++attempt) {  // another program may take the port first
            FPort = FreeLocalPort();
            const ShellResult result = RunShell(Action("start"));
            if (result.exitCode == 0) return;
            lastError = result.err;
        }
        throw std::runtime_error("cannot start the Firebird " + std::to_string(version) + ".0 server in " +
                                 FDir.Path().string() + ":\n" + lastError);
    }
    ~FirebirdServer() { RunShell(Action("stop")); }  // RunShell: a destructor must not raise
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    int Port() const { return FPort; }
    // The server's folder: root/, lock/, env, server.log.
    const std::filesystem::path& Dir() const { return FDir.Path(); }
    // A folder for the test's databases and backups, removed with the server.
    std::filesystem::path DataDir() const { return FDir.Path() / "data"; }
    // "127.0.0.1/PORT:<hostPath>", the database on this server.
    std::string Address(const std::filesystem::path& hostPath) const {
        return "127.0.0.1/" + std::to_string(FPort) + ":" + hostPath.string();
    }

    // Creates the database file `hostPath` (page size 4096) through the server, then runs `sql`
    // in it and commits. The server keeps no hold on the file afterwards.
    void CreateDatabase(const std::filesystem::path& hostPath, const std::string& sql = "") const {
        RunSql("create database '" + Address(hostPath) + "' user 'SYSDBA' password '" + kFirebirdPassword +
               "' page_size 4096;\n" + sql + "\ncommit;\n", "");
    }

    // Runs `sql` (statements ended by ";") in the database through the server, stopping at the
    // first error; returns isql's output.
    std::string Isql(const std::filesystem::path& hostPath, const std::string& sql) const {
        return RunSql(sql + "\ncommit;\n", ShellQuote(Address(hostPath)));
    }

    int Version() const { return FVersion; }

private:
    // The server script with its version, folder, port and, for 4, the sysroot after the action.
    std::string Script() const {
        return ShellQuote(RR_SOURCE_DIR "/tools/firebird-server") + " " + std::to_string(FVersion) + " " +
               ShellQuote(FDir.Path().string()) + " " + std::to_string(FPort);
    }
    std::string Action(const std::string& action) const {
        return Script() + " " + action + (FVersion == 4 ? " " + ShellQuote(Firebird4Sysroot().string()) : "");
    }
    std::string RunSql(const std::string& sql, const std::string& database) const {
        std::filesystem::create_directories(DataDir());
        const ScratchDir scratch("rr-sql");
        const std::filesystem::path input = scratch.Path() / "input.sql";
        std::ofstream(input) << "set bail on;\n" << sql;
        // the server's own isql: Firebird 3.0's with the server's root, Firebird 4.0's from the sysroot
        const std::string isql = FVersion == 4 ? ShellQuote((Firebird4Sysroot() / "run").string()) + " isql-fb"
                                               : ". " + ShellQuote((FDir.Path() / "env").string()) + " && isql-fb";
        return CheckShell(isql + " -q -user SYSDBA -password " + kFirebirdPassword + " " + database + " -i " +
                          ShellQuote(input.string()));
    }

    ScratchDir FDir;
    int FVersion;
    int FPort = 0;
};

// Stops, at the end of its scope, the service FirebirdServerDefaultInstance of the machine that
// RR_PREFIX names at that moment, when it runs: a server that the Firebird 5.0.3 installer (or
// net start) started lives on by itself, like a Windows service. Declare it after the prefix.
class MachineServiceStopper {
public:
    MachineServiceStopper() = default;
    ~MachineServiceStopper() {
        try {
            if (const auto service = win::OpenService("FirebirdServerDefaultInstance"))
                if (win::QueryServiceState(*service) != win::ServiceState::Stopped) win::StopService(*service);
        } catch (const std::exception&) {
            // a destructor must not raise; the server's own folder goes with the prefix
        }
    }
    MachineServiceStopper(const MachineServiceStopper&) = delete;
    MachineServiceStopper& operator=(const MachineServiceStopper&) = delete;
};

// A scratch machine prefix (RR_PREFIX while it lives) with Firebird 3.0 installed as the 64-bit
// installer does: C:\Program Files\Firebird\Firebird_3_0\gbak.exe bridging to the host's gbak
// with the root of `server`, and DefaultInstance naming that folder.
class FirebirdPrefix {
public:
    explicit FirebirdPrefix(const FirebirdServer& server) {
        Install("3 --server-dir " + ShellQuote(server.Dir().string()));
    }

    const ScratchPrefix& Prefix() const { return FPrefix; }
    // The host path of a file in drive C:, from its path below C:\ ("Dados/x.fdb").
    std::filesystem::path OnDriveC(const std::string& relative) const { return FPrefix.DriveC() / relative; }
    std::filesystem::path Gbak3() const { return FPrefix.DriveC() / "Program Files/Firebird/Firebird_3_0/gbak.exe"; }
    std::filesystem::path Gbak5() const { return FPrefix.DriveC() / "Program Files/Firebird/Firebird_5_0/gbak.exe"; }

    // Adds C:\Program Files\Firebird\Firebird_5_0\ with gbak.exe bridging to Firebird 4.0's gbak
    // (dropping -par); with `makeDefault`, DefaultInstance names it, as after the installer.
    void InstallFirebird5(bool makeDefault) const {
        Install("5 --fb4-dir " + ShellQuote(Firebird4Sysroot().string()) + (makeDefault ? "" : " --no-default"));
    }

private:
    void Install(const std::string& arguments) const {
        CheckShell(ShellQuote(RR_SOURCE_DIR "/tools/install-firebird") + " " + arguments + " --tools " +
                   ShellQuote(RR_TOOLS_DIR));
    }

    ScratchPrefix FPrefix;
};

}  // namespace testing_support
