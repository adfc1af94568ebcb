#pragma once
// Starting programs without waiting for them: ShellExecute and WinExec.
//
// Both start the program through Process (Win.Process.h), so lookup, arguments and error codes
// are the same, and neither waits: the child is reaped in the background when it ends. The child
// shares this process's standard output, error and environment; its input is empty. It is not
// tied to this process: like a program the Windows shell starts, it lives on when the caller
// ends. There is no window system here: show states are accepted and ignored.

#include <cstdint>
#include <string>

namespace win {

// ShellExecute's result codes at or below 32 (failures).
inline constexpr std::intptr_t SE_ERR_FNF = 2;            // file not found
inline constexpr std::intptr_t SE_ERR_PNF = 3;            // path (or working folder) not found
inline constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;   // also any other failure to start
inline constexpr std::intptr_t SE_ERR_OOM = 8;
inline constexpr std::intptr_t SE_ERR_BAD_FORMAT = 11;    // ERROR_BAD_FORMAT: not a program
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;       // no program for the file or the verb
// What ShellExecute and WinExec return on success (any value above 32 means success).
inline constexpr std::intptr_t SHELL_EXECUTE_SUCCESS = 42;

// ShellExecute(owner, verb, file, parameters, folder, show) without an owner window.
// `verb` is "open", "runas" or "" (the default, open), compared case-insensitively; any other
// verb gives SE_ERR_NOASSOC. "runas" asks for no consent: on this machine it runs the program
// with the user's own rights. `file` is a program (looked up as Win.CommandLine.h describes,
// blanks and all: it is never split), `parameters` its Windows command-line arguments, `folder`
// the child's working folder (Windows path, "" = this process's). A file that exists but is not
// executable (a document, a folder) gives SE_ERR_NOASSOC: no program is associated with it.
// Never raises; returns SHELL_EXECUTE_SUCCESS or an SE_ERR_ code.
std::intptr_t ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters,
                           const std::string& folder, int showCommand);

// WinExec: starts a command line (Process::Start rules). Returns SHELL_EXECUTE_SUCCESS (above
// 31) on success, else ERROR_FILE_NOT_FOUND (2), ERROR_PATH_NOT_FOUND (3), ERROR_ACCESS_DENIED
// (5), ERROR_BAD_FORMAT (11) or 0 (out of resources). Never raises.
unsigned WinExec(const std::string& commandLine, int showCommand);

}  // namespace win
