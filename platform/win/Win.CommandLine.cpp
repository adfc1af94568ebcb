/*
 * Splits Windows command lines into arguments by the backslash-and-quote rules, builds the quoted
 * text that those rules read back as one argument, and maps a program name to a host file.
 * ParseCommandLine drives the rest: it isolates the program, trying ever longer unquoted prefixes
 * through FindProgram, then hands the remainder to SplitArguments. FindProgram looks in the
 * running module's folder, then system32, then the host PATH. A program that cannot be found
 * raises an EOSError carrying a Windows error code.
 */
#include "platform/win/Win.CommandLine.h"

#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.Paths.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t SkipBlanks(std::string_view s, std::size_t i) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    return i;
}

// A slash or backslash anywhere, or a drive colon in second place ("C:x"), makes the name a path,
// so it is mapped directly instead of searched for.
bool HasFolder(std::string_view program) {
    return program.find_first_of("\\/") != std::string_view::npos || (program.size() >= 2 && program[1] == ':');
}

// stat follows links, so a link to a regular file counts; folders and missing paths give false.
bool IsRegularFile(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file `name` (then `name`.exe) in a folder given by its Windows path; names resolve
// case-insensitively as on Windows.
std::optional<fs::path> FindInWindowsFolder(const std::string& folder, std::string_view name) {
    for (const std::string& candidate : {std::string(name), std::string(name) + ".exe"}) {
        const fs::path host = ToHostPath(folder + "\\" + candidate);
        if (IsRegularFile(host)) return host;
    }
    return std::nullopt;
}

// Unlike the two Windows folders, a candidate found here must also be executable by this process.
std::optional<fs::path> FindInHostPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view folders = path;
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // With no colon left, the last folder is taken and the view emptied, which ends the loop
        // after this round.
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty()) continue;  // the current folder is not searched, as on Windows
        for (const std::string& candidate : {std::string(name), std::string(name) + ".exe"}) {
            const fs::path host = fs::path(folder) / candidate;
            if (IsRegularFile(host) && ::access(host.c_str(), X_OK) == 0) return host;
        }
    }
    return std::nullopt;
}

}  // namespace

// Backslashes are only counted until the next character decides them. Example: a\\\"b reads as a,
// three backslashes, then a quote; one backslash is kept, the odd count makes the quote literal,
// and the argument is a\"b.
std::vector<std::string> SplitArguments(std::string_view s) {
    std::vector<std::string> arguments;
    std::size_t i = SkipBlanks(s, 0);
    while (i < s.size()) {
        std::string current;
        std::size_t backslashes = 0;
        bool quoted = false;
        // A blank ends the argument only outside quotes, so "x y" stays one argument.
        while (i < s.size() && (quoted || !IsBlank(s[i]))) {
            const char c = s[i++];
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            if (c == '"') {
                current.append(backslashes / 2, '\\');
                const bool escaped = backslashes % 2 == 1;
                backslashes = 0;
                if (escaped) {
                    current += '"';
                } else if (quoted && i < s.size() && s[i] == '"') {
                    current += '"';  // "" inside quotes: a literal quote, and the quoted part ends
                    ++i;
                    quoted = false;
                } else {
                    quoted = !quoted;
                }
                continue;
            }
            current.append(backslashes, '\\');
            backslashes = 0;
            current += c;
        }
        current.append(backslashes, '\\');
        arguments.push_back(std::move(current));
        i = SkipBlanks(s, i);
    }
    return arguments;
}

// The first argument gets no backslash handling, unlike the rest.
std::vector<std::string> CommandLineToArgv(std::string_view commandLine) {
    if (commandLine.empty()) return {};
    std::size_t end;
    std::string first;
    if (commandLine[0] == '"') {
        end = commandLine.find('"', 1);
        // Without a closing quote, substr(1, npos) takes the whole rest of the line as the first
        // argument.
        first = std::string(commandLine.substr(1, end == std::string_view::npos ? end : end - 1));
        end = end == std::string_view::npos ? commandLine.size() : end + 1;
    } else {
        end = 0;
        while (end < commandLine.size() && static_cast<unsigned char>(commandLine[end]) > ' ') ++end;
        first = std::string(commandLine.substr(0, end));
    }
    std::vector<std::string> arguments{std::move(first)};
    for (std::string& argument : SplitArguments(commandLine.substr(end))) arguments.push_back(std::move(argument));
    return arguments;
}

std::string QuoteArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) return std::string(argument);
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself escaped.
        if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
        else quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');  // so that the closing quote stays a quote
    quoted += '"';
    return quoted;
}

// Both forms of a name with a folder are tried at that path only; a bare name goes through the
// three places in order, and the first hit wins.
std::optional<fs::path> FindProgram(std::string_view program) {
    if (program.empty()) return std::nullopt;
    if (HasFolder(program)) {
        for (const std::string& candidate : {std::string(program), std::string(program) + ".exe"}) {
            const fs::path host = ToHostPath(candidate);
            if (IsRegularFile(host)) return host;
        }
        return std::nullopt;
    }
    if (auto found = FindInWindowsFolder(GetModuleFolder(), program)) return found;
    if (auto found = FindInWindowsFolder("C:\\windows\\system32", program)) return found;
    return FindInHostPath(program);
}

ParsedCommandLine ParseCommandLine(std::string_view commandLine) {
    const std::string_view line = commandLine.substr(SkipBlanks(commandLine, 0));
    ParsedCommandLine parsed;
    std::optional<fs::path> found;
    std::size_t rest = line.size();
    // Without a closing quote, the program runs to the end of the line and no arguments remain.
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        parsed.program = std::string(line.substr(1, close == std::string_view::npos ? close : close - 1));
        rest = close == std::string_view::npos ? line.size() : close + 1;
        found = FindProgram(parsed.program);
    } else {
        // CreateProcess's rule for an unquoted path with blanks: successively longer prefixes.
        std::size_t end = 0;
        // Each round extends end over one more word, blanks inside included. Example: "C:\Program
        // Files\F\gbak.exe -b" first tries C:\Program and fails, then C:\Program Files\F\gbak.exe,
        // which is found; rest points at the blank before -b.
        while (end < line.size()) {
            while (end < line.size() && !IsBlank(line[end])) ++end;
            if ((found = FindProgram(line.substr(0, end)))) {
                parsed.program = std::string(line.substr(0, end));
                rest = end;
                break;
            }
            end = SkipBlanks(line, end);
        }
        // When no prefix names a file, the first word alone is reported in the error.
        if (!found) {
            std::size_t first = 0;
            while (first < line.size() && !IsBlank(line[first])) ++first;
            parsed.program = std::string(line.substr(0, first));
        }
    }
    if (!found) {
        unsigned code = ERROR_FILE_NOT_FOUND;
        // The code is ERROR_PATH_NOT_FOUND only for a named folder that is not an existing
        // directory; a bare name is always ERROR_FILE_NOT_FOUND.
        if (HasFolder(parsed.program)) {
            struct stat st {};
            const fs::path folder = ToHostPath(parsed.program).parent_path();
            if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) code = ERROR_PATH_NOT_FOUND;
        }
        RaiseCode("Cannot start \"" + parsed.program + "\"", code);
    }
    // RaiseCode does not return, so found holds a value here.
    parsed.file = std::move(*found);
    parsed.arguments = SplitArguments(line.substr(rest));
    return parsed;
}

}  // namespace win
