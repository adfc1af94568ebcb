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
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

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

void MoveFile(const std::string& source, const std::string& target) {
    const std::string what = "Cannot move " + Quoted(source) + " to " + Quoted(target);
    const fs::path from = ToHostPath(source);
    const fs::path to = ToHostPath(target);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(from, ec))) RaiseCode(what, ERROR_FILE_NOT_FOUND);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    const int error = errno;
    if (error == EXDEV && fs::is_regular_file(from, ec)) {
        // Windows MoveFile moves a file (not a folder) to another volume by copying it.
        CopyFile(source, target, true);
        DeleteFile(source);
        return;
    }
    if (error != EINVAL) RaiseErrno(what, error);
    // File systems without RENAME_NOREPLACE: check, then rename.
    if (fs::exists(fs::symlink_status(to, ec))) RaiseCode(what, ERROR_ALREADY_EXISTS);
    if (::rename(from.c_str(), to.c_str()) != 0) RaiseErrno(what, errno);
}

void CopyFile(const std::string& source, const std::string& target, bool failIfExists) {
    const std::string what = "Cannot copy " + Quoted(source) + " to " + Quoted(target);
    const Descriptor in(::open(ToHostPath(source).c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) RaiseErrno(what, errno);
    // A file held without sharing is neither read nor replaced (ERROR_SHARING_VIOLATION), and
    // the target is truncated only once it is ours.
    if (::flock(in.get(), LOCK_SH | LOCK_NB) != 0) RaiseErrno(what, errno);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    const Descriptor out(::open(ToHostPath(target).c_str(), flags, 0666));
    if (out.get() < 0) {
        if (errno == EEXIST) RaiseCode(what, ERROR_FILE_EXISTS);  // what Windows CopyFile reports
        RaiseErrno(what, errno);
    }
    if (::flock(out.get(), LOCK_EX | LOCK_NB) != 0 || ::ftruncate(out.get(), 0) != 0) RaiseErrno(what, errno);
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
    const fs::path host = ToHostPath(path);
    if (::unlink(host.c_str()) != 0) RaiseErrno("Cannot delete " + Quoted(path), errno);
}

void DeleteTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(ToHostPath(path), ec);
    if (ec) RaiseErrno("Cannot delete folder " + Quoted(path), ec.value());
}

ExclusiveFile::ExclusiveFile(const std::string& path, Mode mode) : path_(path) {
    int flags = O_CLOEXEC;
    std::string what;
    switch (mode) {
    case Mode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; what = "Cannot open file "; break;
    case Mode::CreateOrTruncate: flags |= O_WRONLY | O_CREAT; what = "Cannot create file "; break;
    case Mode::Read: flags |= O_RDONLY; what = "Cannot open file "; break;
    }
    what += Quoted(path);
    const fs::path host = ToHostPath(path);
    fd_ = ::open(host.c_str(), flags, 0666);
    if (fd_ < 0) {
        const int error = errno;
        SystemError translated = TranslateErrno(error);
        std::error_code ec;
        if (error == ENOENT && !fs::is_directory(host.parent_path(), ec))
            translated = {ERROR_PATH_NOT_FOUND, SystemErrorMessage(ERROR_PATH_NOT_FOUND)};
        if (mode == Mode::CreateOrTruncate) throw EFCreateError(what + ". " + translated.message, translated.code);
        throw EFOpenError(what + ". " + translated.message, translated.code);
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        const SystemError translated = TranslateErrno(error);
        throw EFOpenError(what + ". " + translated.message, translated.code);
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
