#pragma once
// The machine's own network view. A prefix is one machine: the program reaches a server of this
// machine on its Windows port (Firebird's 3050), while on the host that server listens wherever
// its fixture or service put it. The prefix records that host port in `<prefix>/ports.ini`:
//
//   [Ports]
//   3050=41873
//
// A machine port without a record is served on the same host port. See docs/prefix.md.

namespace win {

// The machine port of its Firebird server, the one a connection without a port reaches.
inline constexpr int kFirebirdPort = 3050;

// The host port that serves `machinePort` of this machine: the recorded one, else `machinePort`.
// A record that is not a port number (1-65535) raises EOSError naming the file and the value,
// rather than sending the program to some other server.
int HostPort(int machinePort);

// Records that `hostPort` serves `machinePort`, replacing any record. Raises EOSError when the
// file cannot be written and EArgumentException for a number that is not a port.
void SetHostPort(int machinePort, int hostPort);

}  // namespace win
