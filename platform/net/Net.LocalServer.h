#pragma once
// Whether a server name, as a connection definition gives it, names this machine: the one rule
// that both the Firebird client wrapper (which reaches such a server at the loopback address
// with the database's host path) and the migration's locality check use.
//
// This machine's names, tried in this order, each computed only when the earlier ones did not
// match:
//   "127.0.0.1", "localhost", an IPv4 address of one of its interfaces that are up (the address
//   GetIPLocal reports is always one of them), and its computer name (win::ComputerName) in
//   lower case.
// Any thread may call it; it reads the host's interfaces and name on each call.

#include <string>

namespace net {

enum class ServerNameMatch {
    // The name exactly as stored, letters compared case-sensitively: "LOCALHOST" or the computer
    // name in capitals is not this machine. The migration's check that it runs on the server.
    Exact,
    // Blanks around the name ignored, letters in any case (win::SameNameIgnoringCase), and an
    // empty name is this machine too: every spelling by which a client on this machine reaches
    // its own server.
    AnySpelling,
};

// True when `server` names this machine under `match`. Never raises: a computer name that cannot
// be read matches nothing.
bool IsLocalServer(const std::string& server, ServerNameMatch match);

}  // namespace net
