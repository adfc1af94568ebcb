/*
 * Runs a subset of cmd.exe on the host: command lines given with /C, and batch files found as
 * programs. Each line is first stripped of carriage returns and expanded (%VAR%, and %0 to %9 and
 * %* in batches). After that, leading blanks and @ are dropped, labels and rem are skipped, and
 * Parse splits the text into links: a connector plus a pipeline of commands with their
 * redirections. ExecutePipeline wires the commands together with pipes, starts external programs
 * at once and runs echo, set and batch files afterwards in this process. It then waits and stores
 * the last command's result in FErrorLevel, which the next link's connector tests. The variables
 * copied from the host environment at construction, FErrorLevel and FEchoOn are shared by every
 * line and every nested batch.
 */
#include "platform/win/Win.Cmd.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.CommandLine.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Process.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>  // environ


namespace fs = std::filesystem;

namespace win {
namespace cmd_internal {

// Always is used for the first link and after a single "&". IfSuccess comes from "&&" and
// IfFailure from "||"; ExecuteLine tests them against FErrorLevel as it stands when the link is
// reached.
enum class Connector { Always, IfSuccess, IfFailure };

struct Redirection {
    enum class Kind { Create, Append, Read, Duplicate };
    // Handle 0, 1 or 2, since Parse rejects higher digits. The defaults describe a plain ">" with
    // no digit in front.
    int handle = 1;
    Kind kind = Kind::Create;
    std::string target;  // Windows path, quotes removed
    int source = -1;     // Duplicate: the handle that is copied
};

struct Command {
    std::string text;  // the command without its redirections
    // Applied in written order by Redirect.
    std::vector<Redirection> redirections;
};

}  // namespace cmd_internal

using cmd_internal::Command;
using cmd_internal::Connector;
using cmd_internal::Redirection;

struct CommandProcessor::Batch {
    std::string path;                    // %0, as invoked
    std::vector<std::string> arguments;  // %1...
    // Set by ExecutePipeline when a batch file runs from this batch. RunBatch and ExecuteLine stop
    // at the next check.
    bool ended = false;                  // another batch took over
};

struct CommandProcessor::Pipeline {
    std::vector<Command> commands;
};

namespace {

// The level left when no program matches the first word, or when starting one fails with file or
// path not found.
constexpr int NOT_RECOGNIZED = 9009;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // Compares byte by byte with std::tolower; texts of different lengths never match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// True when `text` starts with the command word `name` followed by the end or a delimiter.
bool StartsWithWord(std::string_view text, std::string_view name, const char* delimiters) {
    if (text.size() < name.size() || !EqualsIgnoringCase(text.substr(0, name.size()), name)) return false;
    // The character after the name must be a delimiter: with ECHO_DELIMITERS "echo." matches
    // "echo", but "echoes" does not.
    return text.size() == name.size() || std::strchr(delimiters, text[name.size()]) != nullptr;
}

// echo may be followed directly by any of these characters, as in "echo." or "echo:". set and rem
// need a blank.
constexpr const char* ECHO_DELIMITERS = " \t.,;:=(/+[]\\";
constexpr const char* WORD_DELIMITERS = " \t";

// Writes the processor's own text; a reader that went away or a full disk is not its concern.
void Print(int fd, std::string_view text) {
    // fd belongs to the caller. The wrapper is only borrowed for Write, and Release is reached
    // after both a successful and a failed write.
    FileHandle borrowed(fd);
    try {
        borrowed.Write(text);
    } catch (const EOSError&) {
    }
    borrowed.Release();
}

void PrintError(int fd, unsigned code) { Print(fd, SystemErrorMessage(code) + ".\r\n"); }

struct Link {
    Connector connector = Connector::Always;
    std::vector<Command> commands;
};

// A command of blanks only, with no redirection. Parse treats one as a syntax error unless it
// follows a trailing single "&".
bool IsEmpty(const Command& command) { return TrimBlanks(command.text).empty() && command.redirections.empty(); }

// Splits an expanded line into pipelines and commands; nullopt for a syntax error.
std::optional<std::vector<Link>> Parse(std::string_view s) {
    // The line starts with one link whose connector is Always, so the first pipeline always runs.
    std::vector<Link> links(1);
    Command command;
    bool quoted = false;
    bool ok = true;
    // Moves the current command into the pipeline of the last link. Once a command is empty, ok
    // stays false, so input such as "| a" or "a && && b" fails.
    const auto endCommand = [&] {
        ok = ok && !IsEmpty(command);
        links.back().commands.push_back(std::move(command));
        command = Command();
    };
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = s[i];
        // Inside quotes every character, including | & < > and ^, is plain text; the quotes
        // themselves stay in the text.
        if (quoted || c == '"') {
            if (c == '"') quoted = !quoted;
            command.text += c;
            ++i;
            continue;
        }
        if (c == '^') {
            // A caret puts the next character into the text literally. A caret at the very end is
            // dropped, and i passes n, which ends the loop.
            if (i + 1 < n) command.text += s[i + 1];
            i += 2;
            continue;
        }
        // A single "|" ends the command but stays in the same link, so the next command joins the
        // pipeline.
        if (c == '|' && !(i + 1 < n && s[i + 1] == '|')) {
            endCommand();
            ++i;
            continue;
        }
        if (c == '|' || c == '&') {
            const bool doubled = i + 1 < n && s[i + 1] == c;
            // For example, "a && b || c" gives three links: Always [a], IfSuccess [b] and
            // IfFailure [c].
            const Connector next = c == '|' ? Connector::IfFailure : doubled ? Connector::IfSuccess : Connector::Always;
            i += doubled ? 2 : 1;
            endCommand();
            links.push_back(Link{next, {}});
            continue;
        }
        std::size_t op = i;
        int handle = -1;
        // A digit names a handle only directly before < or > and at the start of a word. "echo
        // 2>e" redirects handle 2, but "echo a2>f" keeps the 2 as text and redirects handle 1.
        if (c >= '0' && c <= '9' && op + 1 < n && (s[op + 1] == '>' || s[op + 1] == '<') &&
            (command.text.empty() || IsBlank(command.text.back()))) {
            handle = c - '0';
            ++op;
        }
        if (s[op] != '>' && s[op] != '<') {
            command.text += c;
            ++i;
            continue;
        }
        Redirection redirection;
        // A plain "<" means handle 0; ">" and ">>" mean handle 1.
        if (s[op] == '<') {
            redirection.kind = Redirection::Kind::Read;
            redirection.handle = handle < 0 ? 0 : handle;
            ++op;
        } else {
            redirection.handle = handle < 0 ? 1 : handle;
            ++op;
            if (op < n && s[op] == '>') {
                redirection.kind = Redirection::Kind::Append;
                ++op;
            }
        }
        // An "&" and a digit right after the operator make a copy, as in "2>&1" with handle 2 and
        // source 1. This overrides Append and Read.
        if (op + 1 < n && s[op] == '&' && s[op + 1] >= '0' && s[op + 1] <= '9') {
            redirection.kind = Redirection::Kind::Duplicate;
            redirection.source = s[op + 1] - '0';
            op += 2;
        } else {
            while (op < n && IsBlank(s[op])) ++op;
            bool targetQuoted = false;
            // Blanks before the target are skipped. The target ends at a blank or at one of <>|&
            // outside quotes, and quotes are removed: > "a b.txt" gives a b.txt.
            while (op < n && (targetQuoted || (!IsBlank(s[op]) && std::strchr("<>|&", s[op]) == nullptr))) {
                if (s[op] == '"') targetQuoted = !targetQuoted;
                else redirection.target += s[op];
                ++op;
            }
            // An operator with no target, as in "echo x >", is a syntax error.
            if (redirection.target.empty()) return std::nullopt;
        }
        if (redirection.handle > 2 || redirection.source > 2) return std::nullopt;  // handles 3-9: not here
        command.redirections.push_back(std::move(redirection));
        // Parsing resumes after the target. Text on either side of a redirection belongs to the
        // command, so "echo a >f b" prints "a  b" to f.
        i = op;
    }
    // Only a single "&" may end the line. A trailing "&&" or "||" reaches endCommand with an empty
    // command and becomes a syntax error.
    if (IsEmpty(command) && links.size() > 1 && links.back().commands.empty() &&
        links.back().connector == Connector::Always) {
        links.pop_back();  // a trailing "&" ends the line
    } else {
        endCommand();
    }
    if (!ok) return std::nullopt;
    return links;
}

// Opens the files of a command's redirections onto `fd`; false (after the message) on failure.
bool Redirect(const std::vector<Redirection>& redirections, int (&fd)[3], std::vector<FileHandle>& files, int errorFd) {
    for (const Redirection& redirection : redirections) {
        if (redirection.kind == Redirection::Kind::Duplicate) {
            // The copy takes the source's descriptor as it stands now, so order matters. ">f 2>&1"
            // sends both handles to f, while "2>&1 >f" sends errors to the earlier output.
            fd[redirection.handle] = fd[redirection.source];
            continue;
        }
        // O_CLOEXEC closes the descriptor on exec.
        int flags = O_CLOEXEC;
        switch (redirection.kind) {
        case Redirection::Kind::Read: flags |= O_RDONLY; break;
        case Redirection::Kind::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
        default: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        }
        try {
            // "nul" in any case maps to /dev/null. Any other target goes through ToHostPath, whose
            // EOSError is caught below.
            const fs::path host =
                EqualsIgnoringCase(redirection.target, "nul") ? fs::path("/dev/null") : ToHostPath(redirection.target);
            const int opened = ::open(host.c_str(), flags, 0666);
            if (opened < 0) {
                // A missing folder reads as a missing path, as Windows reports it for a new file.
                const bool creating = redirection.kind != Redirection::Kind::Read;
                PrintError(errorFd, errno == ENOENT && creating ? ERROR_PATH_NOT_FOUND : TranslateErrno(errno).code);
                return false;
            }
            // files owns the opened descriptors, and fd only refers to them. The caller must keep
            // files alive until the command has finished.
            files.emplace_back(opened);
            fd[redirection.handle] = opened;
        } catch (const EOSError& error) {
            PrintError(errorFd, error.ErrorCode());
            return false;
        }
    }
    return true;
}

// The first word of a command (quoted, or up to a blank; quotes removed) and where the rest
// begins.
std::pair<std::string, std::size_t> FirstWord(std::string_view text) {
    // For example, "C:\My Tools\a.exe" -x gives the word C:\My Tools\a.exe, and the index of the
    // blank before -x.
    std::string word;
    bool quoted = false;
    std::size_t i = 0;
    for (; i < text.size() && (quoted || !IsBlank(text[i])); ++i) {
        if (text[i] == '"') quoted = !quoted;
        else word += text[i];
    }
    return {word, i};
}

// Batch arguments as cmd.exe splits them: at blanks outside quotes, quotes kept.
std::vector<std::string> BatchArguments(std::string_view text) {
    // For example, "a b" c gives two arguments: "a b" with its quotes, and c.
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size()) return arguments;
        std::string argument;
        bool quoted = false;
        for (; i < text.size() && (quoted || !IsBlank(text[i])); ++i) {
            if (text[i] == '"') quoted = !quoted;
            argument += text[i];
        }
        arguments.push_back(std::move(argument));
    }
}

bool IsBatchFile(const fs::path& file) {
    const std::string extension = file.extension().string();
    return EqualsIgnoringCase(extension, ".bat") || EqualsIgnoringCase(extension, ".cmd");
}

std::string QuotedIfNeeded(const std::string& piece) {
    // An empty piece becomes "" so it survives as an argument. A piece with a blank or a tab is
    // quoted, and any other piece is kept as it is.
    if (!piece.empty() && piece.find_first_of(" \t") == std::string::npos) return piece;
    return "\"" + piece + "\"";
}

}  // namespace

// Copies the host environment. The '=' is searched from index 1, so a leading '=' stays part of
// the name. Entries without '=' are skipped, and SetVariable drops those with empty values.
CommandProcessor::CommandProcessor(CommandProcessorHandles handles) : FHandles{{handles.input, handles.output, handles.error}} {
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        const std::size_t equals = text.find('=', 1);
        if (equals == std::string_view::npos) continue;
        SetVariable(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
}

// Options are read in order until the first argument that does not start with '/'. /Q turns echo
// off, and any other letter except C and K is skipped. /C or /K joins the rest into one line and
// runs it, then returns. For example, {"/c", "echo", "a b"} runs echo "a b", and "/cecho" counts
// as the word echo.
int CommandProcessor::Run(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '/') break;
        const char option = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
        if (option == 'q') FEchoOn = false;
        if (option != 'c' && option != 'k') continue;
        std::vector<std::string> pieces;
        if (argument.size() > 2) pieces.push_back(argument.substr(2));
        pieces.insert(pieces.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
        std::string line;
        for (const std::string& piece : pieces) {
            if (!line.empty()) line += ' ';
            line += QuotedIfNeeded(piece);
        }
        return ExecuteCommandLine(line);
    }
    Print(FHandles.fd[2], "This cmd.exe only runs \"cmd.exe /C <command line>\".\r\n");
    return 1;
}

int CommandProcessor::ExecuteCommandLine(std::string_view line) {
    // nullptr selects command-line expansion rules. The result is FErrorLevel after the last link
    // that ran.
    ExecuteLine(line, nullptr, FHandles);
    return FErrorLevel;
}

int CommandProcessor::ExecuteBatchFile(const std::string& path, const std::vector<std::string>& arguments) {
    return RunBatch(path, arguments, FHandles);
}

// A file that cannot be read prints its error and gives level 1. Lines are split at '\n', and
// ExecuteLine strips the '\r'. A last line without '\n' still runs, and reading stops once
// batch.ended is set.
int CommandProcessor::RunBatch(const std::string& path, const std::vector<std::string>& arguments, const Handles& handles) {
    std::string content;
    try {
        content = ReadAllBytes(path);
    } catch (const EOSError& error) {
        PrintError(handles.fd[2], error.ErrorCode());
        FErrorLevel = 1;
        return FErrorLevel;
    }
    Batch batch{path, arguments};
    std::size_t start = 0;
    while (start < content.size() && !batch.ended) {
        const std::size_t end = content.find('\n', start);
        const std::size_t stop = end == std::string::npos ? content.size() : end;
        ExecuteLine(std::string_view(content).substr(start, stop - start), &batch, handles);
        start = stop + 1;
    }
    return FErrorLevel;
}

std::optional<std::string> CommandProcessor::Lookup(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    // Stored variables are searched before the dynamic ERRORLEVEL and CD, so a variable set under
    // one of those names hides the live value.
    for (const auto& [variable, value] : FVariables) {
        if (EqualsIgnoringCase(variable, name)) return value;
    }
    if (EqualsIgnoringCase(name, "ERRORLEVEL")) return std::to_string(FErrorLevel);
    if (EqualsIgnoringCase(name, "CD")) return ToWindowsPath(fs::current_path());
    return std::nullopt;
}

std::string CommandProcessor::GetVariable(std::string_view name) const { return Lookup(name).value_or(""); }

void CommandProcessor::SetVariable(const std::string& name, const std::string& value) {
    // Matching ignores case. An update keeps the name as first stored, and new names are added at
    // the end, which fixes the order of EnvironmentBlock.
    const auto existing = std::find_if(FVariables.begin(), FVariables.end(),
                                       [&](const auto& entry) { return EqualsIgnoringCase(entry.first, name); });
    if (value.empty()) {
        if (existing != FVariables.end()) FVariables.erase(existing);  // Windows has no empty variables
    } else if (existing != FVariables.end()) {
        existing->second = value;
    } else {
        FVariables.emplace_back(name, value);
    }
}

std::vector<std::string> CommandProcessor::EnvironmentBlock() const {
    std::vector<std::string> block;
    // NAME=value strings in stored order. ExecutePipeline passes them to each program it starts.
    for (const auto& [name, value] : FVariables) block.push_back(name + "=" + value);
    return block;
}

// Batch lines and command lines differ. In a batch, "%%" gives "%", "%0" to "%9" give the path or
// an argument (nothing past the last one), "%*" gives all arguments joined by blanks, and unknown
// %NAME% vanishes. On a command line an unknown name stays, so "%NOPE%PATH%" gives "%NOPE"
// followed by the value of PATH.
std::string CommandProcessor::Expand(std::string_view line, const Batch* batch) const {
    std::string out;
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        if (line[i] != '%') {
            out += line[i++];
            continue;
        }
        // Batch parameters are checked before variable names, so in a batch "%1x%" expands %1 and
        // then leaves "x%" to the rest of the loop.
        if (batch != nullptr && i + 1 < n) {
            const char next = line[i + 1];
            if (next == '%') {
                out += '%';
                i += 2;
                continue;
            }
            if (next >= '0' && next <= '9') {
                const auto index = static_cast<std::size_t>(next - '0');
                if (index == 0) out += batch->path;
                else if (index <= batch->arguments.size()) out += batch->arguments[index - 1];
                i += 2;
                continue;
            }
            if (next == '*') {
                for (std::size_t k = 0; k < batch->arguments.size(); ++k) out += (k == 0 ? "" : " ") + batch->arguments[k];
                i += 2;
                continue;
            }
        }
        const std::size_t close = line.find('%', i + 1);
        if (close == std::string_view::npos) {
            if (batch == nullptr) out += '%';  // a lone % vanishes from batch lines only
            ++i;
            continue;
        }
        const std::string_view name = line.substr(i + 1, close - i - 1);
        if (const auto value = Lookup(name)) {
            out += *value;
            i = close + 1;
        } else if (batch != nullptr) {
            i = close + 1;  // unknown variables expand to nothing in batch files
        } else {
            out += '%';  // on a command line they stay, and the closing % may open the next
            out += name;
            i = close;
        }
    }
    return out;
}

void CommandProcessor::ExecuteLine(std::string_view rawLine, Batch* batch, const Handles& handles) {
    while (!rawLine.empty() && rawLine.back() == '\r') rawLine.remove_suffix(1);
    const std::string expanded = Expand(rawLine, batch);
    std::string_view text = expanded;
    bool quiet = false;
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '@')) {
        // Any mix of leading blanks and '@' is removed, and a single '@' is enough to keep the
        // line from being echoed.
        quiet = quiet || text.front() == '@';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == ':') return;  // blank line or label
    // Lines are echoed only in batches, while echo is on and the line has no '@'. The echo is a
    // blank line, then the current directory, ">" and the trimmed text.
    if (batch != nullptr && FEchoOn && !quiet)
        Print(handles.fd[1], "\r\n" + ToWindowsPath(fs::current_path()) + ">" + std::string(TrimBlanks(text)) + "\r\n");
    // rem is recognised on the expanded text before parsing, so |, & and > in a remark never act.
    if (StartsWithWord(text, "rem", WORD_DELIMITERS)) return;

    const auto links = Parse(text);
    if (!links) {
        Print(handles.fd[2], "The syntax of the command is incorrect.\r\n");
        FErrorLevel = 1;
        return;
    }
    for (const Link& link : *links) {
        // Each test reads FErrorLevel as the previous link left it. In "a && b || c", a failing a
        // skips b, and c runs because the level is still non-zero.
        if (link.connector == Connector::IfSuccess && FErrorLevel != 0) continue;
        if (link.connector == Connector::IfFailure && FErrorLevel == 0) continue;
        ExecutePipeline(Pipeline{link.commands}, batch, handles);
        // A batch file started in this line ends the calling batch, including the remaining links
        // of this line.
        if (batch != nullptr && batch->ended) return;
    }
}

// Stage i reads from pipes[i-1] and writes to pipes[i]; the first and last stages use the given
// handles instead. Programs get their stage handles when they are started, and deferred commands
// keep theirs until they run.
void CommandProcessor::ExecutePipeline(const Pipeline& pipeline, Batch* batch, const Handles& handles) {
    const std::size_t count = pipeline.commands.size();
    std::vector<AnonymousPipe> pipes;
    // A pipeline of count commands needs count - 1 pipes.
    for (std::size_t i = 0; i + 1 < count; ++i) pipes.push_back(CreatePipe());

    // Programs start at once; internal commands and batch files run afterwards, in order, in
    // this process (none of them reads its input, so their input pipe is closed).
    struct Deferred {
        std::size_t index;
        Handles handles;
        std::vector<FileHandle> files;
        std::string text;                       // internal command
        std::optional<std::string> batchFile;   // or batch file
        std::vector<std::string> batchArguments;
    };
    std::vector<Deferred> deferred;
    std::vector<std::pair<std::size_t, Process>> started;
    // Set by redirection, lookup and start failures. It replaces the exit code of the last
    // program.
    std::optional<int> lastResult;  // a result the last command decided itself

    for (std::size_t i = 0; i < count; ++i) {
        const Command& command = pipeline.commands[i];
        const bool last = i + 1 == count;
        Handles stage{{i == 0 ? handles.fd[0] : pipes[i - 1].read.Get(), last ? handles.fd[1] : pipes[i].write.Get(),
                       handles.fd[2]}};
        std::vector<FileHandle> files;
        // Closes this process's copies of the pipe ends the stage used, so that under POSIX pipe
        // rules a reader sees end of input once its writers are done. It records the result only
        // for the last stage.
        const auto done = [&](std::optional<int> result) {
            if (last) lastResult = result;
            if (i > 0) pipes[i - 1].read.Close();
            if (!last) pipes[i].write.Close();
        };
        // A failed redirection prints its message and skips the stage. If it is the last stage,
        // the level becomes 1.
        if (!Redirect(command.redirections, stage.fd, files, handles.fd[2])) {
            done(1);
            continue;
        }
        const std::string_view text = TrimBlanksLeft(command.text);
        if (text.empty()) {
            done(std::nullopt);  // redirections only: the files are made, nothing runs
            continue;
        }
        if (StartsWithWord(text, "echo", ECHO_DELIMITERS) || StartsWithWord(text, "set", WORD_DELIMITERS) ||
            StartsWithWord(text, "rem", WORD_DELIMITERS)) {
            // echo, set and rem never read input, so their input pipe is closed now. Their output
            // pipe stays open until they have run.
            if (i > 0) pipes[i - 1].read.Close();
            deferred.push_back(Deferred{i, stage, std::move(files), std::string(text), std::nullopt, {}});
            continue;
        }

        const auto [name, restAt] = FirstWord(text);
        std::optional<fs::path> program;
        try {
            // A lookup error counts the same as no program found.
            program = FindProgram(name);
        } catch (const EOSError&) {
        }
        if (!program) {
            Print(stage.fd[2], "'" + name + "' is not recognized as an internal or external command,\r\n"
                                            "operable program or batch file.\r\n");
            done(NOT_RECOGNIZED);
            continue;
        }
        const std::string_view rest = text.substr(restAt);
        if (IsBatchFile(*program)) {
            if (i > 0) pipes[i - 1].read.Close();
            deferred.push_back(Deferred{i, stage, std::move(files), {}, ToWindowsPath(*program), BatchArguments(rest)});
            continue;
        }
        StartOptions options;
        options.standardInput = stage.fd[0];
        options.standardOutput = stage.fd[1];
        options.standardError = stage.fd[2];
        // A snapshot taken when the program starts. A set deferred in the same pipeline therefore
        // does not reach that pipeline's programs.
        options.environment = EnvironmentBlock();
        try {
            started.emplace_back(i, Process::Start(ParsedCommandLine{name, *program, SplitArguments(rest)}, options));
            done(std::nullopt);
        } catch (const EOSError& error) {
            const unsigned code = error.ErrorCode();
            PrintError(stage.fd[2], code);
            // Only the file-not-found and path-not-found codes map to NOT_RECOGNIZED; every other
            // start failure gives 1.
            done(code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? NOT_RECOGNIZED : 1);
        }
    }

    // Deferred items run in pipeline order, after every program has started. A program reading
    // from an echo therefore waits until the echo runs and its write end is closed below.
    for (Deferred& item : deferred) {
        if (item.batchFile) {
            RunBatch(*item.batchFile, item.batchArguments, item.handles);
            if (batch != nullptr) batch->ended = true;  // without CALL the calling batch does not resume
        } else if (StartsWithWord(item.text, "echo", ECHO_DELIMITERS)) {
            // substr(4) and substr(3) keep the character after the word, so Echo can tell "echo."
            // from "echo x".
            Echo(std::string_view(item.text).substr(4), item.handles);
        } else if (StartsWithWord(item.text, "set", WORD_DELIMITERS)) {
            Set(std::string_view(item.text).substr(3), item.handles);
        }
        // Closes the item's redirection files once it has run.
        item.files.clear();
        if (item.index + 1 < count) pipes[item.index].write.Close();
    }

    for (auto& [index, process] : started) {
        process.Wait(INFINITE);
        // Only the last stage's exit code counts: "a | b" takes b's. When the last stage is
        // internal, the level stays as that command left it.
        if (index + 1 == count) FErrorLevel = static_cast<int>(process.ExitCode());
    }
    if (lastResult) FErrorLevel = *lastResult;
}

void CommandProcessor::Echo(std::string_view rest, const Handles& handles) {
    // rest starts with the delimiter that followed "echo". Only a blank delimiter allows the
    // on/off switch and the status report. "echo." prints an empty line, "echo.on" prints "on",
    // and "echo hi " prints "hi " with its trailing blank.
    const bool blankDelimiter = rest.empty() || IsBlank(rest.front());
    const std::string_view text = rest.empty() ? rest : rest.substr(1);
    if (blankDelimiter) {
        const std::string_view word = TrimBlanks(text);
        if (word.empty()) {
            Print(handles.fd[1], FEchoOn ? "ECHO is on.\r\n" : "ECHO is off.\r\n");
            return;
        }
        if (EqualsIgnoringCase(word, "on") || EqualsIgnoringCase(word, "off")) {
            FEchoOn = EqualsIgnoringCase(word, "on");
            return;
        }
    }
    Print(handles.fd[1], std::string(text) + "\r\n");
}

void CommandProcessor::Set(std::string_view rest, const Handles& handles) {
    std::string_view text = TrimBlanksLeft(rest);
    // In the quoted form, set "a=b c" keeps the text between the first quote and the last one.
    if (!text.empty() && text.front() == '"') {
        text.remove_prefix(1);
        if (const auto close = text.rfind('"'); close != std::string_view::npos) text = text.substr(0, close);
    }
    // The name is not trimmed: "set a = b" stores the name "a " with the value " b". An empty
    // value removes the variable through SetVariable.
    const std::size_t equals = text.find('=');
    if (equals == 0) {
        Print(handles.fd[2], "The syntax of the command is incorrect.\r\n");
        FErrorLevel = 1;
        return;
    }
    if (equals != std::string_view::npos) {
        SetVariable(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
        return;
    }
    // SET and SET prefix: the variables, sorted by name.
    const std::string_view prefix = TrimBlanks(text);
    // Sorts a copy, so the stored order used for the environment block is unchanged. An empty
    // prefix lists every variable.
    auto sorted = FVariables;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    std::string listing;
    for (const auto& [name, value] : sorted) {
        if (name.size() >= prefix.size() && EqualsIgnoringCase(std::string_view(name).substr(0, prefix.size()), prefix))
            listing += name + "=" + value + "\r\n";
    }
    // No variable matches the prefix, so the command reports an error and sets the level to 1.
    if (listing.empty()) {
        Print(handles.fd[2], "Environment variable " + std::string(prefix) + " not defined\r\n");
        FErrorLevel = 1;
        return;
    }
    Print(handles.fd[1], listing);
}

}  // namespace win
