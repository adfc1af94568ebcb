#pragma once
// Windows command lines: splitting them into arguments, and finding the program they name.
//
// A Windows program receives one command-line string; the C runtime and CommandLineToArgvW
// split it. A host program receives argv, so the layer splits the line once, with the
// CommandLineToArgvW rules, and hands the pieces to the program as its argv:
// - arguments are separated by blanks (space, tab) outside double quotes;
// - 2n backslashes before a quote give n backslashes, and the quote opens or closes a quoted
//   part; 2n+1 backslashes before a quote give n backslashes and a literal quote; backslashes
//   not before a quote are literal;
// - inside a quoted part, two quotes give a literal quote and close the quoted part
//   ("a""b" reads a"b), as CommandLineToArgvW does (the newer C runtime stays quoted).
//
// Pure functions; safe from any thread (FindProgram reads the file system and the environment).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// CommandLineToArgvW: the first argument runs to the next quote when the line starts with one,
// else to the first blank (a line starting with a blank has an empty first argument); the others
// follow the rules above. An empty line gives no arguments.
std::vector<std::string> CommandLineToArgv(std::string_view commandLine);

// The arguments of a command line after its program: every piece by the rules above.
std::vector<std::string> SplitArguments(std::string_view arguments);

// The text that SplitArguments reads back as the single argument `argument` (quoted only when
// it is empty or holds a blank or a quote).
std::string QuoteArgument(std::string_view argument);

// The host file of a program as CreateProcess finds it. A name with a folder ("C:\x\gbak.exe",
// ".\tool") is mapped with ToHostPath (case-insensitive). A bare name is looked for in the
// running program's folder, then in C:\windows\system32, then in the folders of the host's
// PATH (there only executable files count). In each place the name is tried as written, then
// with ".exe" appended. Only regular files (or links to them) are found. nullopt when none is.
std::optional<std::filesystem::path> FindProgram(std::string_view program);

// A command line taken apart for starting it.
struct ParsedCommandLine {
    std::string program;                 // the program as the line names it, without quotes
    std::filesystem::path file;          // the host file that runs
    std::vector<std::string> arguments;  // what follows the program, split as above
};

// Takes a command line apart as CreateProcess does (leading blanks skipped). A quoted first
// token is the program. An unquoted one may hold blanks: "C:\Program Files\F\gbak.exe -b" tries
// "C:\Program", then "C:\Program Files\F\gbak.exe", ... (each through FindProgram), and the
// shortest that names a file is the program; the rest of the line holds the arguments.
// Raises EOSError "Cannot start "<first token>". <reason>" with ERROR_FILE_NOT_FOUND, or
// ERROR_PATH_NOT_FOUND when the program's folder does not exist.
ParsedCommandLine ParseCommandLine(std::string_view commandLine);

}  // namespace win
