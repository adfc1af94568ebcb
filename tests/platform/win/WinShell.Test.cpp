/*
 * Tests the ShellExecute and WinExec emulation by launching a child test program and checking both
 * the return code and what the child prints. StdoutCapture swaps descriptor 1 for the write end of
 * a pipe, so every child started while it lives writes into that pipe. Finish then puts descriptor
 * 1 back and drops this process's write end, so reading the pipe to its end completes only once
 * every child holding it has exited. ShellTest fills drive C of a scratch prefix with a plain
 * document, an executable-marked file that is not a program, and a windows folder, which the
 * failure cases use as targets.
 */
#include "platform/win/Win.Shell.h"

#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Process.h"
#include "platform/win/Win.ProcessList.h"
#include "support/ChildProgram.h"
#include "support/ScopedEnv.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::ChildProgram;
using testing_support::ReadToEnd;
using testing_support::ScopedEnv;

namespace {

// Points this process's standard output at a pipe while it lives, so that programs started with
// inherited handles write into the pipe.
class StdoutCapture {
public:
    // F_DUPFD_CLOEXEC picks the lowest free descriptor from 3 up, so the saved copy of the real
    // output never takes 0 to 2 and is not passed on to children, while descriptor 1 itself,
    // replaced by dup2 without the flag, is.
    StdoutCapture() : FSaved(::fcntl(1, F_DUPFD_CLOEXEC, 3)) {
        // Flushing before the swap sends text this process has already buffered to the real output
        // rather than into the pipe.
        std::fflush(stdout);
        ::dup2(FPipe.write.Get(), 1);
    }
    ~StdoutCapture() { Restore(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Can be called more than once: FSaved is closed on the first call, so later calls, including
    // the one from the destructor, return at once. Closing the write end matters because the pipe
    // reports end of file only when no writer is left, this process included.
    void Restore() {
        if (!FSaved.IsOpen()) return;
        // Flushes text written while captured into the pipe before descriptor 1 points back at the
        // real output.
        std::fflush(stdout);
        ::dup2(FSaved.Get(), 1);
        FSaved.Close();
        FPipe.write.Close();
    }
    // Lets a test read a little at a time after Restore, without waiting for a child that never
    // exits.
    win::FileHandle& Reader() { return FPipe.read; }
    // Restores standard output, then reads until every program holding the pipe has ended.
    std::string Finish() {
        Restore();
        return ReadToEnd(FPipe.read);
    }

private:
    // Declared before FSaved, so the pipe exists before the constructor body points descriptor 1
    // at its write end.
    win::AnonymousPipe FPipe = win::CreatePipe();
    win::FileHandle FSaved;
};

// Polls /proc/<pid> every 2 ms for up to 10 s. A zombie keeps its /proc entry until its parent
// reaps it, so this returns true only once the process has been reaped, not merely killed.
bool EventuallyGone(std::uint32_t pid) {
    const auto gone = [&] { return !fs::exists("/proc/" + std::to_string(pid)); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gone() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return gone();
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto makeFile = [&](const std::string& name, const std::string& content, fs::perms perms) {
            std::ofstream(FPrefix.DriveC() / name) << content;
            fs::permissions(FPrefix.DriveC() / name, perms);
        };
        // Readable and writable but not executable: a document with no program behind it.
        makeFile("notes.txt", "just text\n", fs::perms::owner_read | fs::perms::owner_write);
        // Marked executable but its content is not a program, so starting it fails on format
        // rather than on existence.
        makeFile("garbage.exe", "\x01\x02 not a program\n", fs::perms::owner_all);
        fs::create_directories(FPrefix.DriveC() / "windows");
    }

    testing_support::ScratchPrefix FPrefix;
};

TEST_F(ShellTest, ShellExecuteStartsTheProgramAndReturnsAbove32) {
    struct Case {
        const char* verb;
        std::string parameters;
        std::string folder;
        const char* variable;  // set in the child's environment (inherited from ours)
        std::string output;
    };
    const Case cases[] = {
        {"open", "\"a b\" c %TEMP%", "", nullptr, "[a b]\n[c]\n[%TEMP%]\n"},
        {"runas", "/C \"x y\"", "", nullptr, "[/C]\n[x y]\n"},  // no consent prompt: runs as the user
        {"", "", "", nullptr, ""},
        {"RunAs", "", "c:\\", "RR_CHILD_CWD", FPrefix.DriveC().string() + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " " + c.parameters);
        // Held in an optional so the variable is set only for its own case and is removed when the
        // iteration ends.
        std::optional<ScopedEnv> variable;
        if (c.variable != nullptr) variable.emplace(c.variable, "1");
        // A fresh capture per case keeps the output of each child apart; Finish waits for that
        // child because it holds the write end.
        StdoutCapture capture;
        const std::intptr_t result = win::ShellExecute(c.verb, ChildProgram(), c.parameters, c.folder, win::SW_HIDE);
        EXPECT_EQ(result, win::SHELL_EXECUTE_SUCCESS);
        EXPECT_EQ(capture.Finish(), c.output);
    }
}

TEST_F(ShellTest, ShellExecuteDoesNotWaitAndLeavesNoZombie) {
    // Keeps the child alive after it prints ready, so the test can find it running and end it
    // itself.
    const ScopedEnv wait("RR_CHILD_WAIT", "1");
    StdoutCapture capture;
    ASSERT_EQ(win::ShellExecute("open", ChildProgram(), "marker-arg", "", win::SW_SHOW), win::SHELL_EXECUTE_SUCCESS);
    // Finish cannot be used here: the child never exits on its own, so reading to end would block.
    // Restore drops only this process's writer and stdout.
    capture.Restore();
    // Reads one byte at a time and stops right after "ready\n", so the loop never blocks waiting
    // for output the child will not send.
    std::string said;
    char c;
    while (said.find("ready\n") == std::string::npos && capture.Reader().Read(&c, 1) == 1) said += c;
    EXPECT_EQ(said, "[marker-arg]\nready\n");  // it runs while ShellExecute has returned

    std::uint32_t pid = 0;
    // Picks the child by its parent being this test process and by its executable name.
    for (const win::ProcessEntry& entry : win::SnapshotProcesses()) {
        if (entry.parentProcessId == static_cast<std::uint32_t>(::getpid()) && entry.exeFile == "rr-test-child")
            pid = entry.processId;
    }
    ASSERT_NE(pid, 0u);
    EXPECT_TRUE(win::TerminateProcessById(pid, 0));
    // The test never waits on the pid itself, so this passes only if the process is reaped by
    // something other than the test.
    EXPECT_TRUE(EventuallyGone(pid)) << "process " << pid << " left as a zombie";
}

TEST_F(ShellTest, ShellExecuteFailuresGiveTheShellErrorCodes) {
    struct Case {
        const char* verb;
        std::string file;
        std::string folder;
        std::intptr_t result;
    };
    // A missing file in an existing folder, a bare name found nowhere and an empty name give file
    // not found. A missing folder in the path, or a missing working folder, gives path not found.
    // A document or a folder gives no association. The non-program file gives bad format even
    // under runas.
    const Case cases[] = {
        {"print", ChildProgram(), "", win::SE_ERR_NOASSOC},  // only open and runas
        {"open", "C:\\missing.exe", "", win::SE_ERR_FNF},
        {"open", "nosuch-program-rr", "", win::SE_ERR_FNF},
        {"open", "", "", win::SE_ERR_FNF},
        {"open", "C:\\no\\such\\x.exe", "", win::SE_ERR_PNF},
        {"open", ChildProgram(), "C:\\nowhere", win::SE_ERR_PNF},
        {"open", "C:\\notes.txt", "", win::SE_ERR_NOASSOC},  // a document: no program associated
        {"open", "C:\\windows", "", win::SE_ERR_NOASSOC},    // a folder
        {"runas", "C:\\garbage.exe", "", win::SE_ERR_BAD_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " " + c.file);
        // Empty parameters in every case, so only the verb, file and folder decide the code.
        EXPECT_EQ(win::ShellExecute(c.verb, c.file, "", c.folder, win::SW_SHOW), c.result);
    }
}

// The success case needs its own scope so the capture is finished, restoring stdout, before the
// failure cases run without one.
TEST_F(ShellTest, WinExecReturnsAbove31OrTheErrorCode) {
    {
        StdoutCapture capture;
        // Quoting the program path keeps it one token even if it contains spaces; the rest is
        // split into arguments the same way ShellExecute splits its parameters.
        const unsigned result = win::WinExec("\"" + ChildProgram() + "\" one \"two three\"", win::SW_SHOW);
        EXPECT_GT(result, 31u);
        EXPECT_EQ(capture.Finish(), "[one]\n[two three]\n");
    }
    struct Case {
        std::string commandLine;
        unsigned result;
    };
    // The cases follow the ShellExecute failures in order: a missing file (its /x argument is
    // ignored), a missing folder, a document and a non-program; WinExec returns these small
    // numbers as the error itself.
    const Case cases[] = {
        {"C:\\missing.exe /x", 2},
        {"\"C:\\no\\such\\x.exe\"", 3},
        {"C:\\notes.txt", 5},
        {"C:\\garbage.exe", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(win::WinExec(c.commandLine, win::SW_HIDE), c.result);
    }
}

}  // namespace
