/*
 * Reads and writes Windows-style private-profile files stored as host files. SplitLines cuts the
 * content into lines that keep their exact endings, Parse classifies each line, and FindSection
 * and FindKey find a section's body and a key's line in it. Readers return values from those
 * lines. Writers check every name and value for line breaks, stat and read the target, and apply
 * WithValue once per pair, each pass re-splitting the previous result. TemporaryFile then writes
 * the result beside the target and renames it over the target.
 */
#include "platform/win/Win.Profile.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Paths.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win {
namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view NewLine = "\r\n";
constexpr unsigned ERROR_INVALID_PARAMETER = 87;

// One line of the file: its text without the line ending, and the ending itself.
struct Line {
    // Both views point into the string given to SplitLines, so that string must outlive every Line
    // and ProfileText built from it.
    std::string_view text;
    std::string_view ending;
};

struct ProfileText {
    std::string_view bom;  // kept as found
    std::vector<Line> lines;
};

// Trace of "a=1\r\nb": {"a=1","\r\n"} then {"b",""}. A last line without an ending gets an empty
// ending, which Rebuild checks before appending an insertion.
ProfileText SplitLines(std::string_view content) {
    ProfileText result;
    if (content.substr(0, Utf8Bom.size()) == Utf8Bom) {
        result.bom = content.substr(0, Utf8Bom.size());
        content.remove_prefix(Utf8Bom.size());
    }
    while (!content.empty()) {
        const std::size_t lf = content.find('\n');
        std::size_t end = lf == std::string_view::npos ? content.size() : lf;
        const std::size_t next = lf == std::string_view::npos ? content.size() : lf + 1;
        // Only a '\r' right before the '\n' (or at the very end) moves into the ending; a '\r'
        // inside a line stays part of its text.
        if (end > 0 && content[end - 1] == '\r') --end;
        result.lines.push_back({content.substr(0, end), content.substr(end, next - end)});
        content.remove_prefix(next);
    }
    return result;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed
};

// Trace of "  Port = 3050 ": Key, name "Port", value "3050". "[Sec" without ']' is still a section
// named "Sec". A line without '=' is a key with an empty value, but only lines inside a section
// body are ever searched for keys.
ParsedLine Parse(std::string_view text) {
    const std::string_view line = TrimBlanks(text);
    if (line.empty() || line.front() == ';') return {};
    if (line.front() == '[') {
        const std::size_t close = line.find(']');
        return {LineKind::Section, TrimBlanks(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)), {}};
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {LineKind::Key, line, {}};
    return {LineKind::Key, TrimBlanks(line.substr(0, equals)), TrimBlanks(line.substr(equals + 1))};
}

// The lines [first, last) of a section's body; `found` is false when the section is missing.
struct SectionRange {
    bool found = false;
    std::size_t header = 0;
    std::size_t first = 0;
    std::size_t last = 0;
};

// The body ends at the next header of any name, and the scan returns there. A second header with
// the wanted name is never reached, so the first one counts. Trace of "[a]","x=1","[b]" looking
// for "a": header 0, first 1, last 2.
SectionRange FindSection(const std::vector<Line>& lines, std::string_view section) {
    const std::string_view wanted = TrimBlanks(section);
    SectionRange range;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = Parse(lines[i].text);
        if (parsed.kind != LineKind::Section) continue;
        if (range.found) {
            range.last = i;
            return range;
        }
        if (SameNameIgnoringCase(parsed.name, wanted)) range = {true, i, i + 1, lines.size()};
    }
    return range;
}

// Returns the first matching line, so a repeated key keeps its first value.
std::optional<std::size_t> FindKey(const std::vector<Line>& lines, const SectionRange& range, std::string_view key) {
    const std::string_view wanted = TrimBlanks(key);
    for (std::size_t i = range.first; i < range.last; ++i) {
        const ParsedLine parsed = Parse(lines[i].text);
        if (parsed.kind == LineKind::Key && SameNameIgnoringCase(parsed.name, wanted)) return i;
    }
    return std::nullopt;
}

// Trace: "\"abc\"" gives abc, "'abc'" gives abc, "\"abc'" stays as is, and a lone quote stays
// because two characters are needed.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A bare file name lives in the Windows folder.
std::string QualifiedName(const std::string& fileName) {
    // Trace: "app.ini" gives "C:\windows\app.ini". Any '\\', '/' or ':' leaves the name as given.
    if (fileName.find_first_of("\\/:") == std::string::npos) return "C:\\windows\\" + fileName;
    return fileName;
}

// The bytes of a host file; `error` is 0 on success, otherwise the errno of the failure.
std::string ReadHostFile(const fs::path& host, int& error) {
    // Reads until read() returns 0 and retries on EINTR. An empty file yields "" with error 0, and
    // a failure yields "" with error set.
    error = 0;
    const FileHandle file(::open(host.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        error = errno;
        return {};
    }
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            return {};
        }
        if (got == 0) return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string ReadProfile(const std::string& fileName) {
    int error = 0;
    // The error is dropped, so readers treat a missing, unreadable or empty file the same way.
    return ReadHostFile(ToHostPath(QualifiedName(fileName)), error);  // unreadable reads as empty
}

// Raises the EOSError of a failed write of `fileName`.
[[noreturn]] void RaiseWriteError(const std::string& fileName, unsigned code) {
    RaiseCode("Cannot write file " + Quoted(fileName), code);
}

[[noreturn]] void RaiseWriteErrno(const std::string& fileName, int errnum) {
    RaiseErrno("Cannot write file " + Quoted(fileName), errnum);
}

// A uniquely named file beside the target, removed by the destructor unless committed.
class TemporaryFile {
public:
    // Names follow the pattern ".<name>.rr-<pid>-<n>". O_EXCL refuses an existing name, so up to
    // 100 names are tried. The shared atomic counter keeps threads of one process apart. Any error
    // other than EEXIST stops the loop at once.
    TemporaryFile(const fs::path& target, const std::string& fileName) {
        static std::atomic<unsigned> counter{0};
        const std::string name = target.filename().string();
        for (int attempt = 0; attempt < 100; ++attempt) {
            FPath = target.parent_path() / ("." + name + ".rr-" + std::to_string(::getpid()) +
                                            "-" + std::to_string(counter++));
            const int fd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                FFile = FileHandle(fd);
                return;
            }
            if (errno != EEXIST) break;
        }
        const int error = errno;
        // Windows reports a missing folder as a missing path.
        if (error == ENOENT) RaiseWriteError(fileName, ERROR_PATH_NOT_FOUND);
        RaiseWriteErrno(fileName, error);
    }
    // Any exception after construction, or a failed ReplaceTarget, unlinks the partly written
    // file.
    ~TemporaryFile() {
        FFile.Close();
        if (!FCommitted) ::unlink(FPath.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Writes `bytes`, gives the file the mode and owner of `like` (when it exists), and moves it
    // over `target`; returns 0 or the errno of the failure.
    int ReplaceTarget(std::string_view bytes, const fs::path& target, const struct stat* like) {
        // The order matters: write everything, copy mode and owner, fsync, check the close, and
        // only then rename. The target is therefore replaced only by complete, flushed bytes. An
        // EINVAL from fsync (a file that cannot sync) is not treated as a failure.
        while (!bytes.empty()) {
            const ssize_t written = ::write(FFile.Get(), bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) return errno;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        if (like != nullptr) {
            if (::fchmod(FFile.Get(), like->st_mode & 07777) != 0) return errno;
            // Only a privileged writer can keep another user's ownership; others keep their own.
            if (::fchown(FFile.Get(), like->st_uid, like->st_gid) != 0 && errno != EPERM) return errno;
        }
        if (::fsync(FFile.Get()) != 0 && errno != EINVAL) return errno;
        if (!FFile.CloseChecked()) return errno;
        if (::rename(FPath.c_str(), target.c_str()) != 0) return errno;
        FCommitted = true;
        return 0;
    }

private:
    fs::path FPath;
    FileHandle FFile;
    bool FCommitted = false;
};

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// None equals no index, so it means no replacement or insertion. Trace: lines "[a]\r\n","x=1" with
// insertAfter 1 and insertion "y=2\r\n" give "[a]\r\nx=1\r\ny=2\r\n".
std::string Rebuild(const ProfileText& text, std::size_t replaceAt, const std::string& replacement,
                    std::size_t insertAfter, const std::string& insertion) {
    std::string out(text.bom);
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const Line& line = text.lines[i];
        if (i == replaceAt) {
            out += replacement;
        } else {
            out += line.text;
        }
        out += line.ending;
        if (i == insertAfter) {
            if (line.ending.empty()) out += NewLine;
            out += insertion;
        }
    }
    return out;
}

// The largest size_t, which no line index reaches, so Rebuild never matches it.
constexpr std::size_t None = static_cast<std::size_t>(-1);

// `content` with `key` of `section` set to `value`, by the rules of WritePrivateProfileString.
std::string WithValue(const std::string& content, const std::string& section, const std::string& key,
                      const std::string& value) {
    const ProfileText text = SplitLines(content);
    std::size_t replaceAt = None;
    std::size_t insertAfter = None;
    std::string replacement;
    std::string insertion;
    const SectionRange range = FindSection(text.lines, section);
    if (!range.found) {
        // For an empty file, insertAfter stays None and Rebuild emits only the BOM (if any). The
        // new section is then appended after the loop. Trace: "" with s, k, v gives
        // "[s]\r\nk=v\r\n".
        insertAfter = text.lines.empty() ? None : text.lines.size() - 1;
        insertion = "[" + section + "]" + std::string(NewLine) + key + "=" + value + std::string(NewLine);
    } else if (const auto at = FindKey(text.lines, range, key)) {
        replaceAt = *at;
        // The key keeps its spelling from the file, only the text after '=' is replaced, and
        // Rebuild keeps the line's ending.
        replacement = std::string(Parse(text.lines[*at].text).name) + "=" + value;
    } else {
        // Trace of body "x=1","","; c" under header 0: insertAfter moves to 2, the last key line.
        // The blank line and the comment stay after the new key. A non-comment line without '='
        // also counts as a key here.
        insertAfter = range.header;
        for (std::size_t i = range.first; i < range.last; ++i)
            if (Parse(text.lines[i].text).kind == LineKind::Key) insertAfter = i;
        insertion = key + "=" + value + std::string(NewLine);
    }
    std::string updated = Rebuild(text, replaceAt, replacement, insertAfter, insertion);
    if (text.lines.empty()) updated += insertion;
    return updated;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& fileName) {
    const std::string content = ReadProfile(fileName);
    const ProfileText text = SplitLines(content);
    const SectionRange range = FindSection(text.lines, section);
    if (range.found) {
        if (const auto at = FindKey(text.lines, range, key))
            return std::string(Unquoted(Parse(text.lines[*at].text).value));
    }
    // Only trailing blanks of the default are removed; leading ones stay.
    return std::string(TrimBlanksRight(defaultValue));
}

std::vector<std::string> GetPrivateProfileSectionKeys(const std::string& section, const std::string& fileName) {
    const std::string content = ReadProfile(fileName);
    const ProfileText text = SplitLines(content);
    const SectionRange range = FindSection(text.lines, section);
    std::vector<std::string> keys;
    if (!range.found) return keys;
    for (std::size_t i = range.first; i < range.last; ++i) {
        const ParsedLine parsed = Parse(text.lines[i].text);
        // A key that occurs twice is listed twice.
        if (parsed.kind == LineKind::Key) keys.emplace_back(parsed.name);
    }
    return keys;
}

void WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& fileName) {
    WritePrivateProfileStrings(section, {{key, value}}, fileName);
}

void WritePrivateProfileStrings(const std::string& section, const ProfileValues& values, const std::string& fileName) {
    // Every pair is checked before the file is touched, so a line break in any later pair leaves
    // the file unchanged.
    for (const auto& [key, value] : values) {
        if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
            throw EOSError("Cannot write " + Quoted(key) + " to file " + Quoted(fileName) +
                               ". The parameter is incorrect: a line break in a section name, key name or value",
                           ERROR_INVALID_PARAMETER);
    }
    if (values.empty()) return;

    fs::path host = ToHostPath(QualifiedName(fileName));
    struct stat existing {};
    // stat follows links. A directory or other non-regular target is refused up front, and so is a
    // file without write permission. Any stat failure other than ENOENT is raised.
    const bool exists = ::stat(host.c_str(), &existing) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode)) RaiseWriteError(fileName, ERROR_ACCESS_DENIED);
        if (::access(host.c_str(), W_OK) != 0) RaiseWriteErrno(fileName, errno);
        std::error_code ec;
        // The resolved path makes rename replace the link's target, not the link itself.
        if (fs::path real = fs::canonical(host, ec); !ec) host = std::move(real);  // replace a link's target
    } else if (errno != ENOENT) {
        RaiseWriteErrno(fileName, errno);
    }

    int readError = 0;
    // Unlike the readers, a read failure here raises, so a write never replaces content it could
    // not read with an empty file.
    std::string content = exists ? ReadHostFile(host, readError) : std::string();
    if (readError != 0) RaiseWriteErrno(fileName, readError);
    // Each pair applies to the result of the previous one. A key given twice ends with its last
    // value, and a new section is created only once.
    for (const auto& [key, value] : values) content = WithValue(content, section, key, value);

    // The temporary file lives in the same folder as the resolved target, so the rename stays
    // within one file system.
    TemporaryFile temporary(host, fileName);
    // An existing file's mode and owner carry over. A new file keeps the 0666 mode given at
    // creation, reduced by the umask.
    if (const int error = temporary.ReplaceTarget(content, host, exists ? &existing : nullptr); error != 0)
        RaiseWriteErrno(fileName, error);
}

}  // namespace win
