#pragma once
// Handles: an owned host descriptor, anonymous pipes, waiting for bytes, and ReadFile on them.
//
// A FileHandle owns one descriptor and closes it in its destructor. Descriptors made here are
// close-on-exec: a started program receives only the standard handles it is given
// (Win.Process.h), never a pipe end by accident, which makes "the parent closes its copy of the
// write end" sufficient for the reader to see the end of the data. A FileHandle is used by one
// thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace win {

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int descriptor) : FDescriptor(descriptor) {}  // takes ownership
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : FDescriptor(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int Get() const { return FDescriptor; }  // -1 once closed or released
    bool IsOpen() const { return FDescriptor >= 0; }
    int Release();                   // gives up ownership, returns the descriptor
    void Close();                    // closing a closed handle does nothing; never raises
    // Closes now, like Close, and tells whether the system accepted the close: false, with errno
    // set, when it reports a failure, which for a written file can mean lost data. True for a
    // closed handle.
    [[nodiscard]] bool CloseChecked();

    // Reads up to `size` bytes, waiting for at least one; 0 at the end of the data (for a pipe:
    // once every write end is closed). Raises EOSError on failure.
    std::size_t Read(void* buffer, std::size_t size);
    // Writes all the bytes. Raises EOSError on failure (ERROR_BROKEN_PIPE when a pipe has no
    // reader left; the process is not killed by SIGPIPE).
    void Write(std::string_view bytes);

private:
    int FDescriptor = -1;
};

// The whole content of a file from the current position to its end, and all of `bytes` written to
// a file; each raises EOSError "<what>. <the system's reason>" on failure. For a pipe, use
// FileHandle::Write, which keeps a pipe without a reader from ending the process.
std::string ReadAllOrRaise(const FileHandle& file, const std::string& what);
void WriteAllOrRaise(const FileHandle& file, std::string_view bytes, const std::string& what);

// An anonymous pipe: bytes written to `write` are read from `read`.
struct AnonymousPipe {
    FileHandle read;
    FileHandle write;
};

// CreatePipe. `size` is a suggestion for the pipe's buffer, as on Windows: 0 keeps the system's
// default (64 KiB here); a size the system refuses (over /proc/sys/fs/pipe-max-size, normally
// 1 MiB, for a process without CAP_SYS_RESOURCE) also leaves the default. Raises EOSError when
// the system has no descriptors left.
AnonymousPipe CreatePipe(std::uint32_t size = 0);

// Waits until a read from `handle` would not wait: bytes are there, or (for a pipe) every write
// end is closed, so that the read reports the end. Waits at most `milliseconds` (0 only looks).
// True when a read would not wait, false when the time passed first. For readers that must do
// other work while a pipe is silent (the gbak runner keeps the window painted). Raises EOSError
// when the wait itself fails (ERROR_INVALID_HANDLE for a closed handle).
bool WaitForReadable(const FileHandle& handle, std::uint32_t milliseconds);

// ReadFile's contract, for code written against it: true with `bytesRead` > 0 when data came
// (or with 0 at the end of a regular file); false at the end of a pipe with `error`
// ERROR_BROKEN_PIPE, as Windows reports a pipe whose write ends are all closed, and false with
// the Windows error of any other failure. Never raises; `error` is 0 on success.
bool ReadFile(const FileHandle& handle, void* buffer, std::uint32_t size, std::uint32_t& bytesRead, unsigned& error);

}  // namespace win
