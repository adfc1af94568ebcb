#pragma once
// Windows services of the machine (the parts of the Service Control Manager that sc.exe, net and
// the Firebird installer and uninstaller use): a registration in the registry, and a real host
// program behind it that starts, stops and reports the service's server.
//
// A service NAME is the key SYSTEM\CurrentControlSet\Services\NAME of HKEY_LOCAL_MACHINE with
// the values Windows keeps there (ImagePath, DisplayName, Start "2" for automatic, ObjectName)
// plus HostControl, the layer's own: the host path of the program that acts for the Service
// Control Manager here. It is run as `HostControl start PORT`, `HostControl stop` and
// `HostControl status`, and status prints "running PID", "starting PID", "stopping PID" or
// "stopped" (tools/firebird-server's status, see docs/services.md). Names compare ignoring case.
//
// Starting a service picks a free host port of 127.0.0.1 for its server and records it in the
// prefix's ports.ini as the host port of machine port 3050 (Win.Ports.h): the server of the
// service is the machine's server on localhost:3050. The server runs in this process's
// environment, so it belongs to this machine (Win.ProcessList.h) and ends with nobody's
// program: a service outlives the tool that started it.
//
// Failures raise EOSError with the Windows error of the Service Control Manager. Any thread.

#include <optional>
#include <string>

namespace win {

// SERVICE_STATUS.dwCurrentState.
enum class ServiceState : unsigned { Stopped = 1, StartPending = 2, StopPending = 3, Running = 4 };

struct ServiceConfig {
    std::string name;
    std::string displayName;
    std::string imagePath;    // the Windows command line of the service's program
    std::string hostControl;  // the host program behind it (see above)
};

// The registry key of a service, below HKEY_LOCAL_MACHINE.
std::string ServiceKey(const std::string& name);

// Registers (or re-registers) a service, stopped; raises EOSError when the registry cannot be written.
void CreateService(const ServiceConfig& config);
// The registration; nullopt when no service has that name.
std::optional<ServiceConfig> OpenService(const std::string& name);
// Removes the registration (a running server is not stopped); false when there was none.
bool DeleteService(const std::string& name);

// The state its control program reports. Raises EOSError ERROR_PROCESS_ABORTED with the
// program's output when it cannot tell.
ServiceState QueryServiceState(const ServiceConfig& config);
// Starts a stopped service and records its port: ERROR_SERVICE_ALREADY_RUNNING when it is not
// stopped, ERROR_PROCESS_ABORTED (with the control program's output) when its server did not start.
void StartService(const ServiceConfig& config);
// Stops a running (or starting) service: ERROR_SERVICE_NOT_ACTIVE when it is stopped,
// ERROR_PROCESS_ABORTED (with the control program's output) when its server did not end.
void StopService(const ServiceConfig& config);

}  // namespace win
