#pragma once
// Child processes started from Windows command lines (CreateProcess, WaitForSingleObject,
// GetExitCodeProcess, TerminateProcess).
//
// The command line is taken apart by ParseCommandLine (Win.CommandLine.h) and the program runs
// with those arguments as its argv; argv[0] is the host path of the program file. The child gets
// exactly three descriptors, its standard input, output and error: the ones given (for example
// the write end of a pipe for both output and error), else an empty input (/dev/null, as a
// window program on Windows hands its children: a tool that asks a question reads the end at
// once instead of waiting for an answer from our terminal or pipe) and this process's own output
// and error. Nothing else is inherited, signal dispositions are reset to their defaults, and the
// environment is this process's or the one given.
//
// A child is tied to this process (StartOptions::tiedToCaller, the default) like a process in a
// Windows job that kills on close: the system kills it (SIGKILL) when this process ends in any
// way, SIGKILL included, so that a tool never outlives the program that waits for it, and
// TerminateTiedChildren ends every tied child still running. Linux ties a child to the thread
// that started it (PR_SET_PDEATHSIG), not to the process, so only children started from the main
// thread get the system's kill: one started from another thread would die with that thread.
// Programs that change identity at exec (set-user-ID) drop the tie.
//
// Exit codes: a program's exit status as it is (the host keeps only its low 8 bits). A child
// ended by a signal reports 128 + the signal number, as shells do (SIGKILL: 137), except that a
// child ended by Terminate reports the exit code given to Terminate, as on Windows.
//
// Exit codes need SIGCHLD not to be ignored (SIG_IGN makes the system discard them; they then
// read 0). A Process object is used by one thread at a time. Destroying it neither waits for the child
// nor ends it (closing a process handle on Windows does neither): a child still running is
// reaped in the background when it ends, so that no zombie remains.

#include "platform/win/Win.CommandLine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace win {

inline constexpr std::uint32_t INFINITE = 0xFFFFFFFF;
inline constexpr std::uint32_t STILL_ACTIVE = 259;

// Show states (STARTUPINFO.wShowWindow, ShellExecute, WinExec). There are no windows here:
// every show state is accepted and ignored.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// How a child starts (the parts of STARTUPINFO and CreateProcess that the program uses).
struct StartOptions {
    // Standard handles as host descriptors; -1 means an empty input, and this process's own
    // output and error (fd 1, 2; /dev/null when that one is closed). A descriptor may be given
    // for several of them.
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
    std::string currentDirectory;  // Windows path of the child's working folder; "" = ours
    bool tiedToCaller = true;  // ends with this process; false for a program that lives on its own
    int showWindow = SW_SHOWNORMAL;  // accepted and ignored
    // "NAME=value" entries; nullopt = this process's environment.
    std::optional<std::vector<std::string>> environment;
};

class Process {
public:
    // Starts the program of a Windows command line. Raises EOSError with a complete message and
    // the Windows error when it cannot: ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a program
    // that is not found, ERROR_ACCESS_DENIED for a file that may not be executed,
    // ERROR_BAD_EXE_FORMAT for a file that is not a program, ERROR_DIRECTORY for a working folder
    // that does not exist, ERROR_INVALID_HANDLE for a standard handle that is not open.
    static Process Start(std::string_view commandLine, const StartOptions& options = {});
    // The same for a command line already taken apart (the file is started, `program` only names
    // it in messages).
    static Process Start(const ParsedCommandLine& command, const StartOptions& options = {});

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    std::uint32_t Id() const { return static_cast<std::uint32_t>(FPid); }

    // Waits until the child has ended or `milliseconds` have passed (INFINITE: no limit). True
    // when the child has ended. Raises EOSError when the wait itself fails.
    bool Wait(std::uint32_t milliseconds = INFINITE);

    // The exit code, or STILL_ACTIVE while the child runs. Does not wait.
    std::uint32_t ExitCode();

    // Ends the child at once (SIGKILL) and waits for its end; its exit code becomes `exitCode`.
    // False, with nothing changed, when the child had already ended.
    bool Terminate(std::uint32_t exitCode);

private:
    Process(pid_t pid, int pidfd, int tiedPidfd) : FPid(pid), FPidfd(pidfd), FTiedPidfd(tiedPidfd) {}
    bool Reap(bool block);  // collects the exit status; true once the child has ended
    void Abandon() noexcept;

    pid_t FPid = -1;
    int FPidfd = -1;  // readable once the child has ended; -1 where the kernel has none
    int FTiedPidfd = -1;  // the entry of a tied child among those TerminateTiedChildren ends
    std::optional<std::uint32_t> FExitCode;
    int FKilledBy = 0;  // the signal that ended the child, 0 if none
};

// Windows runs any program file, whatever the file's attributes: a downloaded installer runs at
// once. Here a file needs the execute permission, which a download does not set. So a regular
// file that is a program (it starts with the ELF magic or "#!") and lacks that permission gets it
// (execute added wherever read is granted) before it starts: Process::Start and ShellExecute
// call this. Any other file (a document) is left as it is. True when `file` may now be executed.
bool MakeProgramRunnable(const std::filesystem::path& file);

// Ends (SIGKILL) every child started with tiedToCaller that has not been waited for yet; their
// exit codes read 137. Any thread may call it: the program calls it when it is asked to end, also
// while its user-interface thread waits for a tool. Children of kernels without pidfd (before
// Linux 5.3) are not reached; they still end with this process.
void TerminateTiedChildren();

}  // namespace win
