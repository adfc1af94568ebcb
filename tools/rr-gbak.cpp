// rr-gbak: the bridge behind `gbak.exe` in a machine prefix. It takes gbak's arguments as the
// Windows program passed them, turns Windows drive paths into host paths of the prefix named by
// RR_PREFIX, and replaces itself with the host's real gbak, so that gbak's standard output and
// standard error are the caller's own descriptors and its exit code is the caller's answer.
//
//   rr-gbak --gbak PROGRAM [--gbak-arg ARG]... [--env-file FILE] [--server HOST/PORT]
//           [--drop-par] -- GBAK-ARGUMENTS...
//
// --gbak-arg     an argument put before GBAK-ARGUMENTS (e.g. PROGRAM DIR/run, ARG gbak)
// --env-file     `export NAME="VALUE"` lines (as firebird-server writes) set before gbak runs
// --server       the database argument becomes HOST/PORT:<host path> (through that server)
// --drop-par     removes "-par N", which this gbak does not know, and says so on stdout
//
// A backup whose database name, as gbak gets it (host path, behind HOST/PORT: with --server), is
// longer than the 255 bytes gbak stores is refused: gbak would cut it with a mere warning, end
// with 0, and leave a backup that does not restore.
//
// Exit codes: gbak's own; 1 for a refused backup; 2 for a usage error of the bridge; 126 when
// PROGRAM cannot be executed; 127 when it does not exist or the bridge cannot prepare the run.
// Messages of the bridge start with "gbak bridge:".

#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

constexpr const char* kUsage =
    "usage: rr-gbak --gbak PROGRAM [--gbak-arg ARG]... [--env-file FILE] [--server HOST/PORT]\n"
    "               [--drop-par] -- GBAK-ARGUMENTS...\n";

struct UsageError {
    std::string what;
};

// A failure before gbak runs; the message is complete.
struct Failure {
    std::string what;
};

// A run that gbak would make without an error but wrong; the message is complete.
struct Refusal {
    std::string what;
};

// gbak stores a backup's database name in an attribute of at most 255 bytes.
constexpr std::size_t kGbakNameBytes = 255;

struct Options {
    std::string program;
    std::vector<std::string> leadingArgs;
    std::optional<std::string> envFile;
    std::optional<std::string> server;
    bool dropPar = false;
    std::vector<std::string> gbakArgs;
};

Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    std::size_t i = 0;
    auto value = [&](const std::string& option) -> std::string {
        if (i + 1 >= args.size()) throw UsageError{option + " needs a value"};
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") break;
        if (arg == "--gbak") options.program = value(arg);
        else if (arg == "--gbak-arg") options.leadingArgs.push_back(value(arg));
        else if (arg == "--env-file") options.envFile = value(arg);
        else if (arg == "--server") options.server = value(arg);
        else if (arg == "--drop-par") options.dropPar = true;
        else throw UsageError{"unknown option \"" + arg + "\""};
    }
    if (i == args.size()) throw UsageError{"\"--\" must come before gbak's arguments"};
    if (options.program.empty()) throw UsageError{"--gbak is required"};
    options.gbakArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    return options;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// True when `arg` is gbak's switch `full` abbreviated to at least `least` characters
// (gbak's own rule: "-B(ACKUP_DATABASE)" is -b, -ba, ..., -backup_database).
bool IsSwitch(std::string_view arg, std::string_view full, std::size_t least) {
    const std::string lower = Lower(arg);
    return lower.size() >= least && lower.size() <= full.size() && full.substr(0, lower.size()) == lower;
}

// "X:\..." or "X:/...": a path on a Windows drive.
bool IsDrivePath(std::string_view arg) {
    return arg.size() >= 3 && std::isalpha(static_cast<unsigned char>(arg[0])) && arg[1] == ':' &&
           (arg[2] == '\\' || arg[2] == '/');
}

// Sets the variables of an env file: `export NAME="VALUE"` or `NAME=VALUE` lines, blank lines
// and `#` comments. Values are taken literally (no expansion, no escapes).
void LoadEnvFile(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw Failure{"cannot read the env file \"" + file + "\": " + std::strerror(errno)};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string trimmed = Trim(line);
        std::string_view text(trimmed);
        if (text.empty() || text.front() == '#') continue;
        if (text.substr(0, 7) == "export ") text.remove_prefix(7);
        const std::size_t equals = text.find('=');
        if (equals == 0 || equals == std::string_view::npos) {
            throw Failure{"env file \"" + file + "\", line " + std::to_string(number) + ": expected NAME=VALUE"};
        }
        const std::string name(text.substr(0, equals));
        std::string_view value = text.substr(equals + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        if (::setenv(name.c_str(), std::string(value).c_str(), 1) != 0) {
            throw Failure{"cannot set " + name + " from \"" + file + "\": " + std::strerror(errno)};
        }
    }
}

// Writes all of `text` to standard output, unbuffered, before gbak takes the descriptor over.
void Say(const std::string& text) {
    std::string_view rest(text);
    while (!rest.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nobody reads: gbak's own output will fail the same way
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

// gbak's arguments for the host: "-par N" dropped when asked, drive paths mapped, and the
// database routed through the server when asked.
std::vector<std::string> HostArguments(const Options& options) {
    std::vector<std::string> out;
    std::vector<std::size_t> files;  // positions in `out` of the translated paths
    enum class Mode { Unknown, Backup, Restore } mode = Mode::Unknown;
    for (std::size_t i = 0; i < options.gbakArgs.size(); ++i) {
        const std::string& arg = options.gbakArgs[i];
        if (options.dropPar && IsSwitch(arg, "-parallel", 4)) {
            std::string dropped = arg;
            if (i + 1 < options.gbakArgs.size()) dropped += " " + options.gbakArgs[++i];
            Say("gbak bridge: " + dropped + " ignored (not supported by this gbak)\n");
            continue;
        }
        if (mode == Mode::Unknown) {
            if (IsSwitch(arg, "-backup_database", 2)) mode = Mode::Backup;
            else if ((IsSwitch(arg, "-create_database", 2) && !IsSwitch(arg, "-crypt", 3)) ||
                     IsSwitch(arg, "-recreate_database", 2) || IsSwitch(arg, "-replace_database", 4)) {
                mode = Mode::Restore;
            }
        }
        if (IsDrivePath(arg)) {
            files.push_back(out.size());
            out.push_back(win::ToHostPath(arg).string());
        } else {
            out.push_back(arg);
        }
    }
    if (options.server) {
        // Backup: <database> <backup file>; restore: <backup file> <database>.
        const std::size_t index = mode == Mode::Backup ? 0 : 1;
        if (mode != Mode::Unknown && files.size() > index) out[files[index]] = *options.server + ":" + out[files[index]];
    }
    if (mode == Mode::Backup && !files.empty() && out[files[0]].size() > kGbakNameBytes) {
        throw Refusal{"the database name \"" + out[files[0]] + "\" has " + std::to_string(out[files[0]].size()) +
                      " bytes; gbak keeps " + std::to_string(kGbakNameBytes) + " of them and the backup would not restore"};
    }
    return out;
}

[[noreturn]] void ExecGbak(const Options& options, const std::vector<std::string>& hostArgs) {
    std::vector<char*> argv{const_cast<char*>(options.program.c_str())};
    for (const std::string& arg : options.leadingArgs) argv.push_back(const_cast<char*>(arg.c_str()));
    for (const std::string& arg : hostArgs) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    const int error = errno;
    std::cerr << "gbak bridge: cannot run the host gbak \"" << options.program << "\": " << std::strerror(error) << std::endl;
    std::exit(error == ENOENT || error == ENOTDIR ? 127 : 126);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.envFile) LoadEnvFile(*options.envFile);
        ExecGbak(options, HostArguments(options));
    } catch (const UsageError& error) {
        std::cerr << "gbak bridge: " << error.what << "\n" << kUsage;
        return 2;
    } catch (const Refusal& error) {
        std::cerr << "gbak bridge: " << error.what << std::endl;
        return 1;
    } catch (const Failure& error) {
        std::cerr << "gbak bridge: " << error.what << std::endl;
        return 127;
    } catch (const std::exception& error) {
        std::cerr << "gbak bridge: " << error.what() << std::endl;
        return 127;
    }
}
