#pragma once
// A real HTTPS server on a free port of 127.0.0.1 (tools/https-server.py, Python's
// standard library) serving the files of a folder, with a certificate for 127.0.0.1 that the
// fixture makes with the openssl command. The program trusts it through RR_CA_FILE, which the
// fixture sets for its lifetime; certificates are verified as always.
//
// The test target defines RR_HTTPS_SERVER (the script's path; tests/CMakeLists.txt).
// Failures raise std::runtime_error; nothing is skipped.

#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef RR_HTTPS_SERVER
#error "define RR_HTTPS_SERVER for this test target in tests/CMakeLists.txt"
#endif

namespace testing_support {

class HttpsServer {
public:
    // Serves the files under `root`. With `trusted` false the program is not told about the
    // certificate, so a verified connection must fail.
    explicit HttpsServer(std::filesystem::path root, bool trusted = true)
        : FRoot(std::move(root)), FCertificates("rr-https") {
        const std::filesystem::path key = FCertificates.Path() / "key.pem";
        FCertificate = FCertificates.Path() / "cert.pem";
        const std::string openssl = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                                    "-days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                    key.string() + "' -out '" + FCertificate.string() + "' >/dev/null 2>&1";
        if (std::system(openssl.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
        int output[2];
        if (::pipe(output) != 0) throw std::runtime_error("no pipe for the HTTPS server");
        FPid = ::fork();
        if (FPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // it ends with the test, however that ends
            ::dup2(output[1], 1);
            ::close(output[0]);
            ::close(output[1]);
            ::execlp("python3", "python3", RR_HTTPS_SERVER, FRoot.c_str(), FCertificate.c_str(), key.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(output[1]);
        std::unique_ptr<FILE, int (*)(FILE*)> lines(::fdopen(output[0], "r"), &std::fclose);
        int port = 0;
        if (FPid < 0 || !lines || std::fscanf(lines.get(), "%d", &port) != 1) {
            Stop();
            throw std::runtime_error("the HTTPS server did not start (python3 " RR_HTTPS_SERVER ")");
        }
        FUrl = "https://127.0.0.1:" + std::to_string(port);
        if (trusted) FTrust.emplace("RR_CA_FILE", FCertificate.string());
    }
    ~HttpsServer() { Stop(); }
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // "https://127.0.0.1:PORT", without a final "/".
    const std::string& Url() const { return FUrl; }
    const std::filesystem::path& Certificate() const { return FCertificate; }

private:
    void Stop() {
        if (FPid <= 0) return;
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
    }

    std::filesystem::path FRoot;
    ScratchDir FCertificates;
    std::filesystem::path FCertificate;
    pid_t FPid = -1;
    std::string FUrl;
    std::optional<ScopedEnv> FTrust;
};

}  // namespace testing_support
