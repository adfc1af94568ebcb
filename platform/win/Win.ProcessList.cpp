#include "platform/win/Win.ProcessList.h"

#include "platform/win/Win.Paths.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace win {
namespace {

std::string ReadSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// The state and the parent id from /proc/<pid>/stat; the name field may hold blanks and
// parentheses, so the fields are counted after its last ')'.
struct StatFields {
    std::string state;
    std::uint32_t parent = 0;
};

StatFields ReadStat(const std::string& stat) {
    StatFields result;
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return result;
    std::istringstream fields(stat.substr(close + 1));
    long parent = 0;
    fields >> result.state >> parent;
    result.parent = parent > 0 ? static_cast<std::uint32_t>(parent) : 0;
    return result;
}

std::vector<std::string> SplitNul(const std::string& bytes) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find('\0', start);
        parts.push_back(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

fs::path Canonical(const fs::path& folder) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(folder, ec);
    return ec ? folder.lexically_normal() : canonical;
}

// Whether the process's environment names a machine prefix other than `own` (canonical): such a
// process runs on another machine. Unreadable environments (another user's) name none.
bool OnAnotherMachine(const fs::path& folder, const fs::path& own) {
    static const std::string kName = "RR_PREFIX=";
    for (const std::string& entry : SplitNul(ReadSmallFile(folder / "environ"))) {
        if (entry.compare(0, kName.size(), kName) != 0) continue;
        const std::string value = entry.substr(kName.size());
        return !value.empty() && Canonical(value) != own;
    }
    return false;
}

}  // namespace

std::vector<ProcessEntry> SnapshotProcesses() {
    std::vector<ProcessEntry> entries;
    const fs::path ownMachine = Canonical(PrefixFolder());
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const fs::path folder = it->path();
        const StatFields stat = ReadStat(ReadSmallFile(folder / "stat"));
        // Ended (meanwhile, or a zombie whose parent has not reaped it yet: Windows lists no ended
        // process, and a zombie's environment no longer tells its machine).
        if (stat.state.empty() || stat.state == "Z" || stat.state == "X") continue;
        if (OnAnotherMachine(folder, ownMachine)) continue;

        ProcessEntry entry;
        entry.processId = static_cast<std::uint32_t>(std::stoul(name));
        entry.parentProcessId = stat.parent;

        std::error_code linkError;
        std::string executable = fs::read_symlink(folder / "exe", linkError).string();
        if (const std::string deleted = " (deleted)";
            executable.size() > deleted.size() && executable.compare(executable.size() - deleted.size(), deleted.size(), deleted) == 0)
            executable.resize(executable.size() - deleted.size());
        entry.executable = linkError ? std::string() : executable;

        std::string comm = ReadSmallFile(folder / "comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        const std::vector<std::string> arguments = SplitNul(ReadSmallFile(folder / "cmdline"));
        entry.argv0Name = arguments.empty() ? std::string() : BaseName(arguments[0]);

        // The kernel names a process after the file given to exec (cut to 15 bytes): the program
        // itself, a link to it, or a script whose interpreter is the executable.
        const std::string executableName = BaseName(entry.executable);
        if (StartsWith(executableName, comm)) {
            entry.exeFile = executableName;
        } else {
            for (const std::string& argument : arguments) {
                if (StartsWith(BaseName(argument), comm)) {
                    entry.exeFile = BaseName(argument);
                    break;
                }
            }
            // A process that renamed itself keeps its executable's name.
            if (entry.exeFile.empty()) entry.exeFile = executableName.empty() ? comm : executableName;
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.processId < b.processId; });
    return entries;
}

bool TerminateProcessById(std::uint32_t processId, std::uint32_t /*exitCode*/) {
    if (processId == 0 || processId > static_cast<std::uint32_t>(INT_MAX)) return false;
    return ::kill(static_cast<pid_t>(processId), SIGKILL) == 0;
}

}  // namespace win
