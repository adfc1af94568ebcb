#include "platform/win/Win.Process.h"

#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Paths.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>


namespace fs = std::filesystem;

namespace win {
namespace {

// What the child reports through the error pipe when it cannot become the program.
enum class Stage : int { Descriptors = 1, Folder = 2, Program = 3 };
struct ChildFailure {
    Stage stage;
    int errnum;
};

std::string StartWhat(const ParsedCommandLine& command) { return "Cannot start \"" + command.program + "\""; }

// The running tied children, by a pidfd of each that this registry owns. Never destroyed, so that
// the threads that reap abandoned children may use it while the process exits.
class TiedChildren {
public:
    static TiedChildren& Instance() {
        static TiedChildren* const instance = new TiedChildren;
        return *instance;
    }

    // Held from before a tied child's fork until it is added, so that no end request falls
    // between the two. Reserve first: Add then cannot fail.
    std::unique_lock<std::mutex> LockForStart() {
        std::unique_lock<std::mutex> lock(FLock);
        FPidfds.reserve(FPidfds.size() + 1);
        return lock;
    }
    void Add(const std::unique_lock<std::mutex>&, int pidfd) { FPidfds.push_back(pidfd); }

    // Once the child has been waited for; closes the pidfd. -1 does nothing.
    void Remove(int pidfd) noexcept {
        if (pidfd < 0) return;
        {
            const std::lock_guard<std::mutex> lock(FLock);
            std::erase(FPidfds, pidfd);
        }
        ::close(pidfd);
    }

    void TerminateAll() {
        const std::lock_guard<std::mutex> lock(FLock);
        // A pidfd names its process even after the process ended, so no other process is hit;
        // for a child that has already ended the call fails (ESRCH) harmlessly.
        for (const int pidfd : FPidfds) ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
    }

private:
    std::mutex FLock;
    std::vector<int> FPidfds;
};

// Reports a failure from the child and ends it; only async-signal-safe calls.
[[noreturn]] void ChildFails(int errorPipe, Stage stage) {
    const ChildFailure failure{stage, errno};
    [[maybe_unused]] const ssize_t ignored = ::write(errorPipe, &failure, sizeof failure);
    ::_exit(127);
}

// The child's side of Start, between fork and exec: async-signal-safe calls only. A `parent`
// other than 0 ties the child to the thread that forked it, the main thread of that process.
[[noreturn]] void BecomeProgram(const int (&sources)[3], const char* folder, const char* file, char* const* argv,
                                char* const* envp, int errorPipe, long maxDescriptors, pid_t parent) {
    if (parent != 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // cannot fail for a valid signal
        if (::getppid() != parent) ::_exit(127);  // the program ended before the tie took hold
    }
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP) continue;
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        ::sigaction(sig, &action, nullptr);  // fails harmlessly for the C library's own signals
    }
    // Copies above 2 first, so that sources that are themselves 0, 1 or 2 (or shared) survive.
    int copies[3];
    for (int i = 0; i < 3; ++i) {
        copies[i] = ::fcntl(sources[i], F_DUPFD_CLOEXEC, 3);
        if (copies[i] < 0) ChildFails(errorPipe, Stage::Descriptors);
    }
    for (int i = 0; i < 3; ++i) {
        if (::dup2(copies[i], i) < 0) ChildFails(errorPipe, Stage::Descriptors);  // clears close-on-exec
    }
    // Every other descriptor, inherited from any thread of the parent, closes at exec.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (long fd = 3; fd < maxDescriptors; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    }
    if (folder != nullptr && ::chdir(folder) != 0) ChildFails(errorPipe, Stage::Folder);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(file, argv, envp);
    ChildFails(errorPipe, Stage::Program);
}

int OpenPidfd(pid_t pid) {
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);  // always close-on-exec
    return fd >= 0 ? static_cast<int>(fd) : -1;  // older kernels: Wait polls
}

// The exit code Windows would report for a wait status.
std::uint32_t ExitCodeOf(int status) {
    if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return 0;
}

}  // namespace

bool MakeProgramRunnable(const fs::path& file) {
    if (::access(file.c_str(), X_OK) == 0) return true;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char magic[4] = {};
    const FileHandle program(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!program.IsOpen() || ::read(program.Get(), magic, sizeof magic) < 2) return false;
    const bool elf = magic[0] == '\x7f' && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
    if (!elf && !(magic[0] == '#' && magic[1] == '!')) return false;
    const mode_t executable = ((st.st_mode & S_IRUSR) ? S_IXUSR : 0) | ((st.st_mode & S_IRGRP) ? S_IXGRP : 0) |
                              ((st.st_mode & S_IROTH) ? S_IXOTH : 0);
    return ::chmod(file.c_str(), st.st_mode | executable) == 0 && ::access(file.c_str(), X_OK) == 0;
}

Process Process::Start(std::string_view commandLine, const StartOptions& options) {
    return Start(ParseCommandLine(commandLine), options);
}

Process Process::Start(const ParsedCommandLine& command, const StartOptions& options) {
    MakeProgramRunnable(command.file);  // exec reports what still keeps it from running
    // Everything the child needs is prepared here: it may not allocate after fork.
    const std::string file = command.file.string();
    std::vector<std::string> argStrings{file};
    argStrings.insert(argStrings.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argStrings) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    std::vector<char*> envp;
    char* const* environment = environ;
    if (options.environment) {
        envStrings = *options.environment;
        for (std::string& entry : envStrings) envp.push_back(entry.data());
        envp.push_back(nullptr);
        environment = envp.data();
    }

    std::string folder;
    if (!options.currentDirectory.empty()) {
        folder = ToHostPath(options.currentDirectory).string();
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            RaiseCode(StartWhat(command) + " in the folder \"" + options.currentDirectory + "\"", ERROR_DIRECTORY);
    }

    FileHandle nullDevice;
    int sources[3] = {options.standardInput, options.standardOutput, options.standardError};
    for (int i = 0; i < 3; ++i) {
        if (sources[i] >= 0) {
            if (::fcntl(sources[i], F_GETFD) < 0)
                RaiseCode(StartWhat(command) + " with standard handle " + std::to_string(sources[i]), ERROR_INVALID_HANDLE);
            continue;
        }
        sources[i] = i;
        if (i == 0 || ::fcntl(i, F_GETFD) < 0) {
            if (!nullDevice.IsOpen()) nullDevice = FileHandle(::open("/dev/null", O_RDWR | O_CLOEXEC));
            if (!nullDevice.IsOpen()) RaiseErrno(StartWhat(command), errno);
            sources[i] = nullDevice.Get();
        }
    }

    AnonymousPipe errorPipe = CreatePipe();
    const long maxDescriptors = ::sysconf(_SC_OPEN_MAX) > 0 ? ::sysconf(_SC_OPEN_MAX) : 1024;

    // The system's kill at our end only ties children of the main thread (see the header).
    const pid_t parent = options.tiedToCaller && ::gettid() == ::getpid() ? ::getpid() : 0;
    std::unique_lock<std::mutex> tiedLock;
    if (options.tiedToCaller) tiedLock = TiedChildren::Instance().LockForStart();

    // Signals stay blocked across fork so that no handler of this process runs in the child.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        BecomeProgram(sources, folder.empty() ? nullptr : folder.c_str(), file.c_str(), argv.data(), environment,
                      errorPipe.write.Get(), maxDescriptors, parent);
    const int forkErrno = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        // EAGAIN from fork is a lack of resources, not the sharing violation it maps to for files.
        if (forkErrno == EAGAIN || forkErrno == ENOMEM) RaiseCode(StartWhat(command), ERROR_NOT_ENOUGH_MEMORY);
        RaiseErrno(StartWhat(command), forkErrno);
    }
    const int pidfd = OpenPidfd(pid);
    int tiedPidfd = -1;
    if (options.tiedToCaller && pidfd >= 0) {
        tiedPidfd = ::fcntl(pidfd, F_DUPFD_CLOEXEC, 3);
        if (tiedPidfd >= 0) TiedChildren::Instance().Add(tiedLock, tiedPidfd);
    }
    if (tiedLock.owns_lock()) tiedLock.unlock();

    errorPipe.write.Close();
    ChildFailure failure{};
    std::size_t got = 0;
    try {
        while (got < sizeof failure) {
            const std::size_t n = errorPipe.read.Read(reinterpret_cast<char*>(&failure) + got, sizeof failure - got);
            if (n == 0) break;
            got += n;
        }
    } catch (...) {
        got = 0;  // unreadable error pipe: the exec happened or the child will show its own end
    }
    if (got == 0) return Process(pid, pidfd, tiedPidfd);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (pidfd >= 0) ::close(pidfd);
    TiedChildren::Instance().Remove(tiedPidfd);
    switch (failure.stage) {
    case Stage::Folder:
        RaiseCode(StartWhat(command) + " in the folder \"" + options.currentDirectory + "\"", ERROR_DIRECTORY);
    case Stage::Descriptors: RaiseErrno(StartWhat(command) + " with its standard handles", failure.errnum);
    case Stage::Program: break;
    }
    RaiseErrno(StartWhat(command), failure.errnum);
}

Process::Process(Process&& other) noexcept
    : FPid(other.FPid), FPidfd(other.FPidfd), FTiedPidfd(other.FTiedPidfd), FExitCode(other.FExitCode),
      FKilledBy(other.FKilledBy) {
    other.FPid = -1;
    other.FPidfd = -1;
    other.FTiedPidfd = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        Abandon();
        FPid = other.FPid;
        FPidfd = other.FPidfd;
        FTiedPidfd = other.FTiedPidfd;
        FExitCode = other.FExitCode;
        FKilledBy = other.FKilledBy;
        other.FPid = -1;
        other.FPidfd = -1;
        other.FTiedPidfd = -1;
    }
    return *this;
}

Process::~Process() { Abandon(); }

void Process::Abandon() noexcept {
    if (FPidfd >= 0) ::close(FPidfd);
    FPidfd = -1;
    if (FPid <= 0 || FExitCode) return;
    try {
        if (Reap(false)) return;
        const pid_t pid = FPid;
        const int tiedPidfd = FTiedPidfd;
        std::thread([pid, tiedPidfd] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            TiedChildren::Instance().Remove(tiedPidfd);
        }).detach();
        FTiedPidfd = -1;
    } catch (...) {
        // No thread to spare: the ended child stays a zombie (and tied) until this process ends.
    }
    FPid = -1;
}

bool Process::Reap(bool block) {
    if (FExitCode) return true;
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(FPid, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    if (got < 0) {
        if (errno != ECHILD) RaiseErrno("Cannot wait for process " + std::to_string(FPid), errno);
        FExitCode = 0;  // reaped behind our back (SIGCHLD ignored): the code is lost
    } else {
        FExitCode = ExitCodeOf(status);
        if (WIFSIGNALED(status)) FKilledBy = WTERMSIG(status);
    }
    TiedChildren::Instance().Remove(FTiedPidfd);
    FTiedPidfd = -1;
    return true;
}

bool Process::Wait(std::uint32_t milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (Reap(false)) return true;
        long remaining = -1;
        if (milliseconds != INFINITE) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            remaining = left;
        }
        if (FPidfd < 0) {
            // No pidfd: poll the child's state in short steps.
            const long step = remaining < 0 || remaining > 5 ? 5 : remaining;
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
            continue;
        }
        pollfd entry{FPidfd, POLLIN, 0};
        const int timeout = remaining < 0 || remaining > INT_MAX ? (remaining < 0 ? -1 : INT_MAX) : static_cast<int>(remaining);
        const int ready = ::poll(&entry, 1, timeout);
        if (ready < 0 && errno != EINTR) RaiseErrno("Cannot wait for process " + std::to_string(FPid), errno);
        if (ready > 0) return Reap(true);
    }
}

std::uint32_t Process::ExitCode() {
    if (!Reap(false)) return STILL_ACTIVE;
    return *FExitCode;
}

bool Process::Terminate(std::uint32_t exitCode) {
    if (Reap(false)) return false;
    // The child is not reaped yet, so its pid cannot have been reused.
    if (::kill(FPid, SIGKILL) != 0) RaiseErrno("Cannot terminate process " + std::to_string(FPid), errno);
    Reap(true);
    if (FKilledBy == SIGKILL) FExitCode = exitCode;
    return true;
}

void TerminateTiedChildren() { TiedChildren::Instance().TerminateAll(); }

}  // namespace win
