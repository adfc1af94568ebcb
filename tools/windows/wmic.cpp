// wmic.exe of the emulated machine, for its product class:
//   wmic product where "name like '%Firebird%'" call uninstall [/nointeractive]
// The products (Win32_Product) are the programs registered under the Uninstall keys of both
// registry views; "call uninstall" runs each matching product's silent uninstall
// (QuietUninstallString, else UninstallString with /SILENT) and reports its exit code as the
// method's ReturnValue. As Windows' wmic, it writes its output as UTF-16LE with a byte-order
// mark when the output is not a console, reports "No Instance(s) Available." when nothing
// matches, and ends with 0 once the query ran, whatever the methods returned. Without
// /nointeractive it asks before each call and reads the answer from standard input.

#include "platform/rtl/Rtl.Unicode.h"
#include "platform/win/Win.CommandLine.h"
#include "platform/win/Win.Environment.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Process.h"
#include "platform/win/Win.Registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Standard output and error as wmic writes them: UTF-16LE with one byte-order mark at the start
// of each file (once when both handles are the same file), plain text on a terminal.
class Writer {
public:
    void Out(const std::string& text) { Write(1, text); }
    void Err(const std::string& text) { Write(2, text); }

private:
    static bool SameFile(int a, int b) {
        struct stat first {}, second {};
        return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
               first.st_ino == second.st_ino;
    }
    void Write(int fd, const std::string& text) {
        std::string bytes;
        if (::isatty(fd)) {
            bytes = text;
        } else {
            bool& marked = fd == 2 && SameFile(1, 2) ? FMarked[0] : FMarked[fd - 1];
            if (!marked) bytes = "\xFF\xFE";
            marked = true;
            bytes += Utf16LEBytes(Utf8ToUtf16(text).value_or(u"?"));
        }
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (wrote <= 0) return;
            done += static_cast<std::size_t>(wrote);
        }
    }
    bool FMarked[2] = {false, false};
};

struct Product {
    std::string key;  // its Uninstall subkey, the IdentifyingNumber
    std::string name;
    std::string version;
    std::string command;  // the silent uninstall command line
};

std::vector<Product> Products() {
    std::vector<Product> products;
    for (const win::REGSAM view : {win::KEY_WOW64_64KEY, win::KEY_WOW64_32KEY}) {
        win::TRegistry registry(win::KEY_READ | view);
        if (!registry.OpenKeyReadOnly("\\" + kUninstall)) continue;
        for (const std::string& key : registry.GetKeyNames()) {
            win::TRegistry entry(win::KEY_READ | view);
            if (!entry.OpenKeyReadOnly("\\" + kUninstall + "\\" + key)) continue;
            Product product{key, entry.ReadString("DisplayName"), entry.ReadString("DisplayVersion"),
                            entry.ReadString("QuietUninstallString")};
            if (product.command.empty() && !entry.ReadString("UninstallString").empty())
                product.command = entry.ReadString("UninstallString") + " /SILENT";
            if (!product.name.empty()) products.push_back(product);
        }
    }
    return products;
}

char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// WQL's LIKE, ignoring case: % any run of characters, _ one character.
bool Like(const std::string& text, std::size_t t, const std::string& pattern, std::size_t p) {
    if (p == pattern.size()) return t == text.size();
    if (pattern[p] == '%') {
        for (std::size_t from = t; from <= text.size(); ++from)
            if (Like(text, from, pattern, p + 1)) return true;
        return false;
    }
    return t < text.size() && (pattern[p] == '_' || Fold(pattern[p]) == Fold(text[t])) && Like(text, t + 1, pattern, p + 1);
}

struct Condition {
    std::string op;  // "like" or "="
    std::string value;
};

// `name like 'PATTERN'` or `name = 'VALUE'`; nullopt for anything else.
std::optional<Condition> ParseCondition(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (const char c : text) {
        if (c == '\'') {
            quoted = !quoted;
            if (!quoted) {
                words.push_back(word);
                word.clear();
            }
        } else if (!quoted && (c == ' ' || c == '=')) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (c == '=') words.emplace_back("=");
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    std::string field = words.empty() ? "" : words[0];
    for (char& c : field) c = Fold(c);
    std::string op = words.size() == 3 ? words[1] : "";
    for (char& c : op) c = Fold(c);
    if (field != "name" || (op != "like" && op != "=")) return std::nullopt;
    return Condition{op, words[2]};
}

bool Matches(const Product& product, const Condition& condition) {
    return condition.op == "like" ? Like(product.name, 0, condition.value, 0)
                                  : win::SameNameIgnoringCase(product.name, condition.value);
}

int CallUninstall(Writer& writer, const Condition& condition, bool interactive) {
    std::vector<Product> matching;
    for (const Product& product : Products())
        if (Matches(product, condition)) matching.push_back(product);
    if (matching.empty()) {
        writer.Err("No Instance(s) Available.\r\n");
        return 0;
    }
    for (const Product& product : matching) {
        const std::string call = "(\\\\" + win::ComputerName() + "\\ROOT\\CIMV2:Win32_Product.IdentifyingNumber=\"" +
                                 product.key + "\",Name=\"" + product.name + "\",Version=\"" + product.version +
                                 "\")->Uninstall()";
        if (interactive) {
            writer.Out("Execute " + call + " (Y/N/?)? ");
            std::string answer;
            std::getline(std::cin, answer);
            writer.Out("\r\n");
            if (answer.empty() || Fold(answer[0]) != 'y') continue;
        } else {
            writer.Out("Executing " + call + "\r\n");
        }
        std::uint32_t returnValue = 1603;  // ERROR_INSTALL_FAILURE: no uninstaller could run
        try {
            win::Process uninstaller = win::Process::Start(product.command);
            uninstaller.Wait(win::INFINITE);
            returnValue = uninstaller.ExitCode();
        } catch (const std::exception&) {
        }
        writer.Out("Method execution successful.\r\nOut Parameters:\r\ninstance of __PARAMETERS\r\n{\r\n\tReturnValue = " +
                   std::to_string(returnValue) + ";\r\n};\r\n\r\n");
    }
    return 0;
}

bool SameWord(const std::string& a, const char* b) { return win::SameNameIgnoringCase(a, b); }

}  // namespace

int main(int argc, char** argv) {
    Writer writer;
    std::vector<std::string> args(argv + 1, argv + argc);
    bool interactive = true;
    std::erase_if(args, [&](const std::string& arg) {
        const bool noInteractive = SameWord(arg, "/nointeractive");
        if (noInteractive) interactive = false;
        return noInteractive;
    });
    try {
        std::optional<Condition> condition;
        if (args.size() == 5 && SameWord(args[0], "product") && SameWord(args[1], "where") && SameWord(args[3], "call") &&
            SameWord(args[4], "uninstall"))
            condition = ParseCondition(args[2]);
        if (!condition) {
            writer.Err("Node - " + win::ComputerName() + "\r\nERROR:\r\nDescription = Invalid query\r\n\r\n");
            return 1;
        }
        return CallUninstall(writer, *condition, interactive);
    } catch (const std::exception& error) {
        writer.Err("Node - " + win::ComputerName() + "\r\nERROR:\r\nDescription = " + error.what() + "\r\n\r\n");
        return 1;
    }
}
