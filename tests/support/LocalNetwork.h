#pragma once
// Network fixtures on this machine only: TCP ports and a tiny HTTP server on 127.0.0.1, whether
// this process may ping, and an address that never answers.

#include "support/ScopedEnv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace testing_support {

// A TCP socket bound to a free port of 127.0.0.1; listening only when asked, so that a socket
// that does not listen gives a port whose connections are refused.
class LocalPort {
public:
    explicit LocalPort(bool listening) : FDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FDescriptor < 0 || ::bind(FDescriptor, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(FDescriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            (listening && ::listen(FDescriptor, 8) != 0))
            throw std::runtime_error("cannot open a local port");
        FPort = ntohs(address.sin_port);
    }
    ~LocalPort() { ::close(FDescriptor); }
    LocalPort(const LocalPort&) = delete;
    LocalPort& operator=(const LocalPort&) = delete;

    int fd() const { return FDescriptor; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/"; }

private:
    int FDescriptor;
    std::uint16_t FPort = 0;
};

// A tiny HTTP server on 127.0.0.1 that answers every request "404 Not Found" (any answer shows
// the site is reachable) and counts the requests.
class LocalHttpServer {
public:
    LocalHttpServer() : FPort(true), FThread([this] { Serve(); }) {}
    ~LocalHttpServer() {
        FStop = true;
        FThread.join();
    }
    std::string Url() const { return FPort.Url(); }
    int Requests() const { return FRequests; }

private:
    void Serve() {
        while (!FStop) {
            pollfd waiting{FPort.fd(), POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) continue;
            const int client = ::accept(FPort.fd(), nullptr, nullptr);
            if (client < 0) continue;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t received = ::recv(client, buffer, sizeof buffer, 0);
                if (received <= 0) break;
                request.append(buffer, static_cast<std::size_t>(received));
            }
            ++FRequests;
            const std::string answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    LocalPort FPort;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::thread FThread;
};

// Whether this process may send ICMP echo requests: a datagram ICMP socket when its group is in
// net.ipv4.ping_group_range, or a raw one as root.
inline bool MachineAllowsPing() {
    if (::geteuid() == 0) return true;
    std::ifstream range("/proc/sys/net/ipv4/ping_group_range");
    long low = 1, high = 0;
    range >> low >> high;
    const long group = static_cast<long>(::getegid());
    return low <= group && group <= high;
}

// No proxy from the environment may stand between an HTTP request and the local servers.
struct NoProxy {
    ScopedEnv http{"http_proxy", nullptr}, https{"https_proxy", nullptr}, all{"all_proxy", nullptr},
        httpUpper{"HTTP_PROXY", nullptr}, httpsUpper{"HTTPS_PROXY", nullptr}, allUpper{"ALL_PROXY", nullptr};
};

// TEST-NET-3 (RFC 5737): never assigned, so no echo reply comes back.
inline constexpr const char* kBlackhole = "203.0.113.1";

}  // namespace testing_support
