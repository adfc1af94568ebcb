#pragma once
// The host's own IPv4 addresses, from its real network stack. None of these raises: a failure
// gives "" or an empty list. Any thread may call them; none keeps state.

#include <string>
#include <vector>

namespace net {

// The IPv4 addresses of the host's interfaces that are up, in dotted form and in the order the
// system lists them (the loopback address included).
std::vector<std::string> InterfaceAddresses();

// The address Windows' gethostbyname(own name) gives first: the first address of an interface that
// is up, the loopback one only when there is no other; "" when the host has no IPv4 address.
std::string FirstInterfaceAddress();

// The source address of the route to the IPv4 address `target`, port 53: a UDP socket is
// connected there, which fixes the route and sends nothing. "" when `target` is not a dotted
// IPv4 address or there is no route.
std::string RouteSourceAddress(const std::string& target);

}  // namespace net
