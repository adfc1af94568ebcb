/*
 * Reads the host's IPv4 addresses through getifaddrs and finds a route's source address through a
 * connected UDP socket. UpAddresses is the shared walk: it keeps the IPv4 entries of interfaces
 * that are up, in the system's order, marking the loopback ones. InterfaceAddresses and
 * FirstInterfaceAddress only reshape its result. Each failure gives an empty result instead of
 * raising.
 */
#include "platform/net/Net.Interfaces.h"

#include "platform/win/Win.Handle.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <memory>

namespace net {
namespace {

struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};

std::string DottedText(const in_addr& address) {
    std::array<char, INET_ADDRSTRLEN> text{};
    // A failed conversion gives "", which UpAddresses then skips.
    if (::inet_ntop(AF_INET, &address, text.data(), static_cast<socklen_t>(text.size())) == nullptr) return {};
    return text.data();
}

// The IPv4 addresses of the interfaces that are up, each with whether it is the loopback one.
struct InterfaceAddress {
    std::string text;
    bool loopback;
};
std::vector<InterfaceAddress> UpAddresses() {
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) return {};
    // Owned right after getifaddrs succeeds, so the list is freed on every return below.
    const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);
    std::vector<InterfaceAddress> addresses;
    for (const ifaddrs* entry = raw; entry != nullptr; entry = entry->ifa_next) {
        // Entries without an address, and IPv6 or other families, are skipped; the cast below
        // relies on AF_INET.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0) continue;
        std::string text = DottedText(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr);
        if (!text.empty()) addresses.push_back({std::move(text), (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
    return addresses;
}

}  // namespace

std::vector<std::string> InterfaceAddresses() {
    std::vector<std::string> texts;
    for (InterfaceAddress& address : UpAddresses()) texts.push_back(std::move(address.text));
    return texts;
}

std::string FirstInterfaceAddress() {
    std::string loopback;
    for (InterfaceAddress& address : UpAddresses()) {
        if (!address.loopback) return std::move(address.text);
        if (loopback.empty()) loopback = std::move(address.text);
    }
    return loopback;
}

std::string RouteSourceAddress(const std::string& target) {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(53);
    // inet_pton gives 1 only for a dotted IPv4 address, so "localhost" or an IPv6 text gives "".
    if (::inet_pton(AF_INET, target.c_str(), &destination.sin_addr) != 1) return {};
    const win::FileHandle udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!udp.IsOpen()) return {};
    if (::connect(udp.Get(), reinterpret_cast<const sockaddr*>(&destination), sizeof destination) != 0) return {};
    sockaddr_in own{};
    socklen_t length = sizeof own;
    // After connect, getsockname reports the local address the kernel picked for that route.
    if (::getsockname(udp.Get(), reinterpret_cast<sockaddr*>(&own), &length) != 0) return {};
    return DottedText(own.sin_addr);
}

}  // namespace net
