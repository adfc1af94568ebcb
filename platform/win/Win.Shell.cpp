/*
 * Maps ShellExecute and WinExec onto Process::Start with children not tied to the caller, turning
 * raised errors into each function's own result codes. ShellExecute first filters the verb and
 * looks the file up with FindProgram. When nothing is found, it uses stat on the host path to tell
 * a bare name, a folder, a missing file and a missing folder apart before anything is started.
 */
#include "platform/win/Win.Shell.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.CommandLine.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Process.h"

#include <cctype>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

// The code WinExec returns for ERROR_BAD_EXE_FORMAT.
constexpr unsigned ERROR_BAD_FORMAT = 11;

// `expected` must be lower case; lengths must match as well, so "OPEN" matches "open" while
// "opens" and "ope" do not.
bool SameVerb(const std::string& verb, const char* expected) {
    std::size_t i = 0;
    for (; expected[i] != '\0'; ++i) {
        if (i >= verb.size() || std::tolower(static_cast<unsigned char>(verb[i])) != expected[i]) return false;
    }
    return i == verb.size();
}

bool IsDirectory(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Codes with no closer ShellExecute result become SE_ERR_ACCESSDENIED.
std::intptr_t ShellResultOf(unsigned code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return SE_ERR_PNF;
    case ERROR_NOT_ENOUGH_MEMORY: return SE_ERR_OOM;
    case ERROR_BAD_EXE_FORMAT: return SE_ERR_BAD_FORMAT;
    default: return SE_ERR_ACCESSDENIED;
    }
}

}  // namespace

std::intptr_t ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters,
                           const std::string& folder, int showCommand) {
    if (!verb.empty() && !SameVerb(verb, "open") && !SameVerb(verb, "runas")) return SE_ERR_NOASSOC;
    try {
        // A slash, a backslash or a drive letter ("C:prog") means `file` is a path rather than a
        // name to search for.
        const bool hasFolder = file.find_first_of("\\/") != std::string::npos || (file.size() >= 2 && file[1] == ':');
        const auto program = FindProgram(file);
        if (!program) {
            if (!hasFolder || file.empty()) return SE_ERR_FNF;
            const auto host = ToHostPath(file);
            if (IsDirectory(host)) return SE_ERR_NOASSOC;
            // For a missing C:\Tools\x.exe, an existing C:\Tools gives SE_ERR_FNF and a missing
            // one gives SE_ERR_PNF.
            return IsDirectory(host.parent_path()) ? SE_ERR_FNF : SE_ERR_PNF;
        }
        if (!MakeProgramRunnable(*program)) return SE_ERR_NOASSOC;

        StartOptions options;
        options.currentDirectory = folder;
        options.showWindow = showCommand;
        options.tiedToCaller = false;
        // `file` stays as the child's first argument while the resolved program is what runs.
        Process::Start(ParsedCommandLine{file, *program, SplitArguments(parameters)}, options);
        return SHELL_EXECUTE_SUCCESS;
    } catch (const EOSError& error) {
        return ShellResultOf(error.ErrorCode());
    } catch (const std::bad_alloc&) {
        return SE_ERR_OOM;
    } catch (const std::exception&) {
        return SE_ERR_ACCESSDENIED;
    }
}

unsigned WinExec(const std::string& commandLine, int showCommand) {
    try {
        StartOptions options;
        options.showWindow = showCommand;
        options.tiedToCaller = false;
        Process::Start(commandLine, options);
        return static_cast<unsigned>(SHELL_EXECUTE_SUCCESS);
    } catch (const EOSError& error) {
        // Three codes pass through unchanged, a bad executable becomes ERROR_BAD_FORMAT, and
        // everything else is reported as 0.
        switch (error.ErrorCode()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_ACCESS_DENIED: return error.ErrorCode();
        case ERROR_BAD_EXE_FORMAT: return ERROR_BAD_FORMAT;
        default: return 0;
        }
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace win
