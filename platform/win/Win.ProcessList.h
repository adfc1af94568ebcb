#pragma once
// The running processes of the machine (CreateToolhelp32Snapshot with TH32CS_SNAPPROCESS,
// Process32First/Next) and termination by process id (OpenProcess + TerminateProcess).
// Read from /proc; safe from any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace win {

struct ProcessEntry {
    std::uint32_t processId = 0;
    std::uint32_t parentProcessId = 0;
    // szExeFile: the base name of the file that was started, as it is spelled ("gbak" for
    // /usr/bin/gbak, "gbak.exe" for a stand-in of that name). For a script started through its
    // "#!" line it is the script's name, not the interpreter's. For a process whose files cannot
    // be read (another user's, a kernel thread) it is the kernel's name of the process, which is
    // cut to 15 bytes.
    std::string exeFile;
    // The base name of the process's argv[0] ("sh" for a script run by /bin/sh); "" when unknown.
    std::string argv0Name;
    // The host path of the executable (for a script: of its interpreter); "" when unreadable.
    std::string executable;
};

// A snapshot of the processes running now, in increasing id order. Processes that end while it
// is taken are left out, and so are the processes of other machines: a process whose environment
// names another machine prefix (RR_PREFIX, compared as canonical folders) runs on that machine.
// Host programs (without RR_PREFIX) are on every machine. So a program that ends "firebird.exe"
// by name ends its own machine's server, never the one of a test or demo beside it.
std::vector<ProcessEntry> SnapshotProcesses();

// Ends the process at once (SIGKILL). True on success; false when no process has that id or it
// may not be ended. The host cannot choose another process's exit code: `exitCode` is accepted
// for the Windows signature and ignored, and the process's parent sees it killed (137 through
// Process). Process ids 0 and above INT_MAX are refused (false), never passed to kill().
bool TerminateProcessById(std::uint32_t processId, std::uint32_t exitCode);

}  // namespace win
