#include "platform/win/Win.RegistryFile.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Paths.h"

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

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";
constexpr std::string_view kRoot = "HKEY_LOCAL_MACHINE";
constexpr unsigned ERROR_INVALID_PARAMETER = 87;
constexpr unsigned ERROR_BADDB = 1009;

// A fault of one line of the file; Parse adds the file and the line number.
struct LineFault {
    std::string what;
};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Trim(std::string_view text) {
    text = TrimRight(text);
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string> SplitKey(std::string_view key) {
    const std::vector<std::string_view> parts = RegistryFile::KeyComponents(key);
    return std::vector<std::string>(parts.begin(), parts.end());
}

std::string KeyName(const std::vector<std::string>& key) {
    std::string name(kRoot);
    for (const std::string& part : key) name += "\\" + part;
    return name;
}

// True when the first `count` components of `a` and `b` name the same keys.
bool SamePrefix(const std::vector<std::string>& a, const std::vector<std::string>& b, std::size_t count) {
    if (a.size() < count || b.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!SameNameIgnoringCase(a[i], b[i])) return false;
    return true;
}

bool SameKey(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return a.size() == b.size() && SamePrefix(a, b, a.size());
}

bool IsUnder(const std::vector<std::string>& key, const std::vector<std::string>& ancestor) {
    return SamePrefix(key, ancestor, ancestor.size());
}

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
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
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
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        else if (!IsBlank(raw[i]) && raw[i] != '\n') data += raw[i];
    }
    const std::string_view text = data;
    if (StartsWithIgnoringCase(text, "dword:")) {
        if (!IsHexDigits(text.substr(6), 1, 8)) throw LineFault{"a dword needs 1 to 8 hexadecimal digits"};
        return;
    }
    if (StartsWithIgnoringCase(text, "hex")) {
        std::string_view rest = text.substr(3);
        if (!rest.empty() && rest.front() == '(') {
            const std::size_t close = rest.find(')');
            if (close == std::string_view::npos || !IsHexDigits(rest.substr(1, close - 1), 1, 8))
                throw LineFault{"malformed hex(type) in " + Quoted(raw)};
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':') throw LineFault{"missing \":\" after the type in " + Quoted(raw)};
        rest.remove_prefix(1);
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            if (!IsHexDigits(rest.substr(0, comma), 1, 2))
                throw LineFault{"bytes of hex data are two hexadecimal digits separated by commas"};
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        return;
    }
    throw LineFault{"unknown value data " + Quoted(raw) + " (expected a quoted string, dword: or hex:)"};
}

std::vector<std::string> ParseSectionHeader(std::string_view line) {
    if (line.size() > 1 && line[1] == '-')
        throw LineFault{"deletion entries \"[-KEY]\" belong to .reg patches, not to the registry file"};
    const std::size_t close = line.rfind(']');
    if (close == std::string_view::npos) throw LineFault{"missing \"]\" at the end of the key"};
    if (!Trim(line.substr(close + 1)).empty()) throw LineFault{"unexpected text after \"]\""};
    const std::string_view name = line.substr(1, close - 1);
    std::vector<std::string> parts;
    std::string_view rest = name;
    for (;;) {
        const std::size_t end = rest.find('\\');
        parts.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (!SameNameIgnoringCase(parts.front(), kRoot))
        throw LineFault{"the key " + Quoted(name) + " is not under HKEY_LOCAL_MACHINE, the only root key of this file"};
    parts.erase(parts.begin());
    for (const std::string& part : parts)
        if (part.empty()) throw LineFault{"empty key name in " + Quoted(name)};
    return parts;
}

// Reads the value written at lines[index]; data continued on later lines moves `index` to the last.
RegistryFile::Value ParseValue(const std::vector<std::string_view>& lines, std::size_t& index) {
    const std::string_view line = Trim(lines[index]);
    RegistryFile::Value value;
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
        if (!Trim(data.substr(end)).empty()) throw LineFault{"unexpected text after the closing quote"};
        return value;
    }
    if (data == "-") throw LineFault{"deletion entries \"NAME\"=- belong to .reg patches, not to the registry file"};
    value.raw = data;
    while (!value.raw.empty() && value.raw.back() == '\\') {
        if (index + 1 >= lines.size()) throw LineFault{"the file ends inside continued data"};
        value.raw += "\n" + std::string(TrimRight(lines[++index]));
    }
    CheckTypedData(value.raw);
    return value;
}

void CheckStorable(std::string_view text, const std::string& what) {
    if (text.find_first_of("\r\n") != std::string_view::npos)
        throw EOSError("Cannot store " + what + " in the registry: it contains a line break, which the registry file cannot hold",
                       ERROR_INVALID_PARAMETER);
}

void CheckStorableKey(const std::vector<std::string>& key) {
    for (const std::string& part : key) CheckStorable(part, "the key " + Quoted(KeyName(key)));
}

// A temporary file removed by the destructor unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : FPath(std::move(path)) {}
    ~TemporaryFile() { if (!FKept) ::unlink(FPath.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void Keep() { FKept = true; }

private:
    std::string FPath;
    bool FKept = false;
};

}  // namespace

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
        if (errno == ENOENT) return {};
        RaiseErrno(what, errno);
    }
    return Parse(ReadAllOrRaise(input, what), file.string());
}

RegistryFile RegistryFile::Parse(std::string_view text, const std::string& fileName) {
    RegistryFile registry;
    std::size_t index = 0;
    try {
        if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
            throw LineFault{"the file is UTF-16 text (as regedit exports it); this machine reads it as UTF-8"};
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        const std::vector<std::string_view> lines = SplitLines(text);
        if (std::all_of(lines.begin(), lines.end(), [](std::string_view line) { return Trim(line).empty(); }))
            return registry;
        const std::string_view header = TrimRight(lines.front());
        if (header != kHeader && header != kOldHeader)
            throw LineFault{"the first line must be " + Quoted(kHeader)};

        std::optional<std::size_t> current;  // index of the section being read
        for (index = 1; index < lines.size(); ++index) {
            const std::string_view line = Trim(lines[index]);
            if (line.empty()) continue;
            if (line.front() == ';') {
                if (current) registry.FSections[*current].lines.emplace_back(Comment{std::string(line)});
                else registry.FPreamble.emplace_back(line);
                continue;
            }
            if (line.front() == '[') {
                std::vector<std::string> key = ParseSectionHeader(line);
                if (Section* existing = registry.FindSection(key)) {
                    current = static_cast<std::size_t>(existing - registry.FSections.data());
                } else {
                    registry.FSections.push_back({std::move(key), {}});
                    current = registry.FSections.size() - 1;
                }
                continue;
            }
            if (line.front() != '"' && line.front() != '@') throw LineFault{"unexpected text " + Quoted(line)};
            if (!current) throw LineFault{"a value outside of any [KEY] section"};

            RegistryFile::Value value = ParseValue(lines, index);
            Section& section = registry.FSections[*current];
            if (Value* existing = FindIn(section, value.name)) {
                existing->string = std::move(value.string);
                existing->raw = std::move(value.raw);
            } else {
                section.lines.emplace_back(std::move(value));
            }
        }
    } catch (const LineFault& fault) {
        throw EOSError("The registry file " + Quoted(fileName) + " is malformed at line " + std::to_string(index + 1) +
                           ": " + fault.what,
                       ERROR_BADDB);
    }
    return registry;
}

void RegistryFile::Edit(const fs::path& file, const std::function<bool(RegistryFile&)>& change) {
    const std::string what = "Cannot write the registry file " + Quoted(file.string());
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const FileHandle lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lock.IsOpen()) {
        if (errno == ENOENT) RaiseCode(what, ERROR_PATH_NOT_FOUND);
        RaiseErrno(what, errno);
    }
    while (::flock(lock.Get(), LOCK_EX) != 0)
        if (errno != EINTR) RaiseErrno(what, errno);
    RegistryFile registry = Load(file);
    if (change(registry)) registry.Save(file);
}

std::string RegistryFile::Text() const {
    std::string out = std::string(kHeader) + "\n\n";
    for (const std::string& comment : FPreamble) out += comment + "\n";
    if (!FPreamble.empty()) out += "\n";
    for (const Section& section : FSections) {
        out += "[" + KeyName(section.key) + "]\n";
        for (const Line& line : section.lines) {
            if (const auto* comment = std::get_if<Comment>(&line)) {
                out += comment->text + "\n";
                continue;
            }
            const Value& value = std::get<Value>(line);
            out += (value.name.empty() ? std::string("@") : Escaped(value.name)) + "=" +
                   (value.string ? Escaped(*value.string) : value.raw) + "\n";
        }
        out += "\n";
    }
    return out;
}

void RegistryFile::Save(const fs::path& file) const {
    const std::string what = "Cannot write the registry file " + Quoted(file.string());
    std::string temporary = file.string() + ".XXXXXX";
    FileHandle output(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!output.IsOpen()) RaiseErrno(what, errno);
    TemporaryFile guard(temporary);

    struct stat existing {};
    const mode_t mode = ::stat(file.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(output.Get(), mode) != 0) RaiseErrno(what, errno);
    WriteAllOrRaise(output, Text(), what);
    if (::fsync(output.Get()) != 0 || !output.CloseChecked()) RaiseErrno(what, errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) RaiseErrno(what, errno);
    guard.Keep();
}

bool RegistryFile::KeyExists(std::string_view key) const {
    const std::vector<std::string> path = SplitKey(key);
    if (path.empty()) return true;
    return std::any_of(FSections.begin(), FSections.end(), [&](const Section& section) { return IsUnder(section.key, path); });
}

std::vector<std::string> RegistryFile::SubKeyNames(std::string_view key) const {
    const std::vector<std::string> path = SplitKey(key);
    std::vector<std::string> names;
    for (const Section& section : FSections) {
        if (section.key.size() <= path.size() || !IsUnder(section.key, path)) continue;
        const std::string& name = section.key[path.size()];
        if (std::none_of(names.begin(), names.end(), [&](const std::string& known) { return SameNameIgnoringCase(known, name); }))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareNamesIgnoringCase(a, b) < 0; });
    return names;
}

const RegistryFile::Value* RegistryFile::FindValue(std::string_view key, std::string_view name) const {
    const Section* section = FindSection(SplitKey(key));
    if (section == nullptr) return nullptr;
    for (const Line& line : section->lines)
        if (const auto* value = std::get_if<Value>(&line); value != nullptr && SameNameIgnoringCase(value->name, name))
            return value;
    return nullptr;
}

void RegistryFile::CreateKey(std::string_view key) {
    const std::vector<std::string> path = SplitKey(key);
    CheckStorableKey(path);
    if (!KeyExists(key)) SectionFor(path);
}

void RegistryFile::SetString(std::string_view key, std::string_view name, std::string_view data) {
    const std::vector<std::string> path = SplitKey(key);
    CheckStorableKey(path);
    const std::string what = "the value " + Quoted(name) + " of " + KeyName(path);
    CheckStorable(name, what);
    CheckStorable(data, what);
    Section& section = SectionFor(path);
    if (Value* existing = FindIn(section, name)) {
        existing->string = std::string(data);
        existing->raw.clear();
        return;
    }
    section.lines.emplace_back(Value{std::string(name), std::string(data), {}});
}

bool RegistryFile::DeleteValue(std::string_view key, std::string_view name) {
    Section* section = FindSection(SplitKey(key));
    if (section == nullptr) return false;
    const auto found = std::find_if(section->lines.begin(), section->lines.end(), [&](const Line& line) {
        const auto* value = std::get_if<Value>(&line);
        return value != nullptr && SameNameIgnoringCase(value->name, name);
    });
    if (found == section->lines.end()) return false;
    section->lines.erase(found);
    return true;
}

bool RegistryFile::DeleteKey(std::string_view key) {
    const std::vector<std::string> path = SplitKey(key);
    if (path.empty()) throw EOSError("Cannot delete HKEY_LOCAL_MACHINE: a root key cannot be deleted", ERROR_ACCESS_DENIED);
    const auto removed = std::remove_if(FSections.begin(), FSections.end(),
                                        [&](const Section& section) { return IsUnder(section.key, path); });
    if (removed == FSections.end()) return false;
    FSections.erase(removed, FSections.end());
    return true;
}

RegistryFile::Section* RegistryFile::FindSection(const std::vector<std::string>& key) {
    const auto found = std::find_if(FSections.begin(), FSections.end(), [&](const Section& section) { return SameKey(section.key, key); });
    return found == FSections.end() ? nullptr : &*found;
}

const RegistryFile::Section* RegistryFile::FindSection(const std::vector<std::string>& key) const {
    return const_cast<RegistryFile*>(this)->FindSection(key);
}

RegistryFile::Section& RegistryFile::SectionFor(const std::vector<std::string>& key) {
    if (Section* existing = FindSection(key)) return *existing;
    // A new key takes the case of its existing ancestors, as Windows keeps a key's first spelling.
    std::vector<std::string> spelled = key;
    for (std::size_t i = 0; i < spelled.size(); ++i) {
        for (const Section& section : FSections) {
            if (SamePrefix(section.key, spelled, i + 1)) {
                spelled[i] = section.key[i];
                break;
            }
        }
    }
    FSections.push_back({std::move(spelled), {}});
    return FSections.back();
}

RegistryFile::Value* RegistryFile::FindIn(Section& section, std::string_view name) {
    for (Line& line : section.lines)
        if (auto* value = std::get_if<Value>(&line); value != nullptr && SameNameIgnoringCase(value->name, name)) return value;
    return nullptr;
}

}  // namespace win
