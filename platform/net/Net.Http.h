#pragma once
// HTTP(S) requests through libcurl. Any thread may call them; each request uses its own handle.
// Certificates are verified, and the proxy variables of the environment apply as they do for
// curl.

#include <chrono>
#include <optional>
#include <string>

namespace net {

struct HttpTimeouts {
    std::chrono::milliseconds connect;  // until the connection (TLS included) is made
    std::chrono::milliseconds total;    // the whole request
};

// The status of a HEAD request to `url` (200, 404, ...), or nothing when no HTTP answer came (no
// name, no connection, a failed TLS handshake, a time-out). Never raises.
std::optional<long> HeadStatus(const std::string& url, const HttpTimeouts& timeouts);

}  // namespace net
