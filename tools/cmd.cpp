// cmd.exe of the emulated machine: runs "cmd.exe /C <batch file or command line>" with the
// command processor of platform/win/Win.Cmd.h. The exit code is the last ERRORLEVEL (low 8 bits).

#include "platform/win/Win.Cmd.h"

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A reader that goes away must not end the processor; its children get SIGPIPE back.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return win::CommandProcessor().Run(arguments);
}
