#pragma once
// An ICMP echo client on the host's real network stack. Any thread may call it; concurrent pings
// of one process tell their replies apart.

#include <string>

namespace net {

// Sends one ICMP echo request of 24 bytes (the 8-byte header, sequence 0, 16 zero bytes) to
// `host` (a name or a dotted IPv4 address, resolved to IPv4) and waits at most `timeoutMs`
// milliseconds. True only when an echo reply came back in time; every failure (unknown host, no
// route, time-out, no permission to send ICMP) is false.
bool Ping(const std::string& host, int timeoutMs);

}  // namespace net
