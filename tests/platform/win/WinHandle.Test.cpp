// Waiting for bytes on a pipe: WaitForReadable answers "would a read wait?" without reading.

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Handle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include <fcntl.h>

namespace {

// Reads one byte that must be there.
char ReadOne(const win::FileHandle& handle) {
    char byte = 0;
    std::uint32_t read = 0;
    unsigned error = 0;
    EXPECT_TRUE(win::ReadFile(handle, &byte, 1, read, error));
    EXPECT_EQ(read, 1u);
    return byte;
}

// The buffer size is a suggestion: granted up to the system's limit for pipes, otherwise the
// default stays.
TEST(WinHandlePipe, TheBufferSizeIsASuggestion) {
    const struct {
        std::uint32_t asked;
        int buffer;
    } cases[] = {{0, 65536}, {1 << 20, 1 << 20}, {0xFFFFFFFF, 65536}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const win::AnonymousPipe pipe = win::CreatePipe(c.asked);
        EXPECT_EQ(::fcntl(pipe.write.Get(), F_GETPIPE_SZ), c.buffer);
        EXPECT_EQ(::fcntl(pipe.read.Get(), F_GETPIPE_SZ), c.buffer);  // one buffer for both ends
    }
}

TEST(WinHandleWait, AnswersWhetherAReadWouldWait) {
    win::AnonymousPipe pipe = win::CreatePipe();
    EXPECT_FALSE(win::WaitForReadable(pipe.read, 0));   // empty: only looks
    EXPECT_FALSE(win::WaitForReadable(pipe.read, 30));  // empty: the limit passes

    pipe.write.Write("ab");
    EXPECT_TRUE(win::WaitForReadable(pipe.read, 0));
    EXPECT_TRUE(win::WaitForReadable(pipe.read, 0));  // looking does not take the bytes
    EXPECT_EQ(ReadOne(pipe.read), 'a');
    EXPECT_TRUE(win::WaitForReadable(pipe.read, 0));
    EXPECT_EQ(ReadOne(pipe.read), 'b');
    EXPECT_FALSE(win::WaitForReadable(pipe.read, 0));

    // No writer left: the read would report the end at once.
    pipe.write.Close();
    EXPECT_TRUE(win::WaitForReadable(pipe.read, 0));
    char byte = 'x';
    std::uint32_t read = 7;
    unsigned error = 0;
    EXPECT_FALSE(win::ReadFile(pipe.read, &byte, 1, read, error));
    EXPECT_EQ(error, win::ERROR_BROKEN_PIPE);
    EXPECT_EQ(read, 0u);
}

TEST(WinHandleWait, ReturnsWhenAnotherThreadWritesOrCloses) {
    struct Case {
        const char* name;
        bool closes;  // the writer closes its end instead of writing
    } cases[] = {{"write", false}, {"close", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win::AnonymousPipe pipe = win::CreatePipe();
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (c.closes) pipe.write.Close();
            else pipe.write.Write("z");
        });
        // A limit far beyond the writer's delay: only the write or the close ends the wait.
        EXPECT_TRUE(win::WaitForReadable(pipe.read, 600000));
        writer.join();
        if (!c.closes) {
            EXPECT_EQ(ReadOne(pipe.read), 'z');
        }
    }
}

TEST(WinHandleWait, AClosedHandleRaises) {
    win::FileHandle closed;
    try {
        win::WaitForReadable(closed, 0);
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), win::ERROR_INVALID_HANDLE);
        EXPECT_NE(std::string(e.what()).find("Cannot wait for data on handle -1"), std::string::npos) << e.what();
    }
}

}  // namespace
