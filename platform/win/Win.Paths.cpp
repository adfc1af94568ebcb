/*
 * Maps Windows paths onto host paths and back. Drive letters are folders drive_<letter> in a
 * prefix folder, except Z:, which is the host root. Names are compared, ordered and hashed
 * ignoring case over UTF-8 code points, folding only ASCII and Latin-1 letters. ToHostPath uses
 * that comparison to find each existing component whatever its case. A path that names nothing
 * here raises EOSError quoting it.
 */
#include "platform/win/Win.Paths.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace win {
namespace {

char32_t FoldCase(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    // Latin-1 lower-case letters map 0x20 below, except the division sign and y-diaeresis.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    return c;
}

// Decodes one UTF-8 sequence at `pos`; invalid bytes decode as themselves.
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    int length = 1;
    char32_t cp = lead;
    if ((lead & 0xE0) == 0xC0) { length = 2; cp = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; cp = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; cp = lead & 0x07; }
    // A single byte, or a sequence cut short by the end of the string, yields its lead byte and
    // advances one, so the next byte starts a new code point.
    if (length == 1 || pos + static_cast<std::size_t>(length) > s.size()) {
        ++pos;
        return lead;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + static_cast<std::size_t>(i));
        // A missing continuation byte likewise gives back only the lead byte.
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return lead;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    pos += static_cast<std::size_t>(length);
    return cp;
}

[[noreturn]] void RaiseBadPath(std::string_view windowsPath, unsigned code) {
    throw EOSError("\"" + std::string(windowsPath) + "\": " + SystemErrorMessage(code), code);
}

std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string current;
    for (const char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty()) parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

// The entry of `folder` whose name equals `name` ignoring case, if there is one. Exact case wins.
std::optional<std::string> FindIgnoringCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // The exact name is tried first; symlink_status does not follow a link, so a link whose target
    // is missing still matches.
    if (fs::exists(fs::symlink_status(folder / name, ec))) return name;
    std::optional<std::string> best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        // Of several entries equal ignoring case, the byte-wise smallest wins, so the choice does
        // not depend on directory order.
        if (SameNameIgnoringCase(candidate, name) && (!best || candidate < *best)) best = std::move(candidate);
    }
    return best;
}

bool IsDriveLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) { return CompareNamesIgnoringCase(a, b) == 0; }

int CompareNamesIgnoringCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t left = FoldCase(NextCodePoint(a, i));
        const char32_t right = FoldCase(NextCodePoint(b, j));
        if (left != right) return left < right ? -1 : 1;
    }
    // A string that is a case-insensitive prefix of the other sorts first: "abc" against "ABCD"
    // gives -1.
    if (i == a.size()) return j == b.size() ? 0 : -1;
    return 1;
}

std::size_t HashNameIgnoringCase(std::string_view name) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;  // FNV-1a over the folded code points
    for (std::size_t i = 0; i < name.size();) {
        // Hashing the folded code points gives equal hashes to names that SameNameIgnoringCase
        // calls equal, as NameIndex needs.
        hash ^= FoldCase(NextCodePoint(name, i));
        hash *= 0x100000001B3ULL;
    }
    return static_cast<std::size_t>(hash);
}

fs::path PrefixFolder() {
    if (const char* prefix = std::getenv("RR_PREFIX"); prefix != nullptr && *prefix != '\0')
        return fs::absolute(prefix).lexically_normal();
    const char* home = std::getenv("HOME");
    // Without a non-empty RR_PREFIX, the fixed folder under HOME is used, or under /tmp when HOME
    // is unset or empty.
    return fs::path(home != nullptr && *home != '\0' ? home : "/tmp") / ".rirorizarazuvaza";
}

fs::path DriveFolder(char letter) {
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    // The letter is lowered first: "D" gives <prefix>/drive_d, and "Z" or "z" gives the host root.
    if (drive == 'z') return "/";
    return PrefixFolder() / (std::string("drive_") + drive);
}

fs::path ToHostPath(std::string_view windowsPath) {
    // Two leading separators mean a UNC name, which has no host folder.
    if (windowsPath.size() >= 2 && (windowsPath[0] == '\\' || windowsPath[0] == '/') &&
        (windowsPath[1] == '\\' || windowsPath[1] == '/'))
        RaiseBadPath(windowsPath, ERROR_BAD_NETPATH);

    fs::path root;
    std::vector<std::string> components;
    std::string_view rest = windowsPath;
    if (windowsPath.size() >= 2 && windowsPath[1] == ':') {
        if (!IsDriveLetter(windowsPath[0])) RaiseBadPath(windowsPath, ERROR_INVALID_NAME);
        root = DriveFolder(windowsPath[0]);
        rest = windowsPath.substr(2);
        // "C:x" is relative to the drive's current folder, which is always its root here.
    } else if (!windowsPath.empty() && (windowsPath[0] == '\\' || windowsPath[0] == '/')) {
        // A rooted path without a drive takes the current folder's drive; current[0] is a letter
        // because ToWindowsPath always starts with one.
        const std::string current = ToWindowsPath(fs::current_path());
        root = DriveFolder(current[0]);
    } else {
        // Relative to the current folder, whose components are taken in so that ".." climbs above it.
        const std::string current = ToWindowsPath(fs::current_path());
        root = DriveFolder(current[0]);
        components = SplitComponents(std::string_view(current).substr(2));
    }

    for (std::string& part : SplitComponents(rest)) {
        if (part == ".") continue;
        if (part == "..") {
            // ".." at the root stays at the root, as on Windows.
            if (!components.empty()) components.pop_back();
            continue;
        }
        components.push_back(std::move(part));
    }

    fs::path host = root;
    bool resolving = true;
    for (const std::string& part : components) {
        if (resolving) {
            if (const auto found = FindIgnoringCase(host, part)) {
                host /= *found;
                continue;
            }
            // Once a component is missing, nothing below it can exist, so the remaining components
            // are appended as written.
            resolving = false;
        }
        host /= part;
    }
    return host;
}

std::string ToWindowsPath(const fs::path& hostPath) {
    const fs::path absolute = fs::absolute(hostPath).lexically_normal();
    const fs::path prefix = PrefixFolder();

    std::string drive = "Z:";
    fs::path relative = absolute.relative_path();
    if (absolute.parent_path() != absolute) {
        const fs::path underPrefix = absolute.lexically_relative(prefix);
        const std::string first = underPrefix.empty() ? "" : underPrefix.begin()->string();
        if (!underPrefix.empty() && first != ".." && first.size() == 7 && first.rfind("drive_", 0) == 0 &&
            IsDriveLetter(first[6])) {
            drive = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(first[6])))) + ":";
            // With prefix /home/u/P, the path /home/u/P/drive_c/Temp/a.txt gives first "drive_c",
            // drive "C:" and relative Temp/a.txt, so the result is C:\Temp\a.txt; the folder
            // drive_c itself gives ".", which is cleared, so the result is C:\.
            relative = underPrefix.lexically_relative(first);
            if (relative == ".") relative.clear();
        }
    }

    std::string result = drive + "\\";
    for (const auto& part : relative) {
        const std::string name = part.string();
        if (name.empty()) continue;  // trailing separator
        if (result.back() != '\\') result += '\\';
        result += name;
    }
    return result;
}

}  // namespace win
