/*
 * Wraps POSIX descriptors in a Windows-style handle layer. FileHandle owns one descriptor. Its
 * Read and Write, like ReadAllOrRaise and WriteAllOrRaise on a borrowed handle, repeat a call that
 * a signal interrupted (EINTR) and turn any other failure into EOSError through RaiseErrno.
 * CreatePipe, WaitForReadable and ReadFile add pipes, waiting against a deadline, and a read that
 * reports Windows error codes instead of raising.
 */
#include "platform/win/Win.Handle.h"

#include "platform/win/Win.Errors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

// write() with SIGPIPE held back for this thread, so that a pipe without a reader fails the call
// with EPIPE instead of ending the process; a SIGPIPE raised by the call is consumed.
ssize_t WriteWithoutSigpipe(int fd, const void* data, std::size_t size) {
    sigset_t pipeOnly;
    sigset_t previous;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    // Blocks SIGPIPE and notes whether one was already pending, so that below only a signal raised
    // by this write is consumed.
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;

    const ssize_t written = ::write(fd, data, size);
    const int savedErrno = errno;
    if (written < 0 && savedErrno == EPIPE && !wasPending) {
        const timespec zero{0, 0};
        // Takes, without waiting, the SIGPIPE that the failed write queued for this thread, so
        // that unblocking it does not end the process; EINTR repeats the take.
        while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Restored last, because the signal calls may have changed it and callers test it for EPIPE.
    errno = savedErrno;
    return written;
}

}  // namespace

FileHandle::~FileHandle() { Close(); }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        // The descriptor already held is closed before the other's is taken; the self check keeps
        // a self-move from closing its own descriptor.
        Close();
        FDescriptor = other.Release();
    }
    return *this;
}

int FileHandle::Release() {
    const int fd = FDescriptor;
    FDescriptor = -1;
    return fd;
}

void FileHandle::Close() {
    // close() releases the descriptor even when it reports EINTR; never retry.
    if (FDescriptor >= 0) ::close(FDescriptor);
    FDescriptor = -1;
}

bool FileHandle::CloseChecked() {
    // Released first, so the handle reads as closed whether or not close() succeeds.
    const int fd = Release();
    return fd < 0 || ::close(fd) == 0;
}

std::size_t FileHandle::Read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(FDescriptor, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) RaiseErrno("Cannot read from handle " + std::to_string(FDescriptor), errno);
    }
}

void FileHandle::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        // A short write drops only what was written, and the loop sends the rest.
        const ssize_t written = WriteWithoutSigpipe(FDescriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            RaiseErrno("Cannot write to handle " + std::to_string(FDescriptor), errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string ReadAllOrRaise(const FileHandle& file, const std::string& what) {
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(what, errno);
        }
        if (got == 0) return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

void WriteAllOrRaise(const FileHandle& file, std::string_view bytes, const std::string& what) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.Get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(what, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

AnonymousPipe CreatePipe(std::uint32_t size) {
    int fds[2];
    // pipe2 sets close-on-exec on both ends in one call, leaving no moment in which a started
    // program could inherit them.
    if (::pipe2(fds, O_CLOEXEC) != 0) RaiseErrno("Cannot create a pipe", errno);
    AnonymousPipe pipe{FileHandle(fds[0]), FileHandle(fds[1])};
    // Only a suggestion: a refused size keeps the default buffer.
    if (size > 0) ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(std::min<std::uint32_t>(size, INT_MAX)));
    return pipe;
}

bool WaitForReadable(const FileHandle& handle, std::uint32_t milliseconds) {
    const std::string what = "Cannot wait for data on handle " + std::to_string(handle.Get());
    if (!handle.IsOpen()) RaiseErrno(what, EBADF);  // poll() would skip a negative descriptor
    using Clock = std::chrono::steady_clock;
    // A fixed deadline: the time left is recomputed on each pass, so EINTR retries do not lengthen
    // the wait, and rounding up keeps a remainder under 1 ms from becoming a zero-time look.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd watched{handle.Get(), POLLIN, 0};
        // poll() takes an int, and the limit may exceed INT_MAX: a limit of 3,000,000,000 ms first
        // waits 2,147,483,647 ms, then loops for the rest.
        const int ready = ::poll(&watched, 1, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(what, errno);
        }
        if (ready == 0) {
            if (left > INT_MAX) continue;  // a limit longer than one poll() can wait
            return false;
        }
        if ((watched.revents & POLLNVAL) != 0) RaiseErrno(what, EBADF);
        // POLLHUP (no writer left) and POLLERR: the read does not wait either, it reports them.
        return true;
    }
}

bool ReadFile(const FileHandle& handle, void* buffer, std::uint32_t size, std::uint32_t& bytesRead, unsigned& error) {
    bytesRead = 0;
    error = 0;
    ssize_t got;
    do {
        got = ::read(handle.Get(), buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        error = TranslateErrno(errno).code;
        return false;
    }
    if (got == 0) {
        struct stat st {};
        // A read of 0 is ambiguous: fstat tells a pipe whose writers are gone from a regular file
        // at its end, which succeeds with 0 bytes; a failed fstat counts as the latter.
        if (::fstat(handle.Get(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            error = ERROR_BROKEN_PIPE;
            return false;
        }
        return true;
    }
    bytesRead = static_cast<std::uint32_t>(got);
    return true;
}

}  // namespace win
