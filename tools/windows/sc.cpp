// sc.exe of the emulated machine: "sc query NAME" reports a service of the machine prefix
// (platform/win/Win.Services.h) as Windows' sc.exe does, with its texts and exit codes.

#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Services.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

// The two text columns of sc's STATE line: the state name and the list of controls the service
// accepts.
struct StateText {
    const char* name;
    const char* controls;
};

// Stopped, and any value not listed, reports STOPPED.
StateText TextOf(win::ServiceState state) {
    switch (state) {
    case win::ServiceState::Running: return {"RUNNING", "(STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN)"};
    case win::ServiceState::StartPending: return {"START_PENDING", "(NOT_STOPPABLE, NOT_PAUSABLE, IGNORES_SHUTDOWN)"};
    case win::ServiceState::StopPending: return {"STOP_PENDING", "(STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN)"};
    case win::ServiceState::Stopped: break;
    }
    return {"STOPPED", "(NOT_STOPPABLE, NOT_PAUSABLE, IGNORES_SHUTDOWN)"};
}

// sc's report of a failed call: "[SC] CALL FAILED CODE:\r\n\r\nMESSAGE.\r\n\r\n", exit CODE.
int Failed(const char* call, unsigned code) {
    // Failures are reported on standard output, and the exit status is the error code itself.
    std::printf("[SC] %s FAILED %u:\r\n\r\n%s.\r\n\r\n", call, code, win::SystemErrorMessage(code).c_str());
    return static_cast<int>(code);
}

int Query(const std::string& name) {
    const auto service = win::OpenService(name);
    // A name with no registered service reports ERROR_SERVICE_DOES_NOT_EXIST, both as the message
    // and as the exit code.
    if (!service) return Failed("EnumQueryServicesStatus:OpenService", win::ERROR_SERVICE_DOES_NOT_EXIST);
    const win::ServiceState state = win::QueryServiceState(*service);
    // Pending states report checkpoint 0x1 and wait hint 0x7d0 (2000); settled states report 0 for
    // both. TYPE is 10 for every service, and the STATE number is the ServiceState value itself.
    const bool pending = state == win::ServiceState::StartPending || state == win::ServiceState::StopPending;
    const StateText text = TextOf(state);
    std::printf("\r\nSERVICE_NAME: %s \r\n"
                "        TYPE               : 10  WIN32_OWN_PROCESS  \r\n"
                "        STATE              : %u  %s \r\n"
                "                                %s\r\n"
                "        WIN32_EXIT_CODE    : 0  (0x0)\r\n"
                "        SERVICE_EXIT_CODE  : 0  (0x0)\r\n"
                "        CHECKPOINT         : 0x%s\r\n"
                "        WAIT_HINT          : 0x%s\r\n\r\n",
                service->name.c_str(), static_cast<unsigned>(state), text.name, text.controls, pending ? "1" : "0",
                pending ? "7d0" : "0");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Only "query NAME" is understood; any other command line prints the description and exits
        // 1.
        if (argc == 3 && std::string(argv[1]) == "query") return Query(argv[2]);
        std::printf("DESCRIPTION:\r\n        SC is a command line program used for communicating with the\r\n"
                    "        Service Control Manager and services.\r\n"
                    "USAGE:\r\n        sc <server> [command] [service name] <option1> <option2>...\r\n"
                    "This machine's sc.exe knows the command: query [service name]\r\n");
        return 1;
    } catch (const std::exception& error) {
        // An exception from the service calls becomes ERROR_PROCESS_ABORTED, printed and returned
        // in the same way as the failures above.
        std::printf("[SC] QueryServiceStatus FAILED %u:\r\n\r\n%s\r\n\r\n", win::ERROR_PROCESS_ABORTED, error.what());
        return static_cast<int>(win::ERROR_PROCESS_ABORTED);
    }
}
