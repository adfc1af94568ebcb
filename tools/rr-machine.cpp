// rr-machine: sets up and inspects the emulated Windows machine, the prefix named by RR_PREFIX
// (or the default, $HOME/.rirorizarazuvaza), for fixtures, tools, the demo and people.
// Usage errors print the usage to stderr and exit 2; other failures print the reason and exit 1.

#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Ports.h"
#include "platform/win/Win.Prefix.h"
#include "platform/win/Win.Registry.h"
#include "platform/win/Win.Services.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Printed on stdout by help and on stderr after each UsageError, so a command added to Run needs
// its line here as well.
constexpr const char* kUsage =
    "usage:\n"
    "  rr-machine create                              create or complete the prefix, with the\n"
    "                                                 command processor (cmd.exe) and the Windows tools\n"
    "                                                 (sc.exe, net.exe, wmic.exe) built beside this tool\n"
    "  rr-machine reg set [--32|--64] KEY NAME VALUE  set a string value under HKEY_LOCAL_MACHINE\n"
    "  rr-machine reg get [--32|--64] KEY NAME        print a value; exit 1 if it is missing\n"
    "  rr-machine reg delete [--32|--64] KEY [NAME]   delete a value, or the key with its subkeys\n"
    "  rr-machine path to-host WINPATH                print the host path of a Windows path\n"
    "  rr-machine path to-windows HOSTPATH            print the Windows path of a host path\n"
    "  rr-machine port set MACHINEPORT HOSTPORT       record the host port that serves a port of\n"
    "                                                 this machine (3050 HOSTPORT: its Firebird server)\n"
    "  rr-machine port get MACHINEPORT                print the host port that serves it\n"
    "  rr-machine service create NAME DISPLAYNAME IMAGEPATH HOSTCONTROL\n"
    "                                                 register a Windows service, stopped; HOSTCONTROL\n"
    "                                                 is the host program that starts, stops and\n"
    "                                                 reports its server (docs/services.md)\n"
    "  rr-machine service delete NAME                 remove a service's registration"
    "\n"
    "The prefix is $RR_PREFIX, or $HOME/.rirorizarazuvaza when that is unset.\n"
    "KEY is below HKEY_LOCAL_MACHINE; a leading HKEY_LOCAL_MACHINE\\ or HKLM\\ is accepted.\n"
    "NAME \"\" is the key's default value. --32 is the 32-bit view (SOFTWARE\\X is read and\n"
    "written at SOFTWARE\\WOW6432Node\\X); --64 and no option are the 64-bit view.\n";

// Thrown for a malformed command line; main prints it with the usage and exits 2, while a Failure
// exits 1. Neither type derives from std::exception, so each has its own catch in main.
struct UsageError {
    std::string what;
};

// A failure that is not a usage error; the message is complete.
struct Failure {
    std::string what;
};

// Case-insensitive prefix test; the size check comes first, so a shorter text such as "HK" never
// starts with "HKLM".
bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && win::SameNameIgnoringCase(text.substr(0, start.size()), start);
}

// The key below HKEY_LOCAL_MACHINE that the command line names.
std::string KeyBelowRoot(std::string key) {
    // Both spellings of the root are stripped: "HKLM" alone gives "" and "hklm\\SOFTWARE\\X" gives
    // "SOFTWARE\\X". The whole-name test runs before the prefix test, so when the prefix test
    // passes the key is longer than the root and key[root.size()] is in range.
    for (const std::string_view root : {std::string_view("HKEY_LOCAL_MACHINE"), std::string_view("HKLM")}) {
        if (win::SameNameIgnoringCase(key, root)) return "";
        // A prefix not followed by a backslash, as in "HKLMX\\A", is not the root and falls
        // through to be used as written.
        if (StartsWithIgnoringCase(key, root) && key[root.size()] == '\\') return key.substr(root.size() + 1);
    }
    // Only the first component is compared with the other roots; a key without a backslash is
    // compared whole, and an empty key is returned unchanged.
    const std::string first = key.substr(0, key.find('\\'));
    bool otherRoot = StartsWithIgnoringCase(first, "HKEY_");
    for (const std::string_view other : {"HKCU", "HKCR", "HKU", "HKCC"}) otherRoot = otherRoot || win::SameNameIgnoringCase(first, other);
    // Any HKEY_ name other than HKEY_LOCAL_MACHINE, or an abbreviation of another root, is refused
    // here rather than created as a subkey of HKEY_LOCAL_MACHINE.
    if (otherRoot) throw Failure{"\"" + key + "\" is not under HKEY_LOCAL_MACHINE, the only root key of this machine"};
    return key;
}

// One reg invocation: its verb, the view flag that is OR-ed into every registry access (0 when no
// option is given) and the remaining positional operands.
struct RegCommand {
    std::string verb;
    win::REGSAM view = 0;
    std::vector<std::string> operands;
};

// Only options right after the verb are taken: "reg get --32 --32 K N" selects the 32-bit view,
// since repeating the same option is allowed, while mixing --32 and --64 is a usage error.
RegCommand ParseReg(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError{"reg needs set, get or delete"};
    RegCommand command{args[0], 0, {}};
    std::size_t i = 1;
    for (; i < args.size() && (args[i] == "--32" || args[i] == "--64"); ++i) {
        const win::REGSAM view = args[i] == "--32" ? win::KEY_WOW64_32KEY : win::KEY_WOW64_64KEY;
        if (command.view != 0 && command.view != view) throw UsageError{"--32 and --64 exclude each other"};
        command.view = view;
    }
    command.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    // Once the options end, any later argument that begins with "--" and is longer than that is
    // refused, so a --32 placed after KEY is reported instead of being taken as a name or value; a
    // bare "--" passes as an operand.
    for (const std::string& operand : command.operands)
        if (operand.rfind("--", 0) == 0 && operand.size() > 2)
            throw UsageError{"unknown option " + operand + " (options come before KEY)"};
    return command;
}

// Used only in messages; the 64-bit view and the default view print without a suffix.
std::string Described(const std::string& key, win::REGSAM view) {
    return "HKEY_LOCAL_MACHINE\\" + key + (view == win::KEY_WOW64_32KEY ? " (32-bit view)" : "");
}

// Dispatches on the verb after ParseReg. expect checks the operand count for that verb before any
// registry access, and each key goes through KeyBelowRoot, so a foreign root fails before anything
// is written.
int Reg(const std::vector<std::string>& args) {
    const RegCommand command = ParseReg(args);
    const std::vector<std::string>& operands = command.operands;
    const auto expect = [&](std::size_t least, std::size_t most, const char* shape) {
        if (operands.size() < least || operands.size() > most) throw UsageError{"wrong number of arguments for reg " + command.verb + " " + shape};
    };
    if (command.verb == "set") {
        expect(3, 3, "[--32|--64] KEY NAME VALUE");
        win::RegSetString(KeyBelowRoot(operands[0]), operands[1], operands[2], command.view);
        return 0;
    }
    if (command.verb == "get") {
        expect(2, 2, "[--32|--64] KEY NAME");
        const std::string key = KeyBelowRoot(operands[0]);
        // The view flag is combined with KEY_READ, so get reads the same view that set and delete
        // use.
        win::TRegistry registry(win::KEY_READ | command.view);
        if (!registry.OpenKeyReadOnly("\\" + key)) throw Failure{"the key " + Described(key, command.view) + " does not exist"};
        // The value is checked separately so that a missing value exits 1 with a message instead
        // of printing an empty line; the name "" addresses the key's default value.
        if (!registry.ValueExists(operands[1]))
            throw Failure{"the value \"" + operands[1] + "\" does not exist in " + Described(key, command.view)};
        std::cout << registry.ReadString(operands[1]) << "\n";
        return 0;
    }
    if (command.verb == "delete") {
        expect(1, 2, "[--32|--64] KEY [NAME]");
        const std::string key = KeyBelowRoot(operands[0]);
        // Two operands delete one value; one operand deletes the key. Either call returns false
        // when nothing was there, which becomes exit 1.
        if (operands.size() == 2) {
            if (!win::RegDeleteValue(key, operands[1], command.view))
                throw Failure{"the value \"" + operands[1] + "\" does not exist in " + Described(key, command.view)};
        } else if (!win::RegDeleteKey(key, command.view)) {
            throw Failure{"the key " + Described(key, command.view) + " does not exist"};
        }
        return 0;
    }
    throw UsageError{"unknown reg command \"" + command.verb + "\""};
}

int Path(const std::vector<std::string>& args) {
    // Any count other than two is a usage error before the verb is looked at; the verb must then
    // be exactly to-host or to-windows.
    if (args.size() != 2) throw UsageError{"path needs to-host WINPATH or to-windows HOSTPATH"};
    if (args[0] == "to-host") std::cout << win::ToHostPath(args[1]).string() << "\n";
    else if (args[0] == "to-windows") std::cout << win::ToWindowsPath(args[1]) << "\n";
    else throw UsageError{"unknown path command \"" + args[0] + "\""};
    return 0;
}

// Only text that std::stoi consumes completely is accepted: "3050" gives 3050; "30x" stops at end
// 2; "abc" or a number past int range throws and leaves end 0. Both of the last cases become a
// usage error. Leading whitespace and a sign are consumed by stoi and so pass.
int PortNumber(const std::string& text) {
    std::size_t end = 0;
    int port = 0;
    try {
        port = std::stoi(text, &end);
    } catch (const std::exception&) {
        end = 0;
    }
    if (end == 0 || end != text.size()) throw UsageError{"\"" + text + "\" is not a port number"};
    return port;
}

// Each form needs its exact argument count; get prints whatever HostPort returns for the machine
// port.
int Port(const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == "set") {
        win::SetHostPort(PortNumber(args[1]), PortNumber(args[2]));
        return 0;
    }
    if (args.size() == 2 && args[0] == "get") {
        std::cout << win::HostPort(PortNumber(args[1])) << "\n";
        return 0;
    }
    throw UsageError{"port needs set MACHINEPORT HOSTPORT or get MACHINEPORT"};
}

int Service(const std::vector<std::string>& args) {
    // create passes its four operands in order: name, display name, image path and host control.
    // delete reports a missing service as exit 1.
    if (args.size() == 5 && args[0] == "create") {
        win::CreateService({args[1], args[2], args[3], args[4]});
        return 0;
    }
    if (args.size() == 2 && args[0] == "delete") {
        if (!win::DeleteService(args[1])) throw Failure{"the service " + args[1] + " does not exist"};
        return 0;
    }
    throw UsageError{"service needs create NAME DISPLAYNAME IMAGEPATH HOSTCONTROL or delete NAME"};
}

// The machine's command processor and Windows tools (tools/windows) are the ones built beside
// this tool; fresh copies go to C:\windows\system32 so that the prefix does not depend on the
// build folder.
constexpr const char* kSystemTools[] = {"cmd.exe", "sc.exe", "net.exe", "wmic.exe"};

// Each tool must already be built in this program's folder. The first missing one stops the loop
// with a Failure, and tools copied before it stay installed. Each copy goes into system32 of the
// prefix, and its host file is then set to rwxr-xr-x so the host can execute it.
void InstallSystemTools() {
    for (const char* tool : kSystemTools) {
        const std::string built = TPath::Combine(win::GetModuleFolder(), tool);
        if (!win::FileExists(built)) throw Failure{"the program " + built + " is missing; build it first"};
        const std::string installed = std::string("C:\\windows\\system32\\") + tool;
        win::CopyFile(built, installed, false);
        std::filesystem::permissions(win::ToHostPath(installed),
                                     std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
    }
}

// Takes argv without the program name. The first word picks the command and the rest goes to its
// handler, whose return value becomes the exit status.
int Run(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError{"a command is needed"};
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    // The prefix is created before the tools are installed, because their copies are written into
    // it; on success the prefix folder is printed on stdout.
    if (command == "create") {
        if (!rest.empty()) throw UsageError{"create takes no arguments"};
        win::CreatePrefix();
        InstallSystemTools();
        std::cout << win::PrefixFolder().string() << "\n";
        return 0;
    }
    if (command == "reg") return Reg(rest);
    if (command == "path") return Path(rest);
    if (command == "port") return Port(rest);
    if (command == "service") return Service(rest);
    throw UsageError{"unknown command \"" + command + "\""};
}

}  // namespace

// Usage errors end with status 2 and the usage text. A Failure, or any std::exception thrown by
// the platform calls, ends with status 1 after one line on stderr.
int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "rr-machine: " << error.what << "\n\n" << kUsage;
        return 2;
    } catch (const Failure& failure) {
        std::cerr << "rr-machine: " << failure.what << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "rr-machine: " << error.what() << "\n";
        return 1;
    }
}
