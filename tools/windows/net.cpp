// net.exe of the emulated machine: "net start NAME" and "net stop NAME" start and stop a service
// of the machine prefix (platform/win/Win.Services.h) with the texts and exit codes of Windows'
// net: 0 when done, 2 for every failure, the reason on standard error with its NET HELPMSG number.

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Services.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

int Failed(const std::string& text, unsigned helpmsg) {
    std::fprintf(stderr, "%s\r\n\r\nMore help is available by typing NET HELPMSG %u.\r\n\r\n", text.c_str(), helpmsg);
    return 2;
}

// A service that did not start or stop: net's report of the system error.
int SystemError(const std::string& displayName, const char* what, const EOSError& error) {
    std::fprintf(stderr,
                 "The %s service could not be %s.\r\n\r\nA system error has occurred.\r\n\r\nSystem error %u has "
                 "occurred.\r\n\r\n%s.\r\n\r\n",
                 displayName.c_str(), what, error.ErrorCode(), win::SystemErrorMessage(error.ErrorCode()).c_str());
    return 2;
}

int Start(const win::ServiceConfig& service) {
    switch (win::QueryServiceState(service)) {
    case win::ServiceState::Running: return Failed("The requested service has already been started.", 2182);
    case win::ServiceState::StartPending:
    case win::ServiceState::StopPending: return Failed("The service is not responding to the control function.", 2186);
    case win::ServiceState::Stopped: break;
    }
    std::printf("The %s service is starting.\r\n", service.displayName.c_str());
    std::fflush(stdout);
    try {
        win::StartService(service);
    } catch (const EOSError& error) {
        return SystemError(service.displayName, "started", error);
    }
    std::printf("The %s service was started successfully.\r\n\r\n", service.displayName.c_str());
    return 0;
}

int Stop(const win::ServiceConfig& service) {
    switch (win::QueryServiceState(service)) {
    case win::ServiceState::Stopped: return Failed("The " + service.displayName + " service is not started.", 3521);
    case win::ServiceState::StopPending: return Failed("The service is not responding to the control function.", 2186);
    case win::ServiceState::Running:
    case win::ServiceState::StartPending: break;
    }
    std::printf("The %s service is stopping.\r\n", service.displayName.c_str());
    std::fflush(stdout);
    try {
        win::StopService(service);
    } catch (const EOSError& error) {
        return SystemError(service.displayName, "stopped", error);
    }
    std::printf("The %s service was stopped successfully.\r\n\r\n", service.displayName.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc == 3 ? argv[1] : "";
    if (verb != "start" && verb != "stop") {
        std::fprintf(stderr, "The syntax of this command is:\r\n\r\nNET\r\n    [ START | STOP ] service\r\n\r\n");
        return 1;
    }
    try {
        const auto service = win::OpenService(argv[2]);
        if (!service) return Failed("The service name is invalid.", 2185);
        return verb == "start" ? Start(*service) : Stop(*service);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "System error %u has occurred.\r\n\r\n%s\r\n\r\n", win::ERROR_PROCESS_ABORTED, error.what());
        return 2;
    }
}
