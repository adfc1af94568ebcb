#include "platform/Win.Files.h"

#include "platform/Rtl.Exceptions.h"
#include "platform/Win.Errors.h"
#include "platform/Win.Paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace win {
namespace {

[[noreturn]] void RaiseErrno(const std::string& what, int errnum) {
    const SystemError error = TranslateErrno(errnum);
    throw EOSError(what + ". " + error.message, error.code);
}

[[noreturn]] void RaiseCode(const std::string& what, unsigned code) {
    throw EOSError(what + ". " + SystemErrorMessage(code), code);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

bool StatIs(const std::string& path, mode_t type) {
    struct stat st {};
    return ::stat(ToHostPath(path).c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

// RAII descriptor for the short-lived opens inside this unit.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { if (fd_ >= 0) ::close(fd_); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The Windows error of a failed open: a missing folder on the way is "path not found".
SystemError OpenError(const fs::path& host, int errnum) {
    std::error_code ec;
    if (errnum == ENOENT && !fs::is_directory(host.parent_path(), ec))
        return {ERROR_PATH_NOT_FOUND, SystemErrorMessage(ERROR_PATH_NOT_FOUND)};
    return TranslateErrno(errnum);
}

// Opens `host`, raising E (EOSError or a stream error) with `what` and the reason on failure.
template <typename E = EOSError>
int OpenOrRaise(const fs::path& host, int flags, const std::string& what) {
    const int fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        const SystemError error = OpenError(host, errno);
        throw E(what + ". " + error.message, error.code);
    }
    return fd;
}

// Takes `lock` (LOCK_SH or LOCK_EX) without waiting; a holder elsewhere is a sharing violation.
template <typename E = EOSError>
void LockOrRaise(int fd, int lock, const std::string& what) {
    if (::flock(fd, lock | LOCK_NB) != 0) {
        const SystemError error = TranslateErrno(errno);
        throw E(what + ". " + error.message, error.code);
    }
}

// A regular file may be renamed or deleted only when nobody holds it without sharing, as on
// Windows; the returned descriptor keeps it ours until the caller is done. Folders pass.
Descriptor HoldForRemoval(const fs::path& host, const std::string& what) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(host, ec))) return Descriptor(-1);
    Descriptor fd(OpenOrRaise(host, O_RDONLY, what));
    LockOrRaise(fd.get(), LOCK_EX, what);
    return fd;
}

void WriteAll(int fd, std::string_view bytes, const std::string& what) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(what, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string ReadAllFrom(int fd, const std::string& what) {
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(what, errno);
        }
        if (got == 0) return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

bool FileExists(const std::string& path) { return StatIs(path, S_IFREG); }

bool DirectoryExists(const std::string& path) { return StatIs(path, S_IFDIR); }

std::uintmax_t FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(ToHostPath(path).c_str(), &st) != 0) RaiseErrno("Cannot read the size of " + Quoted(path), errno);
    return static_cast<std::uintmax_t>(st.st_size);
}

void ForceDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(ToHostPath(path), ec);
    if (ec) RaiseErrno("Cannot create folder " + Quoted(path), ec.value());
}

std::string ReadAllBytes(const std::string& path) {
    ExclusiveFile file(path, ExclusiveFile::Mode::Read);
    return file.ReadAll();
}

void WriteAllBytes(const std::string& path, std::string_view bytes) {
    ExclusiveFile file(path, ExclusiveFile::Mode::CreateOrTruncate);
    file.Write(bytes);
    file.Close();
}

namespace {

// Renames `from` to `to` unless `to` exists, with the source held for the rename. False when the
// two are on different volumes and `from` is a file, which the caller then moves by copying.
bool RenameUnlessExists(const fs::path& from, const fs::path& to, const std::string& what) {
    std::error_code ec;
    const Descriptor held = HoldForRemoval(from, what);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    const int error = errno;
    if (error == EXDEV && fs::is_regular_file(from, ec)) return false;
    if (error != EINVAL) RaiseErrno(what, error);
    // File systems without RENAME_NOREPLACE: check, then rename.
    if (fs::exists(fs::symlink_status(to, ec))) RaiseCode(what, ERROR_ALREADY_EXISTS);
    if (::rename(from.c_str(), to.c_str()) != 0) RaiseErrno(what, errno);
    return true;
}

}  // namespace

void MoveFile(const std::string& source, const std::string& target) {
    const std::string what = "Cannot move " + Quoted(source) + " to " + Quoted(target);
    const fs::path from = ToHostPath(source);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(from, ec))) RaiseCode(what, ERROR_FILE_NOT_FOUND);
    if (RenameUnlessExists(from, ToHostPath(target), what)) return;
    // Windows MoveFile moves a file (not a folder) to another volume by copying it.
    CopyFile(source, target, true);
    DeleteFile(source);
}

void CopyFile(const std::string& source, const std::string& target, bool failIfExists) {
    const std::string what = "Cannot copy " + Quoted(source) + " to " + Quoted(target);
    std::error_code ec;
    // A file held without sharing is neither read nor replaced (ERROR_SHARING_VIOLATION), and
    // the target is truncated only once it is ours.
    const Descriptor in(OpenOrRaise(ToHostPath(source), O_RDONLY, what));
    LockOrRaise(in.get(), LOCK_SH, what);
    const fs::path to = ToHostPath(target);
    if (failIfExists && fs::exists(fs::symlink_status(to, ec))) RaiseCode(what, ERROR_FILE_EXISTS);
    const Descriptor out(OpenOrRaise(to, O_WRONLY | O_CREAT | (failIfExists ? O_EXCL : 0), what));
    LockOrRaise(out.get(), LOCK_EX, what);
    if (::ftruncate(out.get(), 0) != 0) RaiseErrno(what, errno);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(what, errno);
        }
        if (got == 0) break;
        WriteAll(out.get(), std::string_view(buffer, static_cast<std::size_t>(got)), what);
    }
    if (::fsync(out.get()) != 0 && errno != EINVAL) RaiseErrno(what, errno);
}

void DeleteFile(const std::string& path) {
    const std::string what = "Cannot delete " + Quoted(path);
    const fs::path host = ToHostPath(path);
    const Descriptor held = HoldForRemoval(host, what);
    if (::unlink(host.c_str()) != 0) RaiseErrno(what, errno);
}

void DeleteTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(ToHostPath(path), ec);
    if (ec) RaiseErrno("Cannot delete folder " + Quoted(path), ec.value());
}

ExclusiveFile::ExclusiveFile(const std::string& path, Mode mode) : path_(path) {
    int flags = 0;
    std::string what;
    switch (mode) {
    case Mode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; what = "Cannot open file "; break;
    case Mode::CreateOrTruncate: flags |= O_WRONLY | O_CREAT; what = "Cannot create file "; break;
    case Mode::Read: flags |= O_RDONLY; what = "Cannot open file "; break;
    }
    what += Quoted(path);
    const fs::path host = ToHostPath(path);
    if (mode == Mode::CreateOrTruncate) fd_ = OpenOrRaise<EFCreateError>(host, flags, what);
    else fd_ = OpenOrRaise<EFOpenError>(host, flags, what);
    try {
        LockOrRaise<EFOpenError>(fd_, LOCK_EX, what);
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
    // Truncate only once the file is ours, so a held file is never emptied behind its holder.
    if (mode == Mode::CreateOrTruncate && ::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        RaiseErrno(what, error);
    }
}

ExclusiveFile::~ExclusiveFile() {
    if (fd_ >= 0) ::close(fd_);
}

void ExclusiveFile::Write(std::string_view bytes) { WriteAll(fd_, bytes, "Cannot write to file " + Quoted(path_)); }

std::string ExclusiveFile::ReadAll() { return ReadAllFrom(fd_, "Cannot read file " + Quoted(path_)); }

void ExclusiveFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) RaiseErrno("Cannot write to file " + Quoted(path_), errno);
}

bool IsFileInUse(const std::string& path) {
    const Descriptor fd(::open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return false;  // released by close
    return errno == EWOULDBLOCK;
}

}  // namespace win
