/*
 * Reads, edits and writes the registry file, a .reg-style text that holds HKEY_LOCAL_MACHINE.
 * Parse turns the text into sections, each an ordered list of value and comment lines. Alongside
 * them it builds an index: a tree of keys (FKeys, root at index 0) whose entries point to the
 * section naming them, with lookup tables for subkeys and, in large sections, for values. Each
 * change keeps the sections and the index in step, either incrementally or by rebuilding with
 * Index(). Edit serialises writers with a lock on the folder, loads the file, applies the change
 * and, when asked, saves by writing a temporary file and renaming it over the registry file.
 */
#include "platform/win/Win.RegistryFile.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.TextFiles.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace win {
namespace {

// Only this header is ever written. The older one is accepted on reading, so such a file gets the
// new header on its first save.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";
constexpr std::string_view kRoot = "HKEY_LOCAL_MACHINE";
// Skipped by Parse and not written back by Text.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Error codes passed to EOSError: the first for text the file cannot hold, the second for a
// malformed file.
constexpr unsigned ERROR_INVALID_PARAMETER = 87;
constexpr unsigned ERROR_BADDB = 1009;

// A fault of one line of the file; Parse adds the file and the line number.
struct LineFault {
    // Holds the message only; the line number is LineReader's count at the moment of the throw.
    std::string what;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

using KeyPath = std::vector<std::string_view>;  // the components of a key below HKEY_LOCAL_MACHINE

// The LF-separated lines of a text, numbered from 1, without the CR of a CR LF line end.
class LineReader {
public:
    // Keeps a view, so the text must outlive the reader and every line it returns.
    explicit LineReader(std::string_view text) : FRest(text) {}

    // The next line; nullopt at the end of the text. Raises LineFault for a CR-only line end.
    std::optional<std::string_view> Next() {
        if (FRest.empty()) return std::nullopt;
        // Counted before the line is checked, so a fault in that line reports its own number.
        ++FNumber;
        const std::size_t end = FRest.find('\n');
        const std::string_view line = FRest.substr(0, end);
        // A last line without an LF takes the rest of the text. After a final LF the text is
        // empty, so no empty line follows it.
        FRest.remove_prefix(end == std::string_view::npos ? FRest.size() : end + 1);
        if (std::string fault = LineEndFault(line); !fault.empty()) throw LineFault{std::move(fault)};
        // All trailing CRs are removed. For a line of CRs only, npos + 1 wraps to 0 and the line
        // reads as empty.
        return line.substr(0, line.find_last_not_of('\r') + 1);
    }
    std::size_t Number() const { return FNumber; }

private:
    std::string_view FRest;
    std::size_t FNumber = 0;
};

// "" gives "HKEY_LOCAL_MACHINE"; "SOFTWARE\X" gives "HKEY_LOCAL_MACHINE\SOFTWARE\X". Used for
// section headers and messages.
std::string KeyName(std::string_view key) {
    return key.empty() ? std::string(kRoot) : std::string(kRoot) + "\\" + std::string(key);
}

std::string JoinKey(const KeyPath& key) {
    std::string joined;
    for (const std::string_view part : key) {
        if (!joined.empty()) joined += '\\';
        joined += part;
    }
    return joined;
}

// True when `key` is `ancestor` or below it.
bool IsUnder(const KeyPath& key, const KeyPath& ancestor) {
    // Components compare case-insensitively, so A\b is under a\B; an empty ancestor holds every
    // key.
    if (key.size() < ancestor.size()) return false;
    for (std::size_t i = 0; i < ancestor.size(); ++i)
        if (!SameNameIgnoringCase(key[i], ancestor[i])) return false;
    return true;
}

// The inverse of ReadQuoted: only backslash and quote are escaped, so the name a"b is written
// "a\"b".
std::string Escaped(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Reads the quoted string that starts at text[pos]; pos ends past its closing quote.
std::string ReadQuoted(std::string_view text, std::size_t& pos) {
    std::string out;
    // pos starts on the opening quote, which the first increment skips.
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        // A backslash as the last character is kept literally, and the loop then ends in the
        // missing-quote fault.
        if (c == '\\' && pos + 1 < text.size()) {
            const char next = text[++pos];
            if (next != '\\' && next != '"')
                throw LineFault{"unknown escape \"\\" + std::string(1, next) +
                                "\" in a quoted name or string (a backslash is written \"\\\\\")"};
            out += next;
        } else {
            out += c;
        }
    }
    throw LineFault{"missing closing quote"};
}

bool IsHexDigits(std::string_view text, std::size_t minimum, std::size_t maximum) {
    return text.size() >= minimum && text.size() <= maximum &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && SameNameIgnoringCase(text.substr(0, start.size()), start);
}

// Checks data of a type other than a string: "dword:0000002a", "hex:01,02", "hex(2):41,00".
void CheckTypedData(std::string_view raw) {
    std::string data;  // without continuations and blanks
    // A backslash followed by LF is a continuation and is dropped together with the LF. Blanks and
    // other LFs are dropped too, so "hex:01,\" followed by a line "  02" is checked as
    // "hex:01,02".
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        else if (!IsBlank(raw[i]) && raw[i] != '\n') data += raw[i];
    }
    const std::string_view text = data;
    if (StartsWithIgnoringCase(text, "dword:")) {
        // The prefix matches in any case. "dword:2a" passes; "dword:" and nine digits do not.
        if (!IsHexDigits(text.substr(6), 1, 8)) throw LineFault{"a dword needs 1 to 8 hexadecimal digits"};
        return;
    }
    if (StartsWithIgnoringCase(text, "hex")) {
        std::string_view rest = text.substr(3);
        if (!rest.empty() && rest.front() == '(') {
            const std::size_t close = rest.find(')');
            // The type inside the parentheses takes 1 to 8 hex digits, e.g. hex(2).
            if (close == std::string_view::npos || !IsHexDigits(rest.substr(1, close - 1), 1, 8))
                throw LineFault{"malformed hex(type) in " + Quoted(Excerpt(raw))};
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':') throw LineFault{"missing \":\" after the type in " + Quoted(Excerpt(raw))};
        rest.remove_prefix(1);
        // Each comma-separated byte is 1 or 2 digits. A trailing comma and empty data after ":"
        // both pass, because the loop stops when nothing is left.
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            if (!IsHexDigits(rest.substr(0, comma), 1, 2))
                throw LineFault{"bytes of hex data are two hexadecimal digits separated by commas"};
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        return;
    }
    throw LineFault{"unknown value data " + Quoted(Excerpt(raw)) + " (expected a quoted string, dword: or hex:)"};
}

// The key of a section header "[HKEY_LOCAL_MACHINE\SOFTWARE\X]": "SOFTWARE\X" as written.
std::string_view ParseSectionHeader(std::string_view line) {
    // line[0] is "[", since Parse calls this only for such lines.
    if (line.size() > 1 && line[1] == '-')
        throw LineFault{"deletion entries \"[-KEY]\" belong to .reg patches, not to the registry file"};
    // The last "]" ends the key and only blanks may follow it, so a key name may itself contain
    // "]".
    const std::size_t close = line.rfind(']');
    if (close == std::string_view::npos) throw LineFault{"missing \"]\" at the end of the key"};
    if (!TrimBlanks(line.substr(close + 1)).empty()) throw LineFault{"unexpected text after \"]\""};
    const std::string_view name = line.substr(1, close - 1);
    const std::size_t rootEnd = name.find('\\');
    if (!SameNameIgnoringCase(name.substr(0, rootEnd), kRoot))
        throw LineFault{"the key " + Quoted(Excerpt(name)) + " is not under HKEY_LOCAL_MACHINE, the only root key of this file"};
    // [HKEY_LOCAL_MACHINE] alone names the root and is returned as the empty key.
    if (rootEnd == std::string_view::npos) return {};
    const std::string_view key = name.substr(rootEnd + 1);
    // Rejects a leading, trailing or doubled separator, e.g. [HKEY_LOCAL_MACHINE\A\\B].
    if (key.empty() || key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string_view::npos)
        throw LineFault{"empty key name in " + Quoted(Excerpt(name))};
    return key;
}

// Reads the value written on `line`; data continued on later lines reads them from `lines`.
RegistryFile::Value ParseValue(std::string_view line, LineReader& lines) {
    line = TrimBlanks(line);
    RegistryFile::Value value;
    // For the default value "@" the name stays empty; parsing resumes after the "@".
    std::size_t pos = 1;  // past "@"
    if (line.front() == '"') {
        pos = 0;
        value.name = ReadQuoted(line, pos);
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') throw LineFault{"missing \"=\" after the value name"};
    ++pos;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    const std::string_view data = line.substr(pos);
    if (!data.empty() && data.front() == '"') {
        std::size_t end = 0;
        value.string = ReadQuoted(data, end);
        if (!TrimBlanks(data.substr(end)).empty()) throw LineFault{"unexpected text after the closing quote"};
        return value;
    }
    if (data == "-") throw LineFault{"deletion entries \"NAME\"=- belong to .reg patches, not to the registry file"};
    // Typed data is kept as written, continuation lines included, so Text writes it back
    // unchanged; only its form is checked.
    value.raw = data;
    // Each line ending in a backslash pulls in the next one, joined by LF with its right blanks
    // trimmed. Its left blanks stay, and CheckTypedData skips them.
    while (!value.raw.empty() && value.raw.back() == '\\') {
        const std::optional<std::string_view> next = lines.Next();
        if (!next) throw LineFault{"the file ends inside continued data"};
        value.raw += '\n';
        value.raw += TrimBlanksRight(*next);
    }
    CheckTypedData(value.raw);
    return value;
}

void CheckStorable(std::string_view text, const std::string& what) {
    // The file is line-based, so a CR or LF in a key, name or string could not be read back as the
    // same text.
    if (text.find_first_of("\r\n") != std::string_view::npos)
        throw EOSError("Cannot store " + what + " in the registry: it contains a line break, which the registry file cannot hold",
                       ERROR_INVALID_PARAMETER);
}

void CheckStorableKey(const KeyPath& key) {
    // Every component is checked, but the message names the whole key.
    for (const std::string_view part : key) CheckStorable(part, "the key " + Quoted(KeyName(JoinKey(key))));
}

// A temporary file removed by the destructor unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : FPath(std::move(path)) {}
    // Runs on every exit from Save before Keep, so a failed write leaves no temporary file behind.
    ~TemporaryFile() { if (!FKept) ::unlink(FPath.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void Keep() { FKept = true; }

private:
    std::string FPath;
    bool FKept = false;
};

}  // namespace

// Empty components are skipped: "\SOFTWARE\\X\" gives SOFTWARE and X. The parts are views into
// key, which must outlive them.
std::vector<std::string_view> RegistryFile::KeyComponents(std::string_view key) {
    std::vector<std::string_view> parts;
    while (!key.empty()) {
        const std::size_t end = key.find('\\');
        if (end != 0) parts.push_back(key.substr(0, end));
        if (end == std::string_view::npos) break;
        key.remove_prefix(end + 1);
    }
    return parts;
}

RegistryFile RegistryFile::Load(const fs::path& file) {
    const std::string what = "Cannot read the registry file " + Quoted(file.string());
    const FileHandle input(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input.IsOpen()) {
        // A missing file is an empty registry; any other open failure raises.
        if (errno == ENOENT) return {};
        RaiseErrno(what, errno);
    }
    return Parse(ReadAllOrRaise(input, what), file.string());
}

RegistryFile RegistryFile::Parse(std::string_view text, const std::string& fileName) {
    RegistryFile registry;
    // The encoding check below sees the text with its byte order mark; lines are read from after
    // it.
    const std::string_view body = text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? text.substr(kUtf8Bom.size()) : text;
    LineReader lines(body);
    try {
        if (std::string fault = EncodingFault(text); !fault.empty()) throw LineFault{std::move(fault)};
        // An empty file, or one of blanks and line ends only, is an empty registry and needs no
        // header.
        if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return registry;
        const std::string_view header = TrimBlanksRight(lines.Next().value_or(""));
        // Trailing blanks after the header are allowed; leading ones are not.
        if (header != kHeader && header != kOldHeader) throw LineFault{"the first line must be " + Quoted(kHeader)};

        // An index, not a reference, because adding a section may move the sections already
        // stored.
        std::optional<std::size_t> current;  // index of the section being read
        while (const std::optional<std::string_view> next = lines.Next()) {
            const std::string_view line = TrimBlanks(*next);
            if (line.empty()) continue;
            if (line.front() == ';') {
                // Comments inside a section stay among its lines, and those before the first
                // section form the preamble, so Save keeps both.
                if (current) registry.FSections[*current].lines.emplace_back(Comment{std::string(line)});
                else registry.FPreamble.emplace_back(line);
                continue;
            }
            if (line.front() == '[') {
                const std::string_view key = ParseSectionHeader(line);
                // A repeated [KEY] continues the section already made for that key and keeps its
                // first spelling. A value repeated there replaces the earlier one in place.
                current = registry.SectionIndex(registry.SectionFor(KeyComponents(key), key));
                continue;
            }
            if (line.front() != '"' && line.front() != '@') throw LineFault{"unexpected text " + Quoted(Excerpt(line))};
            if (!current) throw LineFault{"a value outside of any [KEY] section"};
            registry.Store(registry.FSections[*current], ParseValue(line, lines));
        }
    } catch (const LineFault& fault) {
        throw EOSError("The registry file " + Quoted(fileName) + " is malformed at line " +
                           std::to_string(std::max<std::size_t>(lines.Number(), 1)) + ": " + fault.what,
                       ERROR_BADDB);
    }
    return registry;
}

void RegistryFile::Edit(const fs::path& file, const std::function<bool(RegistryFile&)>& change) {
    const std::string what = "Cannot write the registry file " + Quoted(file.string());
    // The folder is locked rather than the file, because each save replaces the file by a rename
    // and a lock on the file would stay on the replaced one.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const FileHandle lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lock.IsOpen()) {
        // A missing folder raises ERROR_PATH_NOT_FOUND.
        if (errno == ENOENT) RaiseCode(what, ERROR_PATH_NOT_FOUND);
        RaiseErrno(what, errno);
    }
    // flock is retried when a signal interrupts the wait.
    while (::flock(lock.Get(), LOCK_EX) != 0)
        if (errno != EINTR) RaiseErrno(what, errno);
    // Loaded under the lock, so the change sees every earlier writer's save. Readers take no lock
    // and see either the old file or the new one, thanks to the rename in Save.
    RegistryFile registry = Load(file);
    // The lock is released when the folder handle closes on return, after the save.
    if (change(registry)) registry.Save(file);
}

std::string RegistryFile::Text() const {
    // The current header is written whatever the file had. A blank line follows the header, the
    // preamble and every section.
    std::string out = std::string(kHeader) + "\n\n";
    for (const std::string& comment : FPreamble) out += comment + "\n";
    if (!FPreamble.empty()) out += "\n";
    for (const Section& section : FSections) {
        out.append("[").append(KeyName(section.key)).append("]\n");
        for (const Line& line : section.lines) {
            if (const auto* comment = std::get_if<Comment>(&line)) {
                out += comment->text + "\n";
                continue;
            }
            const Value& value = std::get<Value>(line);
            // The default value, with its empty name, is written as @. Typed data goes out raw,
            // continuation LFs included.
            out += (value.name.empty() ? std::string("@") : Escaped(value.name)) + "=" +
                   (value.string ? Escaped(*value.string) : value.raw) + "\n";
        }
        out += "\n";
    }
    return out;
}

void RegistryFile::Save(const fs::path& file) const {
    const std::string what = "Cannot write the registry file " + Quoted(file.string());
    // The temporary file sits beside the target, so the rename stays within one file system.
    std::string temporary = file.string() + ".XXXXXX";
    FileHandle output(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!output.IsOpen()) RaiseErrno(what, errno);
    TemporaryFile guard(temporary);

    struct stat existing {};
    // The new file takes the permission bits of the file it replaces, else 0644, because mkostemp
    // creates it with 0600.
    const mode_t mode = ::stat(file.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(output.Get(), mode) != 0) RaiseErrno(what, errno);
    WriteAllOrRaise(output, Text(), what);
    // The data reaches the disk before the rename, so after a crash the path holds either the
    // whole old file or the whole new one.
    if (::fsync(output.Get()) != 0 || !output.CloseChecked()) RaiseErrno(what, errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) RaiseErrno(what, errno);
    // After the rename the guard must not remove anything.
    guard.Keep();
}

// A key exists when any section names it or a key below it. With only [HKEY_LOCAL_MACHINE\A\B], A
// exists but has no section and no values.
bool RegistryFile::KeyExists(std::string_view key) const { return FindKey(KeyComponents(key)).has_value(); }

std::vector<std::string> RegistryFile::SubKeyNames(std::string_view key) const {
    const std::optional<std::size_t> found = FindKey(KeyComponents(key));
    if (!found) return {};
    std::vector<std::string> names;
    // Names are spelled as first indexed and are sorted here rather than kept in file order.
    for (const std::size_t subkey : FKeys[*found].subkeys) names.push_back(FKeys[subkey].name);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareNamesIgnoringCase(a, b) < 0; });
    return names;
}

const RegistryFile::Value* RegistryFile::FindValue(std::string_view key, std::string_view name) const {
    const Section* section = FindSection(KeyComponents(key));
    if (section == nullptr) return nullptr;
    const std::optional<std::size_t> line = FindValueLine(*section, name);
    // The pointer refers into the section's lines and is valid only until the registry changes or
    // is destroyed.
    return line ? &std::get<Value>(section->lines[*line]) : nullptr;
}

void RegistryFile::CreateKey(std::string_view key) {
    const KeyPath path = KeyComponents(key);
    CheckStorableKey(path);
    // A key that already exists, even only through a key below it, gets no section of its own.
    if (!FindKey(path)) SectionFor(path, std::nullopt);
}

void RegistryFile::SetString(std::string_view key, std::string_view name, std::string_view data) {
    const KeyPath path = KeyComponents(key);
    CheckStorableKey(path);
    const std::string what = "the value " + Quoted(name) + " of " + KeyName(JoinKey(path));
    CheckStorable(name, what);
    CheckStorable(data, what);
    // An existing value of that name keeps its place and spelling and only takes the new string.
    // The empty raw part turns typed data into a string value.
    Store(SectionFor(path, std::nullopt), Value{std::string(name), std::string(data), {}});
}

bool RegistryFile::DeleteValue(std::string_view key, std::string_view name) {
    Section* section = FindSection(KeyComponents(key));
    if (section == nullptr) return false;
    const std::optional<std::size_t> line = FindValueLine(*section, name);
    if (!line) return false;
    section->lines.erase(section->lines.begin() + static_cast<std::ptrdiff_t>(*line));
    // Erasing shifts the line numbers the value table holds for the later lines, so the whole
    // index is rebuilt. An unindexed section is scanned on each lookup and needs nothing.
    if (section->indexed) Index();  // the lines after it moved
    return true;
}

bool RegistryFile::DeleteKey(std::string_view key) {
    const KeyPath path = KeyComponents(key);
    if (path.empty()) throw EOSError("Cannot delete HKEY_LOCAL_MACHINE: a root key cannot be deleted", ERROR_ACCESS_DENIED);
    if (!FindKey(path)) return false;
    // The key exists through the sections at or below it; its ancestors that no other section
    // names go with it.
    FSections.erase(std::remove_if(FSections.begin(), FSections.end(),
                                   [&](const Section& section) { return IsUnder(KeyComponents(section.key), path); }),
                    FSections.end());
    // Removing sections moves the later ones, so the key tree and every section index are rebuilt.
    // Ancestors named by no remaining section disappear in the process.
    Index();
    return true;
}

// ---- The index --------------------------------------------------------------------------------

std::optional<std::size_t> RegistryFile::FindSubkey(std::size_t parent, std::string_view name) const {
    // The lookup is given a callback that yields a candidate key's stored name.
    return FSubkeys.Find(parent, name, [this](std::size_t subkey) -> std::string_view { return FKeys[subkey].name; });
}

std::optional<std::size_t> RegistryFile::FindKey(const KeyPath& key) const {
    // Index 0 is the root, which the empty path finds. Each component is looked up under the one
    // before, so A\B is not found when A is missing.
    std::size_t index = 0;
    for (const std::string_view part : key) {
        const std::optional<std::size_t> found = FindSubkey(index, part);
        if (!found) return std::nullopt;
        index = *found;
    }
    return index;
}

std::size_t RegistryFile::AddKey(const KeyPath& key) {
    std::size_t index = 0;
    for (const std::string_view part : key) {
        if (const std::optional<std::size_t> found = FindSubkey(index, part)) {
            index = *found;
            continue;
        }
        // Indices, not references, are held across the push_back, which may move FKeys.
        const std::size_t added = FKeys.size();
        // A new key has no section until SectionFor gives it one. It is linked both into its
        // parent's list and into the subkey table.
        FKeys.push_back({std::string(part), index, {}, std::nullopt});
        FKeys[index].subkeys.push_back(added);
        FSubkeys.Add(index, part, added);
        index = added;
    }
    return index;
}

std::string RegistryFile::SpelledKey(std::size_t index) const {
    std::vector<std::string_view> parts;
    // Climbs the parent links to the root and then reverses, so a key B under A gives "A\B" in the
    // spelling the index keeps.
    for (; index != 0; index = FKeys[index].parent) parts.push_back(FKeys[index].name);
    std::reverse(parts.begin(), parts.end());
    return JoinKey(parts);
}

void RegistryFile::Index() {
    // Rebuilt from the sections alone: the key tree restarts with just the root, and each
    // section's values are indexed again if it is large enough.
    FKeys.assign(1, Key{});
    FSubkeys.Clear();
    FValues.Clear();
    for (Section& section : FSections) {
        FKeys[AddKey(KeyComponents(section.key))].section = SectionIndex(section);
        // Cleared first so that IndexValues does not skip the section as already indexed.
        section.indexed = false;
        IndexValues(section);
    }
}

void RegistryFile::IndexValues(Section& section) {
    // Sections of up to kScannedLines lines are left to the linear scan in FindValueLine. A larger
    // section has all its values added once and is then kept current by Store.
    if (section.indexed || section.lines.size() <= kScannedLines) return;
    for (std::size_t line = 0; line < section.lines.size(); ++line)
        if (const auto* value = std::get_if<Value>(&section.lines[line]))
            FValues.Add(SectionIndex(section), value->name, line);
    section.indexed = true;
}

RegistryFile::Section* RegistryFile::FindSection(const KeyPath& key) {
    const std::optional<std::size_t> found = FindKey(key);
    if (!found || !FKeys[*found].section) return nullptr;
    return &FSections[*FKeys[*found].section];
}

const RegistryFile::Section* RegistryFile::FindSection(const KeyPath& key) const {
    // Reuses the non-const overload, which only looks up and changes nothing.
    return const_cast<RegistryFile*>(this)->FindSection(key);
}

RegistryFile::Section& RegistryFile::SectionFor(const KeyPath& key, std::optional<std::string_view> spelled) {
    const std::size_t index = AddKey(key);
    // An existing section is returned as it is, so a spelling passed for it is ignored.
    if (!FKeys[index].section) {
        // The new section's index is its position at the end of FSections.
        FKeys[index].section = FSections.size();
        // A new key takes the case of its existing ancestors, as Windows keeps a key's first spelling.
        FSections.push_back({spelled ? std::string(*spelled) : SpelledKey(index), {}, false});
    }
    return FSections[*FKeys[index].section];
}

std::optional<std::size_t> RegistryFile::FindValueLine(const Section& section, std::string_view name) const {
    const std::vector<Line>& lines = section.lines;
    // Indexed sections use the value table. Others are scanned, and the first name that matches
    // case-insensitively wins.
    if (section.indexed)
        return FValues.Find(SectionIndex(section), name,
                            [&lines](std::size_t line) -> std::string_view { return std::get<Value>(lines[line]).name; });
    for (std::size_t line = 0; line < lines.size(); ++line)
        if (const auto* value = std::get_if<Value>(&lines[line]); value != nullptr && SameNameIgnoringCase(value->name, name))
            return line;
    return std::nullopt;
}

void RegistryFile::Store(Section& section, Value value) {
    if (const std::optional<std::size_t> line = FindValueLine(section, value.name)) {
        Value& existing = std::get<Value>(section.lines[*line]);
        // Both data parts are replaced, so a string can replace typed data and the other way
        // round.
        existing.string = std::move(value.string);
        existing.raw = std::move(value.raw);
        return;
    }
    // Added before the push, while lines.size() is still the new line's number. If the section
    // only now grows past the threshold, IndexValues adds all of its values instead.
    if (section.indexed) FValues.Add(SectionIndex(section), value.name, section.lines.size());
    section.lines.emplace_back(std::move(value));
    IndexValues(section);
}

std::size_t RegistryFile::SectionIndex(const Section& section) const {
    // Valid only for a section stored in FSections: its index is its distance from the first
    // element.
    return static_cast<std::size_t>(&section - FSections.data());
}

}  // namespace win
