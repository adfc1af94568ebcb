// The host's IPv4 addresses as its network stack reports them.

#include "platform/net/Net.Interfaces.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The IPv4 addresses of the interfaces that are up, from getifaddrs, loopback ones apart.
struct Addresses {
    std::vector<std::string> others;
    std::vector<std::string> loopback;
};
Addresses HostAddresses() {
    Addresses found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
        (entry->ifa_flags & IFF_LOOPBACK ? found.loopback : found.others).emplace_back(text);
    }
    ::freeifaddrs(list);
    return found;
}

TEST(NetInterfaces, InterfaceAddressesAreTheUpIPv4OnesLoopbackIncluded) {
    const Addresses host = HostAddresses();
    std::vector<std::string> expected = host.others;
    expected.insert(expected.end(), host.loopback.begin(), host.loopback.end());
    std::vector<std::string> listed = net::InterfaceAddresses();
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "127.0.0.1"), listed.end());
}

TEST(NetInterfaces, FirstInterfaceAddressIsLoopbackOnlyWhenThereIsNoOther) {
    const Addresses host = HostAddresses();
    if (!host.others.empty()) EXPECT_EQ(net::FirstInterfaceAddress(), host.others.front());
    else EXPECT_EQ(net::FirstInterfaceAddress(), host.loopback.empty() ? "" : host.loopback.front());
}

TEST(NetInterfaces, RouteSourceAddress) {
    // The route to an address of this machine starts at that address.
    for (const std::string& own : net::InterfaceAddresses()) EXPECT_EQ(net::RouteSourceAddress(own), own) << own;
    // No dotted IPv4 address, no route.
    for (const char* target : {"", "not-an-address", "localhost", "::1", "256.1.1.1"})
        EXPECT_EQ(net::RouteSourceAddress(target), "") << target;
}

}  // namespace
