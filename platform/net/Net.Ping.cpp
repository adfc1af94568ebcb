#include "platform/net/Net.Ping.h"

#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Handle.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>

namespace net {
namespace {

constexpr std::size_t EchoPacketSize = 24;  // the ICMP message: 8-byte header, 16 zero bytes

struct AddrInfoDeleter {
    void operator()(addrinfo* info) const { ::freeaddrinfo(info); }
};

std::uint16_t Checksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2 != 0) sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    while (sum >> 16 != 0) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// An ICMP socket: the unprivileged datagram kind when the system allows it
// (net.ipv4.ping_group_range), else a raw one (root or CAP_NET_RAW). `raw` tells which.
int OpenIcmpSocket(bool& raw) {
    raw = false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) return fd;
    raw = true;
    return ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
}

// Identifiers of raw echo requests, so that concurrent pings of one process tell their replies
// apart (a datagram socket gets its own identifier from the kernel and only its replies).
std::atomic<std::uint16_t> nextIdentifier{static_cast<std::uint16_t>(::getpid())};

}  // namespace

bool Ping(const std::string& host, int timeoutMs) {
    if (Trim(host).empty()) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    const std::unique_ptr<addrinfo, AddrInfoDeleter> resolved(found);
    const sockaddr_in target = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);

    bool raw = false;
    const win::FileHandle icmp(OpenIcmpSocket(raw));
    if (!icmp.IsOpen()) return false;

    const std::uint16_t identifier = nextIdentifier.fetch_add(1);
    std::array<std::uint8_t, EchoPacketSize> request{};
    request[0] = 8;  // echo request, code 0, sequence 0
    request[4] = static_cast<std::uint8_t>(identifier >> 8);
    request[5] = static_cast<std::uint8_t>(identifier & 0xFF);
    const std::uint16_t sum = Checksum(request.data(), request.size());
    request[2] = static_cast<std::uint8_t>(sum >> 8);
    request[3] = static_cast<std::uint8_t>(sum & 0xFF);
    if (::sendto(icmp.Get(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                 sizeof target) != static_cast<ssize_t>(request.size()))
        return false;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::array<std::uint8_t, 1500> reply{};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd waiting{icmp.Get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t received = ::recvfrom(icmp.Get(), reply.data(), reply.size(), 0,
                                            reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (received < 0) return false;  // an ICMP error reported on the socket
        std::size_t offset = 0;
        if (raw) {
            // A raw socket sees every ICMP message with its IP header, our own request included.
            offset = static_cast<std::size_t>(reply[0] & 0x0F) * 4;
            if (from.sin_addr.s_addr != target.sin_addr.s_addr) continue;
        }
        if (static_cast<std::size_t>(received) < offset + 8) continue;
        const std::uint8_t* message = reply.data() + offset;
        const bool echoReply = message[0] == 0 && message[6] == 0 && message[7] == 0;
        const bool ours = !raw || (message[4] == request[4] && message[5] == request[5]);
        if (echoReply && ours) return true;
    }
}

}  // namespace net
