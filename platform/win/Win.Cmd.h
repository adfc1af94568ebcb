#pragma once
// cmd.exe: a small command processor for batch files and "/C" command lines, built as the
// program cmd.exe (tools/cmd.cpp) and usable as a library.
//
// What it understands, with cmd.exe's behaviour:
// - "cmd.exe /C <command line>" (also /K; /Q starts with echo off; /D /S and other switches are
//   accepted and ignored). The exit code is the last ERRORLEVEL; the host keeps only its low
//   8 bits (9009 reads 49), which is why the batch protocol writes ERRORLEVEL to a file.
// - Batch files (.bat, .cmd), read as bytes (ANSI or UTF-8 pass through unchanged), lines ending
//   CR LF or LF. A batch started from a batch line ends the calling batch, as without CALL.
// - Percent expansion before a line is parsed: %NAME% from the processor's environment (names
//   compare case-insensitively), %ERRORLEVEL% and %CD% when no variable of that name is set,
//   %0-%9 and %* in batch files. In a batch file %% is one %, and an unknown variable or a lone %
//   expands to nothing; on a /C command line both stay as written.
// - Parsing: "..." quotes protect operators; ^ escapes the next character outside quotes.
//   Operators: | (pipe; each side's output feeds the next, the last side's exit code is the
//   line's ERRORLEVEL), &, &&, ||, and redirections attached to the command they follow:
//   > and 1> (create), >> (append), < (input), 2> 2>> (standard error), 2>&1 and 1>&2 (one
//   handle onto the other, evaluated left to right). "nul" is the null device. The blanks around
//   a redirection stay in the command's text, so "echo 0 > f" writes "0 \r\n".
// - Lines: leading @ (not echoed), ":label" lines and REM are skipped; with echo on, a batch
//   line is shown as "\r\n<current folder>>line\r\n" before it runs.
// - Internal commands: ECHO (text, ".", ON, OFF, and "ECHO is on." / "ECHO is off." alone),
//   SET (NAME=value, NAME= removes, SET and SET prefix list; success leaves ERRORLEVEL as it
//   was, as in .bat files). Everything else is a program: the first word (quoted or up to a
//   blank) is looked up as FindProgram does (Win.CommandLine.h; cmd.exe's own folder, then
//   C:\windows\system32, then the host PATH, also with ".exe"), the rest of the text is its
//   Windows command-line arguments, split by CommandLineToArgvW's rules. A program that is not
//   found prints to standard error
//     'NAME' is not recognized as an internal or external command,\r\n
//     operable program or batch file.\r\n
//   (NAME as written, without quotes) and sets ERRORLEVEL 9009.
// - Not supported: IF, FOR, GOTO, CALL, CD, EXIT, SETLOCAL, delayed expansion, parentheses
//   blocks, %VAR:x=y% substitutions; such words are taken as program names.
//
// Output of the processor itself (echo, messages) ends lines with "\r\n". The processor keeps
// its own environment (a copy of this process's at construction) and hands it to the programs
// it starts. Writes to a pipe without reader fail quietly. One thread at a time.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

// The processor's standard handles (host descriptors, not owned).
struct CommandProcessorHandles {
    int input = 0;
    int output = 1;
    int error = 2;
};

class CommandProcessor {
public:
    explicit CommandProcessor(CommandProcessorHandles handles = {});

    // cmd.exe's arguments after its own name (argv[1..]): the switches, then after /C the
    // command line, whose pieces are joined again with blanks (a piece that is empty or holds a
    // blank is quoted). Returns cmd.exe's exit code. Without /C or /K it prints a message and
    // returns 1.
    int Run(const std::vector<std::string>& arguments);

    // Runs one line as given after /C; returns the ERRORLEVEL afterwards.
    int ExecuteCommandLine(std::string_view line);

    // Runs a batch file named by its Windows path with its arguments (%1...); returns the
    // ERRORLEVEL afterwards. A file that cannot be read prints the system's reason and sets
    // ERRORLEVEL 1.
    int ExecuteBatchFile(const std::string& path, const std::vector<std::string>& arguments = {});

    int ErrorLevel() const { return FErrorLevel; }
    bool EchoOn() const { return FEchoOn; }
    std::string GetVariable(std::string_view name) const;  // "" when unset

private:
    struct Batch;
    struct Pipeline;
    struct Handles {
        int fd[3];  // standard input, output, error
    };

    void ExecuteLine(std::string_view rawLine, Batch* batch, const Handles& handles);
    std::string Expand(std::string_view line, const Batch* batch) const;
    std::optional<std::string> Lookup(std::string_view name) const;
    void ExecutePipeline(const Pipeline& pipeline, Batch* batch, const Handles& handles);
    void Echo(std::string_view rest, const Handles& handles);
    void Set(std::string_view rest, const Handles& handles);
    void SetVariable(const std::string& name, const std::string& value);
    std::vector<std::string> EnvironmentBlock() const;
    int RunBatch(const std::string& path, const std::vector<std::string>& arguments, const Handles& handles);

    Handles FHandles;
    std::vector<std::pair<std::string, std::string>> FVariables;
    int FErrorLevel = 0;
    bool FEchoOn = true;
};

}  // namespace win
