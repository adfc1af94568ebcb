/*
 * Exercises win::Process and the process list on Linux. Children are started from a Windows
 * command line through win::Process::Start with StartOptions, their output is gathered through
 * anonymous pipes, and their exit codes, inherited descriptors, working folder and termination are
 * checked. RunChild and WaitingChild are the two ways a test drives the helper child program.
 * RunChild runs it to the end and returns all its output. WaitingChild starts it with
 * RR_CHILD_WAIT set and blocks until it prints "ready", so it is alive when the test acts on it.
 * ProcessGone, Eventually and Doomed read /proc for states that no Wait call reports.
 */
#include "platform/win/Win.Process.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.ProcessList.h"
#include "support/ChildProgram.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::ChildProgram;
using testing_support::EnvironmentWith;
using testing_support::ReadToEnd;

namespace {

// Result of RunChild. exitCode holds the program's own code, or 128 plus the signal number when a
// signal ended it, as the exit-code test expects.
struct Finished {
    std::string output;  // standard output and error together
    std::uint32_t exitCode;
};

// Runs the child program with `arguments` (Windows command-line text) and extra environment,
// its output and error through one pipe, and waits for it.
Finished RunChild(const std::string& arguments, const std::vector<std::string>& environment = {}) {
    // One pipe serves both output and error, so output gathers both streams in a single string.
    win::AnonymousPipe pipe = win::CreatePipe();
    win::StartOptions options;
    options.standardOutput = pipe.write.Get();
    options.standardError = pipe.write.Get();
    options.showWindow = win::SW_HIDE;
    options.environment = EnvironmentWith(environment);
    win::Process child = win::Process::Start("\"" + ChildProgram() + "\" " + arguments, options);
    pipe.write.Close();  // the child holds the only write end now
    // ReadToEnd returns once every write end is closed, normally when the child exits; Wait then
    // only collects the exit code.
    std::string output = ReadToEnd(pipe.read);
    EXPECT_TRUE(child.Wait(win::INFINITE));
    return {output, child.ExitCode()};
}

// A child that has said "ready" and waits to be killed, its output on `pipe`.
struct WaitingChild {
    // Declared before process so that the pipe already exists when the initializer of process
    // passes pipe.write to Start; members are initialized in declaration order.
    win::AnonymousPipe pipe = win::CreatePipe();
    win::Process process;

    explicit WaitingChild(const std::string& commandLine, win::StartOptions options = {})
        : process(Start(commandLine, std::move(options), pipe.write.Get())) {
        // Closing our write end makes Read return 0 if the child dies before saying ready. That
        // ends the loop below instead of blocking forever.
        pipe.write.Close();
        std::string said;
        char c;
        while (said.find("ready\n") == std::string::npos && pipe.read.Read(&c, 1) == 1) said += c;
        // The loop reads one byte at a time, so it stops right after "ready\n" and leaves any
        // later output in the pipe. A child that ended early leaves said without that suffix, and
        // the test fails here.
        EXPECT_TRUE(said.ends_with("ready\n")) << said;
    }

    // Options come by value, so each child gets its own copy with the output descriptor and
    // RR_CHILD_WAIT=1 set. Any environment the caller put in options is replaced.
    static win::Process Start(const std::string& commandLine, win::StartOptions options, int output) {
        options.standardOutput = output;
        options.environment = EnvironmentWith({"RR_CHILD_WAIT=1"});
        return win::Process::Start(commandLine, options);
    }
};

// A pid whose /proc entry is gone has been reaped. A zombie still has an entry, so this stays
// false until its parent waits for it.
bool ProcessGone(std::uint32_t pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

// Waits (bounded) for a condition that no wait primitive of ours covers.
bool Eventually(const std::function<bool()>& condition) {
    // Polls every 2 ms for at most 10 s, then checks once more, so a condition that turned true
    // right at the deadline still counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return condition();
}

bool EventuallyGone(std::uint32_t pid) {
    return Eventually([pid] { return ProcessGone(pid); });
}

// Ended, or about to: gone, a zombie, or with SIGKILL pending (the kernel sends it at once and
// the process dies when it next runs).
bool Doomed(std::uint32_t pid) {
    // If the status file cannot be opened, the process is already gone and counts as doomed.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    bool doomed = !status;
    while (std::getline(status, line)) {
        // A Z (zombie) or X (dead) letter after the "State:" prefix means the process has ended.
        if (line.starts_with("State:")) doomed = doomed || line.find_first_of("ZX", 6) != std::string::npos;
        // SigPnd and ShdPnd are hexadecimal masks of pending signals, per thread and per process.
        // Bit SIGKILL-1 being set means a kill is queued; with SIGKILL 9 that is bit 8, so a mask
        // of 100 counts.
        if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:"))
            doomed = doomed || (std::stoull(line.substr(7), nullptr, 16) >> (SIGKILL - 1) & 1) != 0;
    }
    return doomed;
}

// This process's standard input replaced by another descriptor while it lives.
class OwnInput {
public:
    // Saves descriptor 0 with dup before dup2 overwrites it, and the destructor puts it back, so
    // the test process gets its own standard input again.
    explicit OwnInput(int descriptor) : FSaved(::dup(0)) { ::dup2(descriptor, 0); }
    ~OwnInput() {
        ::dup2(FSaved, 0);
        ::close(FSaved);
    }
    OwnInput(const OwnInput&) = delete;
    OwnInput& operator=(const OwnInput&) = delete;

private:
    int FSaved;
};

// Byte k is k mod 251. The period 251 does not divide 4096, so a 4096-byte piece that is dropped,
// doubled or misplaced changes the bytes compared. For example, byte 251 is 0 again and byte 4096
// is 80.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>(k % 251);
    return bytes;
}

// ---- Output through a pipe -----------------------------------------------------------------------

TEST(Process, OutputReadPieceByPieceEqualsWhatTheChildWrote) {
    // The sizes cover no output, one byte, a few pieces, and over 3 MiB with an odd tail. The
    // largest is far more than a Linux pipe holds by default, so the child blocks until we read.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{10000}, std::size_t{3 * 1024 * 1024 + 7}}) {
        SCOPED_TRACE(size);
        win::AnonymousPipe pipe = win::CreatePipe();
        win::StartOptions options;
        options.standardOutput = pipe.write.Get();
        options.standardError = pipe.write.Get();
        options.environment = EnvironmentWith({"RR_CHILD_BYTES=" + std::to_string(size)});
        win::Process child = win::Process::Start("\"" + ChildProgram() + "\"", options);
        pipe.write.Close();

        // As the gbak runner reads: 4096 bytes at most per read, until ReadFile fails.
        std::string received;
        // One byte larger than any read asks for; each call requests at most 4096.
        char buffer[4097];
        std::uint32_t got = 0;
        unsigned error = 0;
        std::size_t pieces = 0;
        // ReadFile returns true with got bytes while data flows. After the child's write end
        // closes, it returns false with ERROR_BROKEN_PIPE and got 0, which the checks after the
        // loop confirm.
        while (win::ReadFile(pipe.read, buffer, 4096, got, error)) {
            ASSERT_GT(got, 0u);
            ASSERT_LE(got, 4096u);
            received.append(buffer, got);
            ++pieces;
        }
        EXPECT_EQ(error, win::ERROR_BROKEN_PIPE);
        EXPECT_EQ(got, 0u);
        EXPECT_TRUE(received == Pattern(size)) << "received " << received.size() << " bytes";
        // Each read yields at most 4096 bytes, so at least size/4096 pieces are needed; for
        // 3145735 bytes that is 768.
        EXPECT_GE(pieces, size / 4096);
        EXPECT_TRUE(child.Wait(win::INFINITE));
        EXPECT_EQ(child.ExitCode(), 0u);
    }
}

TEST(Process, ArgumentsReachTheChildAsArgv) {
    struct Case {
        std::string arguments;
        std::string printed;
    };
    // Arguments are split by Windows command-line rules. A backslash before a quote escapes it, ""
    // inside quotes gives one quote, and a backslash not before a quote stays. %, ^, &, | and >
    // reach the child as plain text, unexpanded. The child prints each argument in brackets on its
    // own line.
    const Case cases[] = {
        {"", ""},
        {"a \"b c\" \"\" d", "[a]\n[b c]\n[]\n[d]\n"},
        {"x\\\"y \"C:\\Program Files\\\\\" tail\\", "[x\"y]\n[C:\\Program Files\\]\n[tail\\]\n"},
        {"%PATH% 100% ^ & | > \"a\"\"b\"", "[%PATH%]\n[100%]\n[^]\n[&]\n[|]\n[>]\n[a\"b]\n"},
        {"ação \"€ ü\"", "[ação]\n[€ ü]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Finished finished = RunChild(c.arguments);
        EXPECT_EQ(finished.output, c.printed);
        EXPECT_EQ(finished.exitCode, 0u);
    }
}

// ---- Exit codes, waiting and termination -----------------------------------------------------------

TEST(Process, ExitCodeIsTheProgramsOwnOr128PlusTheSignal) {
    struct Case {
        std::vector<std::string> environment;
        std::uint32_t exitCode;
    };
    // A normal exit gives the child's own code. A death by signal gives 128 plus the signal, so
    // SIGTERM (15) becomes 143 and SIGSEGV (11) becomes 139.
    const Case cases[] = {
        {{}, 0},
        {{"RR_CHILD_EXIT=3"}, 3},
        {{"RR_CHILD_EXIT=255"}, 255},
        {{"RR_CHILD_SIGNAL=15"}, 128 + 15},
        {{"RR_CHILD_SIGNAL=11"}, 128 + 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.empty() ? "plain" : c.environment[0]);
        EXPECT_EQ(RunChild("x", c.environment).exitCode, c.exitCode);
    }
}

TEST(Process, WaitTimesOutOnARunningChildThenTerminateEndsIt) {
    WaitingChild child("\"" + ChildProgram() + "\"");
    const auto before = std::chrono::steady_clock::now();
    // The child waits to be killed, so Wait(60) must return false, and only after at least 60 ms
    // have passed. Wait(0) then only polls.
    EXPECT_FALSE(child.process.Wait(60));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(60));
    EXPECT_FALSE(child.process.Wait(0));
    // While the child runs, ExitCode reports STILL_ACTIVE instead of a code.
    EXPECT_EQ(child.process.ExitCode(), win::STILL_ACTIVE);

    // The code given to Terminate becomes the exit code as is, not 128 plus a signal, so 7 is read
    // back.
    EXPECT_TRUE(child.process.Terminate(7));
    EXPECT_TRUE(child.process.Wait(0));
    EXPECT_EQ(child.process.ExitCode(), 7u);
    EXPECT_FALSE(child.process.Terminate(9));  // already ended: nothing changes
    EXPECT_EQ(child.process.ExitCode(), 7u);
    // The child wrote only "ready\n", which the WaitingChild constructor consumed, so nothing is
    // left to read.
    EXPECT_EQ(ReadToEnd(child.pipe.read), "");
}

TEST(Process, AChildKilledFromOutsideReportsTheSignal) {
    WaitingChild child("\"" + ChildProgram() + "\"");
    // Killing by id from outside does not use its second argument as the exit code: the child
    // reports 128 plus SIGKILL (9), that is 137.
    EXPECT_TRUE(win::TerminateProcessById(child.process.Id(), 0));
    EXPECT_TRUE(child.process.Wait(win::INFINITE));
    EXPECT_EQ(child.process.ExitCode(), 128u + 9u);
}

TEST(Process, AnAbandonedChildIsReapedWhenItEnds) {
    std::uint32_t pid = 0;
    {
        WaitingChild child("\"" + ChildProgram() + "\"");
        pid = child.process.Id();
    }  // destroyed while running: it keeps running
    // Destroying the Process object neither kills the child nor waits for it.
    EXPECT_FALSE(ProcessGone(pid));
    EXPECT_TRUE(win::TerminateProcessById(pid, 0));
    // The child must still be reaped after it ends, and EventuallyGone demands that its /proc
    // entry vanish, which never happens for a zombie.
    EXPECT_TRUE(EventuallyGone(pid)) << "process " << pid << " left as a zombie";
}

// ---- What the child gets ------------------------------------------------------------------------------

TEST(Process, OnlyTheThreeStandardHandlesAreInherited) {
    // Opened without O_CLOEXEC, so only Start's own handling can keep this descriptor out of the
    // child, which must report just descriptors 0, 1 and 2.
    const win::FileHandle notCloseOnExec(::open("/dev/null", O_RDONLY));  // would leak through a bare fork+exec
    ASSERT_TRUE(notCloseOnExec.IsOpen());
    win::AnonymousPipe input = win::CreatePipe();
    win::AnonymousPipe output = win::CreatePipe();
    win::StartOptions options;
    options.standardInput = input.read.Get();
    options.standardOutput = output.write.Get();
    options.standardError = output.write.Get();
    options.environment = EnvironmentWith({"RR_CHILD_FDS=1"});
    win::Process child = win::Process::Start("\"" + ChildProgram() + "\"", options);
    output.write.Close();
    EXPECT_EQ(ReadToEnd(output.read), "0 1 2\n");
    EXPECT_TRUE(child.Wait(win::INFINITE));
}

TEST(Process, StandardInputIsTheOneGivenOrElseEmpty) {
    // Our own input holds an answer, as a terminal or a pipe left open would: a tool that asks a
    // question (gbak wanting the next volume) must not read it, nor wait for one.
    win::AnonymousPipe ours = win::CreatePipe();
    ours.write.Write("answer\n");
    ours.write.Close();
    // Our own standard input now holds "answer\n". The case with input -1 must print an empty
    // read, showing the child got an empty input and not ours.
    const OwnInput ownInput(ours.read.Get());
    win::AnonymousPipe given = win::CreatePipe();
    given.write.Write("given\n");
    given.write.Close();

    struct Case {
        const char* what;
        int input;
        std::string read;
    };
    const Case cases[] = {
        {"given", given.read.Get(), "[given\n]\n"},
        {"none given", -1, "[]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win::AnonymousPipe output = win::CreatePipe();
        win::StartOptions options;
        options.standardInput = c.input;
        options.standardOutput = output.write.Get();
        options.environment = EnvironmentWith({"RR_CHILD_INPUT=1"});
        win::Process child = win::Process::Start("\"" + ChildProgram() + "\"", options);
        output.write.Close();
        EXPECT_EQ(ReadToEnd(output.read), c.read);
        EXPECT_TRUE(child.Wait(win::INFINITE));
    }
}

TEST(Process, WorkingFolderIsAWindowsPathResolvedIgnoringCase) {
    testing_support::ScratchPrefix prefix;
    fs::create_directories(prefix.DriveC() / "Work Folder");
    win::AnonymousPipe pipe = win::CreatePipe();
    win::StartOptions options;
    options.standardOutput = pipe.write.Get();
    // A lower-case drive and an upper-case folder name must still resolve to drive_c/Work Folder,
    // which the child prints as its current folder.
    options.currentDirectory = "c:\\WORK FOLDER";
    options.environment = EnvironmentWith({"RR_CHILD_CWD=1"});
    win::Process child = win::Process::Start("\"" + ChildProgram() + "\"", options);
    pipe.write.Close();
    EXPECT_EQ(ReadToEnd(pipe.read), (prefix.DriveC() / "Work Folder").string() + "\n");
    EXPECT_TRUE(child.Wait(win::INFINITE));
}

// ---- Children that end with their program -----------------------------------------------------------

TEST(Process, AChildEndsWithTheProgramThatStartedIt) {
    // cmd.exe (as built) runs the child program and is killed while the child runs, as the wizard
    // would be while gbak writes a backup.
    WaitingChild cmd("\"" + win::ToWindowsPath(RR_CMD_EXE) + "\" /C \"" + ChildProgram() + "\"");
    // Exactly one process whose parent is cmd must exist: the child program that cmd started.
    std::vector<std::uint32_t> children;
    for (const win::ProcessEntry& entry : win::SnapshotProcesses())
        if (entry.parentProcessId == cmd.process.Id()) children.push_back(entry.processId);
    ASSERT_EQ(children.size(), 1u);

    // Terminating cmd must also doom its child. Doomed accepts a pending SIGKILL because the kill
    // may not have taken effect yet.
    EXPECT_TRUE(cmd.process.Terminate(1));
    EXPECT_TRUE(Doomed(children[0]));
    // Ends the child in case it still runs, so the test leaves nothing behind.
    win::TerminateProcessById(children[0], 0);
}

TEST(Process, AChildStartedFromAnotherThreadOutlivesThatThread) {
    // Linux ties a child to the thread that forked it, not to the process: a child started from
    // a thread that ends is therefore not tied at all.
    std::optional<WaitingChild> child;
    pid_t thread = 0;
    // The child is started inside a thread that ends at join. The check below waits until that
    // thread's task entry is gone from /proc, so any tie to the thread would already have taken
    // effect.
    std::thread([&] {
        thread = ::gettid();
        child.emplace("\"" + ChildProgram() + "\"");
    }).join();
    EXPECT_TRUE(Eventually([thread] { return !fs::exists("/proc/self/task/" + std::to_string(thread)); }));
    EXPECT_FALSE(Doomed(child->process.Id()));
    EXPECT_EQ(child->process.ExitCode(), win::STILL_ACTIVE);
    EXPECT_TRUE(child->process.Terminate(0));
}

TEST(Process, TerminateTiedChildrenEndsTheTiedOnesFromAnyThread) {
    WaitingChild tied("\"" + ChildProgram() + "\"");
    win::StartOptions untiedOptions;
    // tiedToCaller false keeps this child out of TerminateTiedChildren.
    untiedOptions.tiedToCaller = false;
    WaitingChild untied("\"" + ChildProgram() + "\"", untiedOptions);

    // Called from a thread other than the one that started both children. The tied child must die
    // by SIGKILL (137), and the untied one must keep running.
    std::thread(win::TerminateTiedChildren).join();
    EXPECT_TRUE(tied.process.Wait(win::INFINITE));
    EXPECT_EQ(tied.process.ExitCode(), 137u);
    EXPECT_EQ(untied.process.ExitCode(), win::STILL_ACTIVE);
    EXPECT_TRUE(untied.process.Terminate(0));
}

// A downloaded program has no execute permission; Windows runs it all the same.
TEST(Process, AProgramFileWithoutExecutePermissionRuns) {
    testing_support::ScratchPrefix prefix;
    const fs::path program = prefix.DriveC() / "Install_Tovra" / "setup.exe";
    const fs::path script = prefix.DriveC() / "Install_Tovra" / "setup.cmd.exe";
    fs::create_directories(program.parent_path());
    // A copy of the test child and a shell script are both stripped of execute bits below, and
    // both must still run.
    fs::copy_file(RR_TEST_CHILD, program);
    std::ofstream(script) << "#!/bin/sh\nexit 7\n";
    for (const auto& [file, commandLine, exitCode] :
         {std::tuple{program, std::string("C:\\Install_Tovra\\setup.exe a"), 0u},
          std::tuple{script, std::string("\"C:\\Install_Tovra\\setup.cmd.exe\""), 7u}}) {
        SCOPED_TRACE(commandLine);
        // Read and write for the owner and read for the group, with no execute bit anywhere.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        win::Process child = win::Process::Start(commandLine);
        EXPECT_TRUE(child.Wait(win::INFINITE));
        EXPECT_EQ(child.ExitCode(), exitCode);
        // After the run, execute bits are present for owner and group, the classes that had read
        // permission, while others still have none.
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::owner_exec | fs::perms::group_read |
                                                      fs::perms::group_exec);
    }
}

// ---- Failures to start ---------------------------------------------------------------------------------

TEST(Process, StartFailuresRaiseTheWindowsErrorWithTheProgramsName) {
    testing_support::ScratchPrefix prefix;
    const auto makeFile = [&](const std::string& name, const std::string& content, fs::perms perms) {
        std::ofstream(prefix.DriveC() / name) << content;
        fs::permissions(prefix.DriveC() / name, perms);
    };
    // notes.txt has no execute permission, garbage.exe has it but holds no program, and orphan.exe
    // names an interpreter that does not exist.
    makeFile("notes.txt", "just text\n", fs::perms::owner_read | fs::perms::owner_write);
    makeFile("garbage.exe", "\x01\x02 not a program\n", fs::perms::owner_all);
    makeFile("orphan.exe", "#!/nonexistent/interpreter\n", fs::perms::owner_all);

    struct Case {
        const char* what;
        std::string commandLine;
        std::function<void(win::StartOptions&)> adjust;
        unsigned code;
        std::string message;
    };
    const std::string child = "\"" + ChildProgram() + "\"";
    const Case cases[] = {
        {"missing program", "\"C:\\missing.exe\" a", nullptr, win::ERROR_FILE_NOT_FOUND,
         "Cannot start \"C:\\missing.exe\". The system cannot find the file specified"},
        {"missing folder", "\"C:\\no\\such\\x.exe\"", nullptr, win::ERROR_PATH_NOT_FOUND,
         "Cannot start \"C:\\no\\such\\x.exe\". The system cannot find the path specified"},
        {"not executable", "C:\\notes.txt", nullptr, win::ERROR_ACCESS_DENIED,
         "Cannot start \"C:\\notes.txt\". Access is denied"},
        {"not a program", "C:\\garbage.exe", nullptr, win::ERROR_BAD_EXE_FORMAT,
         "Cannot start \"C:\\garbage.exe\". The file is not a valid Win32 application"},
        {"missing interpreter", "C:\\orphan", nullptr, win::ERROR_FILE_NOT_FOUND,
         "Cannot start \"C:\\orphan\". The system cannot find the file specified"},
        {"missing working folder", child, [](win::StartOptions& o) { o.currentDirectory = "C:\\nowhere"; },
         win::ERROR_DIRECTORY,
         "Cannot start \"" + ChildProgram() + "\" in the folder \"C:\\nowhere\". The directory name is invalid"},
        {"closed standard handle", child, [](win::StartOptions& o) { o.standardOutput = 987; },
         win::ERROR_INVALID_HANDLE,
         "Cannot start \"" + ChildProgram() + "\" with standard handle 987. The handle is invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win::StartOptions options;
        // Each case starts from default options; adjust changes only the field that case is about.
        if (c.adjust) c.adjust(options);
        try {
            // Start must throw EOSError with the Windows error code and a message naming the
            // program as written on the command line. The message adds the folder or the handle
            // when one of those caused the failure.
            win::Process::Start(c.commandLine, options);
            ADD_FAILURE() << "started";
        } catch (const EOSError& error) {
            EXPECT_EQ(error.ErrorCode(), c.code);
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

// ---- Snapshot and termination by id ------------------------------------------------------------------

TEST(ProcessList, SnapshotFindsAStartedChildByNameAndTerminatesIt) {
    testing_support::ScratchPrefix prefix;
    const std::string pid = std::to_string(::getpid());
    const fs::path link = prefix.DriveC() / ("rrsnap-" + pid + ".exe");  // longer than the kernel's 15 bytes
    // A symlink named .exe: the snapshot must report the link's own name as exeFile, not the
    // target's.
    fs::create_symlink(RR_TEST_CHILD, link);
    const fs::path script = prefix.DriveC() / ("rrscript-" + pid + ".exe");
    // The script echoes ready, then blocks reading its input so it stays alive. Run through its #!
    // line, it has the interpreter as argv[0], hence argv0Name sh while exeFile is the script's
    // name.
    std::ofstream(script) << "#!/bin/sh\necho ready\nread line\n";
    fs::permissions(script, fs::perms::owner_all);
    win::AnonymousPipe input = win::CreatePipe();  // the script reads it until the test ends

    struct Case {
        const char* what;
        std::string commandLine;
        std::string exeFile;
        std::string argv0Name;
    };
    const Case cases[] = {
        {"program", "\"" + ChildProgram() + "\" x", "rr-test-child", "rr-test-child"},
        {"link to a program", "C:\\rrsnap-" + pid + ".exe", "rrsnap-" + pid + ".exe", "rrsnap-" + pid + ".exe"},
        {"script", "C:\\rrscript-" + pid + ".exe", "rrscript-" + pid + ".exe", "sh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win::StartOptions options;
        // All three children read the same pipe. Its write end stays open for the whole test, so
        // the script's read keeps blocking.
        options.standardInput = input.read.Get();
        WaitingChild child(c.commandLine, options);
        const std::vector<win::ProcessEntry> snapshot = win::SnapshotProcesses();
        // Snapshot entries must come sorted by processId.
        EXPECT_TRUE(std::is_sorted(snapshot.begin(), snapshot.end(),
                                   [](const auto& a, const auto& b) { return a.processId < b.processId; }));
        const auto entry = std::find_if(snapshot.begin(), snapshot.end(),
                                        [&](const win::ProcessEntry& e) { return e.processId == child.process.Id(); });
        ASSERT_NE(entry, snapshot.end());
        EXPECT_EQ(entry->exeFile, c.exeFile);
        EXPECT_EQ(entry->argv0Name, c.argv0Name);
        EXPECT_EQ(entry->parentProcessId, static_cast<std::uint32_t>(::getpid()));
        EXPECT_FALSE(entry->executable.empty());

        // Killing by id makes the child report 137, that is 128 plus SIGKILL.
        EXPECT_TRUE(win::TerminateProcessById(entry->processId, 0));
        EXPECT_TRUE(child.process.Wait(win::INFINITE));
        EXPECT_EQ(child.process.ExitCode(), 137u);
    }
}

TEST(ProcessList, TerminateRefusesIdsThatNameNoProcess) {
    EXPECT_FALSE(win::TerminateProcessById(0, 0));  // kill(0) would hit our own process group
    EXPECT_FALSE(win::TerminateProcessById(0xFFFFFFFF, 0));  // kill(-1) would hit everything
    EXPECT_FALSE(win::TerminateProcessById(static_cast<std::uint32_t>(INT_MAX), 0));  // above pid_max
}

// An ended process that its parent has not reaped yet (a zombie) has ended: it is not listed.
TEST(ProcessList, AnEndedProcessNotYetReapedIsLeftOut) {
    // Forks a child that exits at once and is not waited on, leaving it a zombie until the waitpid
    // at the end.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) ::_exit(0);
    std::string estado;
    // Polls up to 500 times at 10 ms. The state is the character two places after the last ')',
    // which skips the command name even if it contains parentheses.
    for (int i = 0; i < 500 && estado != "Z"; ++i) {  // up to 5 s for the child to end
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream stat("/proc/" + std::to_string(filho) + "/stat");
        std::string linha;
        std::getline(stat, linha);
        const auto fim = linha.rfind(')');
        estado = fim == std::string::npos ? "" : linha.substr(fim + 2, 1);
    }
    ASSERT_EQ(estado, "Z");
    // The snapshot is taken while the zombie exists, and it must not contain it.
    const std::vector<win::ProcessEntry> snapshot = win::SnapshotProcesses();
    EXPECT_TRUE(std::none_of(snapshot.begin(), snapshot.end(), [&](const win::ProcessEntry& AEntrada) {
        return AEntrada.processId == static_cast<std::uint32_t>(filho);
    }));
    ::waitpid(filho, nullptr, 0);
}

// Each prefix is one machine: a process started for another prefix is not in this one's snapshot.
TEST(ProcessList, ProcessesOfAnotherMachineAreLeftOut) {
    testing_support::ScratchPrefix own;
    const testing_support::ScratchDir other("rr-other-machine");
    const std::string ownPrefix = own.Root().string();
    // append changes the string ChildProgram returned, giving a quote, the path and a closing
    // quote.
    const std::string childCommand = "\"" + ChildProgram().append("\"");
    struct Case {
        const char* what;
        std::optional<std::string> prefix;  // the child's RR_PREFIX; nullopt: unset
        bool listed;
    };
    // A child counts as this machine's when its RR_PREFIX names the same folder, even spelled with
    // ./ and a trailing slash, or when RR_PREFIX is unset or empty. Only a different folder leaves
    // it out.
    const Case cases[] = {
        {"this machine", ownPrefix, true},
        {"this machine spelled otherwise", ownPrefix + "/./", true},
        {"another machine", other.Path().string(), false},
        {"a host program", std::nullopt, true},
        {"an empty RR_PREFIX", std::string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<WaitingChild> child;
        {
            // RR_PREFIX is changed only while the child starts. The child's environment carries
            // the value, but the snapshot below runs under the test's own setting.
            const testing_support::ScopedEnv childPrefix("RR_PREFIX", c.prefix);
            child.emplace(childCommand);
        }
        const std::vector<win::ProcessEntry> snapshot = win::SnapshotProcesses();
        const bool listed = std::any_of(snapshot.begin(), snapshot.end(),
                                        [&](const win::ProcessEntry& e) { return e.processId == child->process.Id(); });
        EXPECT_EQ(listed, c.listed);
        EXPECT_TRUE(child->process.Terminate(0));
    }
}

}  // namespace
