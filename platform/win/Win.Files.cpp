#include "platform/win/Win.Files.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <openssl/evp.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace win {
namespace {

// The host path for a question about a file: none when the Windows path names nothing on this
// machine (a UNC path, a malformed drive), which, as for a failed GetFileAttributes, is no file.
std::optional<fs::path> HostPathToAsk(const std::string& path) {
    try {
        return ToHostPath(path);
    } catch (const EOSError&) {
        return std::nullopt;
    }
}

bool StatIs(const std::string& path, mode_t type) {
    const std::optional<fs::path> host = HostPathToAsk(path);
    struct stat st {};
    return host && ::stat(host->c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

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
FileHandle HoldForRemoval(const fs::path& host, const std::string& what) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(host, ec))) return FileHandle();
    FileHandle file(OpenOrRaise(host, O_RDONLY, what));
    LockOrRaise(file.Get(), LOCK_EX, what);
    return file;
}

}  // namespace

bool FileExists(const std::string& path) { return StatIs(path, S_IFREG); }

bool DirectoryExists(const std::string& path) { return StatIs(path, S_IFDIR); }

std::uintmax_t FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(ToHostPath(path).c_str(), &st) != 0) RaiseErrno("Cannot read the size of " + Quoted(path), errno);
    return static_cast<std::uintmax_t>(st.st_size);
}

std::vector<std::string> FileNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    try {
        std::error_code ec;
        for (fs::directory_iterator it(ToHostPath(folder), ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
    } catch (const std::exception&) {
        return {};  // a path the machine cannot name
    }
    std::sort(names.begin(), names.end());
    return names;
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
    const FileHandle held = HoldForRemoval(from, what);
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

namespace {

std::string Hex(const unsigned char* bytes, unsigned int size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) hex.append(1, kHex[bytes[i] >> 4]).append(1, kHex[bytes[i] & 0xF]);
    return hex;
}

constexpr std::size_t kHashPiece = 1 << 20;

}  // namespace

// OpenSSL's SHA-256 context, freed with its owner.
class Sha256Digest {
public:
    void Start(const std::string& what) {
        if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
            throw Exception(what + ": the SHA-256 digest is not available");
    }
    void Add(const char* bytes, std::size_t size) { EVP_DigestUpdate(context.get(), bytes, size); }
    std::string Hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(context.get(), digest, &size);
        return win::Hex(digest, size);
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

namespace {

// Adds what is left to read of `fd` to `digest`, through `buffer`, counting the bytes in `read`.
// 0, or the errno of the read that failed.
int DigestRest(int fd, Sha256Digest& digest, std::vector<char>& buffer, std::uintmax_t& read) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        digest.Add(buffer.data(), static_cast<std::size_t>(got));
        read += static_cast<std::uintmax_t>(got);
    }
}

}  // namespace

std::string FileSha256(const std::string& path) {
    const std::string what = "Cannot read " + Quoted(path);
    const FileHandle file(OpenOrRaise(ToHostPath(path), O_RDONLY, what));
    LockOrRaise(file.Get(), LOCK_SH, what);
    Sha256Digest digest;
    digest.Start(what);
    std::vector<char> buffer(kHashPiece);
    std::uintmax_t read = 0;
    if (const int error = DigestRest(file.Get(), digest, buffer, read); error != 0) RaiseErrno(what, error);
    return digest.Hex();
}

GrowingFileSha256::GrowingFileSha256(std::string path)
    : FPath(std::move(path)), FDigest(std::make_unique<Sha256Digest>()), FBuffer(kHashPiece) {
    FDigest->Start("Cannot read " + Quoted(FPath));
}

GrowingFileSha256::~GrowingFileSha256() = default;

bool GrowingFileSha256::ReadAppended() { return DigestRest(FFile.Get(), *FDigest, FBuffer, FRead) == 0; }

void GrowingFileSha256::Update() noexcept {
    try {
        if (!FFile.IsOpen()) FFile = FileHandle(::open(ToHostPath(FPath).c_str(), O_RDONLY | O_CLOEXEC));
        if (FFile.IsOpen()) ReadAppended();
    } catch (const std::exception&) {
        // read later, or anew by Finish
    }
}

std::string GrowingFileSha256::Finish() {
    Update();
    if (!FFile.IsOpen() || !ReadAppended() || FileSize(FPath) != FRead) return FileSha256(FPath);
    return FDigest->Hex();
}

void CopyFile(const std::string& source, const std::string& target, bool failIfExists) {
    const std::string what = "Cannot copy " + Quoted(source) + " to " + Quoted(target);
    std::error_code ec;
    // A file held without sharing is neither read nor replaced (ERROR_SHARING_VIOLATION), and
    // the target is truncated only once it is ours.
    const FileHandle in(OpenOrRaise(ToHostPath(source), O_RDONLY, what));
    LockOrRaise(in.Get(), LOCK_SH, what);
    const fs::path to = ToHostPath(target);
    if (failIfExists && fs::exists(fs::symlink_status(to, ec))) RaiseCode(what, ERROR_FILE_EXISTS);
    const FileHandle out(OpenOrRaise(to, O_WRONLY | O_CREAT | (failIfExists ? O_EXCL : 0), what));
    LockOrRaise(out.Get(), LOCK_EX, what);
    if (::ftruncate(out.Get(), 0) != 0) RaiseErrno(what, errno);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(what, errno);
        }
        if (got == 0) break;
        WriteAllOrRaise(out, std::string_view(buffer, static_cast<std::size_t>(got)), what);
    }
    if (::fsync(out.Get()) != 0 && errno != EINVAL) RaiseErrno(what, errno);
}

void DeleteFile(const std::string& path) {
    const std::string what = "Cannot delete " + Quoted(path);
    const fs::path host = ToHostPath(path);
    const FileHandle held = HoldForRemoval(host, what);
    if (::unlink(host.c_str()) != 0) RaiseErrno(what, errno);
}

namespace {

// Removes what it can below and at `host`; returns the first failure (message and code), if any.
std::optional<EOSError> RemoveTree(const fs::path& host) {
    std::optional<EOSError> first;
    const auto keep = [&first](const EOSError& error) {
        if (!first) first = error;
    };
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(host, ec);
    if (fs::is_directory(status)) {
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
        if (ec) keep(EOSError("Cannot delete folder " + Quoted(ToWindowsPath(host)) + ". " + TranslateErrno(ec.value()).message,
                              TranslateErrno(ec.value()).code));
        for (const fs::path& entry : entries)
            if (std::optional<EOSError> error = RemoveTree(entry)) keep(*error);
        if (!first && ::rmdir(host.c_str()) != 0) {
            const SystemError error = TranslateErrno(errno);
            keep(EOSError("Cannot delete folder " + Quoted(ToWindowsPath(host)) + ". " + error.message, error.code));
        }
        return first;
    }
    try {
        const std::string what = "Cannot delete " + Quoted(ToWindowsPath(host));
        const FileHandle held = HoldForRemoval(host, what);
        if (::unlink(host.c_str()) != 0) RaiseErrno(what, errno);
    } catch (const EOSError& error) {
        keep(error);
    }
    return first;
}

}  // namespace

void DeleteTree(const std::string& path) {
    const fs::path host = ToHostPath(path);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(host, ec))) return;
    if (std::optional<EOSError> error = RemoveTree(host)) throw *error;
}

ExclusiveFile::ExclusiveFile(const std::string& path, Mode mode) : FPath(path) {
    int flags = 0;
    std::string what;
    switch (mode) {
    case Mode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; what = "Cannot open file "; break;
    case Mode::CreateOrTruncate: flags |= O_WRONLY | O_CREAT; what = "Cannot create file "; break;
    case Mode::Read: flags |= O_RDONLY; what = "Cannot open file "; break;
    }
    what += Quoted(path);
    const fs::path host = ToHostPath(path);
    if (mode == Mode::CreateOrTruncate) FFile = FileHandle(OpenOrRaise<EFCreateError>(host, flags, what));
    else FFile = FileHandle(OpenOrRaise<EFOpenError>(host, flags, what));
    // From here a failure closes the file as the constructor unwinds.
    LockOrRaise<EFOpenError>(FFile.Get(), LOCK_EX, what);
    // Truncate only once the file is ours, so a held file is never emptied behind its holder.
    if (mode == Mode::CreateOrTruncate && ::ftruncate(FFile.Get(), 0) != 0) RaiseErrno(what, errno);
}

void ExclusiveFile::Write(std::string_view bytes) {
    WriteAllOrRaise(FFile, bytes, "Cannot write to file " + Quoted(FPath));
}

std::string ExclusiveFile::ReadAll() { return ReadAllOrRaise(FFile, "Cannot read file " + Quoted(FPath)); }

void ExclusiveFile::Close() {
    if (!FFile.CloseChecked()) RaiseErrno("Cannot write to file " + Quoted(FPath), errno);
}

bool IsFileInUse(const std::string& path) {
    const std::optional<fs::path> host = HostPathToAsk(path);
    if (!host) return false;
    const FileHandle file(::open(host->c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) return false;
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) return false;  // released by close
    return errno == EWOULDBLOCK;
}

}  // namespace win
