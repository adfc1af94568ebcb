/*
 * Keeps service registrations as registry values under ServiceKey and drives them by running the
 * registered HostControl program. CreateService, OpenService and DeleteService touch only the
 * registry. QueryServiceState, StartService and StopService run the control program through
 * RunControl, which collects its combined output through one pipe, and act on the output's first
 * word and the exit code. StartService checks that the service is stopped and picks a free
 * loopback port. It passes that port to `start`, and records it as the host port of kFirebirdPort
 * only after that succeeds.
 */
#include "platform/win/Win.Services.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Ports.h"
#include "platform/win/Win.Process.h"
#include "platform/win/Win.Registry.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace win {
namespace {

struct ControlResult {
    std::uint32_t exitCode = 0;
    std::string output;  // standard output and error together
};

// Runs the service's control program with `arguments` and waits for it. Its server is started
// in the background and lives on: nothing ties it to this process.
ControlResult RunControl(const ServiceConfig& config, const std::vector<std::string>& arguments) {
    // One pipe serves both output streams, so the text keeps the order in which the child wrote
    // it.
    AnonymousPipe pipe = CreatePipe();
    StartOptions options;
    options.standardOutput = pipe.write.Get();
    options.standardError = pipe.write.Get();
    options.tiedToCaller = false;
    Process control = Process::Start(ParsedCommandLine{config.hostControl, config.hostControl, arguments}, options);
    // Closes this process's copy of the write end; otherwise Read below would never see end of
    // file, because this process would still hold a writer.
    pipe.write.Close();
    ControlResult result;
    char buffer[4096];
    while (const std::size_t got = pipe.read.Read(buffer, sizeof buffer)) result.output.append(buffer, got);
    control.Wait(INFINITE);
    result.exitCode = control.ExitCode();
    return result;
}

[[noreturn]] void RaiseControlFailure(const ServiceConfig& config, const ControlResult& result) {
    throw EOSError("The service " + config.name + " failed (" + config.hostControl + " ended with exit code " +
                       std::to_string(result.exitCode) + "): " + result.output,
                   ERROR_PROCESS_ABORTED);
}

// A TCP port of 127.0.0.1 that nobody listens on now.
int FreeLocalPort() {
    // Binding to port 0 (the zeroed sin_port) lets the kernel choose an unused port, and
    // getsockname reads which one. The socket closes on return, so the port is free only at the
    // moment of asking.
    const FileHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsOpen()) RaiseErrno("Cannot find a free port", errno);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        RaiseErrno("Cannot find a free port", errno);
    return ntohs(address.sin_port);
}

}  // namespace

std::string ServiceKey(const std::string& name) { return "SYSTEM\\CurrentControlSet\\Services\\" + name; }

void CreateService(const ServiceConfig& config) {
    const std::string key = ServiceKey(config.name);
    RegSetString(key, "DisplayName", config.displayName);
    RegSetString(key, "ImagePath", config.imagePath);
    RegSetString(key, "Start", "2");
    RegSetString(key, "ObjectName", "LocalSystem");
    RegSetString(key, "HostControl", config.hostControl);
}

std::optional<ServiceConfig> OpenService(const std::string& name) {
    TRegistry registry(KEY_READ);
    std::string fromRoot = "\\";  // not a literal before a temporary: GCC 12's -Wrestrict false positive
    fromRoot += ServiceKey(name);
    // An empty name, or one holding a backslash (which would name a deeper key), gives nullopt
    // without opening anything.
    if (name.empty() || name.find('\\') != std::string::npos || !registry.OpenKeyReadOnly(fromRoot)) return std::nullopt;
    const std::string key = registry.CurrentPath();
    // The name is the text after the last backslash of the opened key's path, e.g.
    // ...\Services\FirebirdServer gives FirebirdServer.
    return ServiceConfig{key.substr(key.rfind('\\') + 1), registry.ReadString("DisplayName"),
                         registry.ReadString("ImagePath"), registry.ReadString("HostControl")};
}

bool DeleteService(const std::string& name) {
    return !name.empty() && name.find('\\') == std::string::npos && RegDeleteKey(ServiceKey(name));
}

ServiceState QueryServiceState(const ServiceConfig& config) {
    const ControlResult result = RunControl(config, {"status"});
    // The first word ends at a blank or a line end: "running 1234\n" gives "running" and
    // "stopped\n" gives "stopped"; output with neither is taken whole.
    const std::string word = result.output.substr(0, result.output.find_first_of(" \n"));
    // Only "running" also needs exit code 0; the other three words count whatever the exit code,
    // and any other output raises with the program's text.
    if (word == "running" && result.exitCode == 0) return ServiceState::Running;
    if (word == "starting") return ServiceState::StartPending;
    if (word == "stopping") return ServiceState::StopPending;
    if (word == "stopped") return ServiceState::Stopped;
    RaiseControlFailure(config, result);
}

void StartService(const ServiceConfig& config) {
    if (QueryServiceState(config) != ServiceState::Stopped)
        RaiseCode("Cannot start the service " + config.name, ERROR_SERVICE_ALREADY_RUNNING);
    const int port = FreeLocalPort();
    const ControlResult result = RunControl(config, {"start", std::to_string(port)});
    if (result.exitCode != 0) RaiseControlFailure(config, result);
    // Recorded only after a successful start, so a failed start leaves kFirebirdPort's earlier
    // mapping as it was.
    SetHostPort(kFirebirdPort, port);
}

void StopService(const ServiceConfig& config) {
    // Any state but Stopped, starting and stopping included, goes on to `stop`.
    if (QueryServiceState(config) == ServiceState::Stopped)
        RaiseCode("Cannot stop the service " + config.name, ERROR_SERVICE_NOT_ACTIVE);
    const ControlResult result = RunControl(config, {"stop"});
    if (result.exitCode != 0) RaiseControlFailure(config, result);
}

}  // namespace win
