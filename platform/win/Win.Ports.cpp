/*
 * Keeps the machine-to-host port records in the Ports section of the prefix's ports.ini through
 * the profile-string calls, which take the file by its Windows name. HostPort reads a record and
 * checks it; SetHostPort checks both numbers before it writes.
 */
#include "platform/win/Win.Ports.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Profile.h"

#include <charconv>
#include <string>

namespace win {
namespace {

constexpr const char* kSection = "Ports";

std::string PortsFile() { return ToWindowsPath(PrefixFolder() / "ports.ini"); }

bool IsPort(int number) { return number >= 1 && number <= 65535; }

}  // namespace

int HostPort(int machinePort) {
    const std::string file = PortsFile();
    const std::string recorded = GetPrivateProfileString(kSection, std::to_string(machinePort), "", file);
    // An empty default stands for a missing or empty record, so the machine port serves as its own
    // host port (3050 maps to 3050).
    if (recorded.empty()) return machinePort;
    int port = 0;
    const auto [end, error] = std::from_chars(recorded.data(), recorded.data() + recorded.size(), port);
    // from_chars must consume the whole text and skips no spaces, so "41873x" and " 41873" are
    // both rejected.
    if (error != std::errc() || end != recorded.data() + recorded.size() || !IsPort(port)) {
        throw EOSError("The port record " + std::to_string(machinePort) + "=" + recorded + " of \"" + file +
                           "\" is not a port number (1-65535)",
                       ERROR_INVALID_DATA);
    }
    return port;
}

void SetHostPort(int machinePort, int hostPort) {
    if (!IsPort(machinePort) || !IsPort(hostPort)) {
        throw EArgumentException("Not a port mapping: " + std::to_string(machinePort) + " to " +
                                 std::to_string(hostPort) + " (ports are 1-65535)");
    }
    WritePrivateProfileString(kSection, std::to_string(machinePort), std::to_string(hostPort), PortsFile());
}

}  // namespace win
