#pragma once
// Real SMTP servers for the mailer's tests: tests/support/smtp-server.py (Debian's
// python3-aiosmtpd, run by the system's /usr/bin/python3) on 127.0.0.1 and a free port, with a
// certificate from a test CA that the openssl command line makes. The build passes the source
// folder as RR_SOURCE_DIR.

#include "support/ScratchDir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// A CA and a server certificate signed by it for 127.0.0.1, localhost and the provider-like
// names smtp.gmail.localhost and smtp-mail.outlook.localhost (curl takes *.localhost as loopback).
struct TestCertificates {
    std::string caFile;
    std::string certFile;
    std::string keyFile;

    static TestCertificates Make(const std::filesystem::path& ADir) {
        const std::string d = ADir.string();
        {
            std::ofstream ext(d + "/server.ext");
            ext << "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                   "extendedKeyUsage=serverAuth\n"
                   "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:smtp.gmail.localhost,"
                   "DNS:smtp-mail.outlook.localhost\n";
        }
        const std::string quiet = " >/dev/null 2>&1";
        const std::vector<std::string> commands = {
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + d + "/ca.key' -out '" + d +
                "/ca.pem' -days 2 -subj '/CN=RR Test CA' -addext 'basicConstraints=critical,CA:TRUE' "
                "-addext 'keyUsage=critical,keyCertSign,cRLSign'" + quiet,
            "openssl req -newkey rsa:2048 -nodes -keyout '" + d + "/server.key' -out '" + d +
                "/server.csr' -subj '/CN=localhost'" + quiet,
            "openssl x509 -req -in '" + d + "/server.csr' -CA '" + d + "/ca.pem' -CAkey '" + d +
                "/ca.key' -CAcreateserial -out '" + d + "/server.pem' -days 2 -extfile '" + d + "/server.ext'" + quiet,
        };
        for (const std::string& command : commands) {
            if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl failed: " + command);
        }
        return {d + "/ca.pem", d + "/server.pem", d + "/server.key"};
    }
};

// What the server received as message N, after Python's MIME parser (see the script).
struct ReceivedMessage {
    std::string mailFrom;
    std::vector<std::string> rcpt;
    std::multimap<std::string, std::string> headers;  // decoded values
    struct Part {
        std::string contentType, charset, fileName, bytes;
    };
    std::vector<Part> parts;
    std::string raw;  // the bytes received

    std::string Header(const std::string& AName) const {
        const auto found = headers.find(AName);
        return found == headers.end() ? std::string() : found->second;
    }
};

inline std::string ReadFile(const std::filesystem::path& APath) {
    std::ifstream in(APath, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Waits for ACondition, checking every 20 ms; false when it did not come within ALimit (a
// ceiling that only ends a broken test, never a measure).
inline bool WaitUntil(const std::function<bool()>& ACondition,
                      std::chrono::seconds ALimit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + ALimit;
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class SmtpServer {
public:
    // Starts the script with AArguments (see the script); the folder and the certificate are
    // given by the fixture.
    SmtpServer(const TestCertificates& ACertificates, std::vector<std::string> AArguments) : FDir("rr-smtp") {
        std::vector<std::string> argv = {"/usr/bin/python3", std::string(RR_SOURCE_DIR) + "/tests/support/smtp-server.py",
                                         "--dir", FDir.Path().string(), "--cert", ACertificates.certFile, "--key",
                                         ACertificates.keyFile};
        argv.insert(argv.end(), AArguments.begin(), AArguments.end());
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> args;
            for (std::string& arg : argv) args.push_back(arg.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        if (line.rfind("PORT ", 0) != 0) {
            Stop();
            throw std::runtime_error("the SMTP server did not start: \"" + line + "\"");
        }
        FPort = std::stoi(line.substr(5));
    }
    ~SmtpServer() { Stop(); }
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    int Port() const { return FPort; }

    // The connection events so far: "open" and "closed" lines.
    std::vector<std::string> Connections() const {
        std::vector<std::string> events;
        std::istringstream in(ReadFile(FDir.Path() / "connections"));
        for (std::string line; std::getline(in, line);) events.push_back(line);
        return events;
    }
    int Count(const std::string& AEvent) const {
        int n = 0;
        for (const std::string& event : Connections()) n += event == AEvent ? 1 : 0;
        return n;
    }

    // Message ANumber (from 1), or nothing when it has not arrived.
    std::optional<ReceivedMessage> Message(int ANumber) const {
        const std::filesystem::path stem = FDir.Path() / ("msg-" + std::to_string(ANumber));
        if (!std::filesystem::exists(stem.string() + ".txt")) return std::nullopt;
        ReceivedMessage message;
        message.raw = ReadFile(stem.string() + ".eml");
        std::istringstream in(ReadFile(stem.string() + ".txt"));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            std::string rest = line.size() > kind.size() ? line.substr(kind.size() + 1) : "";
            if (kind == "mail-from") message.mailFrom = rest;
            if (kind == "rcpt") message.rcpt.push_back(rest);
            if (kind == "header") {
                const std::size_t colon = rest.find(": ");
                message.headers.emplace(rest.substr(0, colon), colon == std::string::npos ? "" : rest.substr(colon + 2));
            }
            if (kind == "part") {
                int index = 0;
                ReceivedMessage::Part part;
                words >> index >> part.contentType >> part.charset;
                std::getline(words >> std::ws, part.fileName);
                part.bytes = ReadFile(stem.string() + "-part-" + std::to_string(index) + ".bin");
                message.parts.push_back(part);
            }
        }
        return message;
    }
    int MessageCount() const {
        int n = 0;
        while (Message(n + 1)) ++n;
        return n;
    }

private:
    void Stop() {
        if (FPid <= 0) return;
        ::kill(FPid, SIGTERM);
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FPid = -1;
    }

    ScratchDir FDir;
    pid_t FPid = -1;
    int FPort = 0;
};

}  // namespace testing_support
