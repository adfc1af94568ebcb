#pragma once
// Files and folders by Windows path. Every failure raises EOSError (or a stream error) whose
// message names the Windows path and the system's reason, for example
//   Cannot create file "C:\x\a.log". Access is denied

#include "platform/win/Win.Handle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// The questions never raise: a path that names nothing on this machine (a UNC path, a malformed
// drive) is neither a file nor a folder, as for a failed GetFileAttributes.
bool FileExists(const std::string& path);       // an existing file, not a folder
bool DirectoryExists(const std::string& path);  // an existing folder
std::uintmax_t FileSize(const std::string& path);

// The names of the files (not folders) in a folder, sorted; empty for a missing or unreadable
// folder and for a path that names nothing on this machine (FindFirstFile finding nothing).
std::vector<std::string> FileNamesIn(const std::string& folder);

// Creates the folder and every missing parent; an existing folder is fine.
void ForceDirectories(const std::string& path);

std::string ReadAllBytes(const std::string& path);
void WriteAllBytes(const std::string& path, std::string_view bytes);  // create or truncate

// The SHA-256 of the file's bytes, in lower-case hexadecimal, read in pieces (a large file is never
// held in memory whole). The file is read with sharing, as CopyFile reads its source.
std::string FileSha256(const std::string& path);

// The SHA-256 of a file that another program writes from its start to its end, taken while it
// grows, so that little is left to read once the writer is done. Update reads what was appended
// since the last call (a file not there yet, or unreadable now, is read later; it never raises).
// Finish reads the rest and returns the digest of the whole file as FileSha256 does; a file
// shorter than what was read (not the one that grew) is read anew. Not for a writer that rewrites
// what it wrote: the digest would then differ from the file's.
class Sha256Digest;
class GrowingFileSha256 {
public:
    explicit GrowingFileSha256(std::string path);
    ~GrowingFileSha256();
    GrowingFileSha256(const GrowingFileSha256&) = delete;
    GrowingFileSha256& operator=(const GrowingFileSha256&) = delete;

    void Update() noexcept;
    std::string Finish();

private:
    bool ReadAppended();  // false on a read error

    std::string FPath;
    FileHandle FFile;
    std::unique_ptr<Sha256Digest> FDigest;
    std::vector<char> FBuffer;  // one piece of the read, allocated once
    std::uintmax_t FRead = 0;
};

// Renames or moves a file or folder; fails when `target` exists.
void MoveFile(const std::string& source, const std::string& target);
// Copies a file; an existing target is overwritten unless `failIfExists`.
void CopyFile(const std::string& source, const std::string& target, bool failIfExists);
void DeleteFile(const std::string& path);
// Deletes a folder with everything in it; a missing folder is fine. A file held by another
// opener (see ExclusiveFile) is left with its folders while everything else goes, and the call
// then raises the first failure, naming that file: Windows deletes a tree file by file.
void DeleteTree(const std::string& path);

// An open file held without sharing: while it is open, no other opener of the same file
// through this layer (or a Firebird server attachment) succeeds. Closed by the destructor.
class ExclusiveFile {
public:
    enum class Mode { Append, CreateOrTruncate, Read };

    // Append and CreateOrTruncate create a missing file; Read needs an existing one.
    ExclusiveFile(const std::string& path, Mode mode);
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    void Write(std::string_view bytes);  // all of them, then flushed to the system
    std::string ReadAll();
    void Close();  // raises when the system reports a failed close

private:
    std::string FPath;
    FileHandle FFile;
};

// True when a file is held by another opener without sharing (ERROR_SHARING_VIOLATION);
// false for a free, missing or unreadable file and for a path that names nothing on this machine.
bool IsFileInUse(const std::string& path);

}  // namespace win
