#pragma once
// HTTP(S) requests through libcurl. Any thread may call them; each request uses its own handle.
// Certificates are always verified, against the system's authorities plus, when the environment
// variable RR_CA_FILE names a PEM file, the authorities in that file (a private server's own
// certificate, as the tests make one). The proxy variables of the environment apply as they do
// for curl.

#include "platform/rtl/Rtl.Exceptions.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace net {

struct HttpTimeouts {
    std::chrono::milliseconds connect;  // until the connection (TLS included) is made
    std::chrono::milliseconds total;    // the whole request
};

// The status of a HEAD request to `url` (200, 404, ...), or nothing when no HTTP answer came (no
// name, no connection, a failed TLS handshake, a time-out). Never raises.
std::optional<long> HeadStatus(const std::string& url, const HttpTimeouts& timeouts);

// A request that brought no complete answer; the message is libcurl's.
class ENetHTTPClientException : public Exception {
public:
    using Exception::Exception;
};

struct HttpGetTimeouts {
    std::chrono::milliseconds connect;  // until the connection (TLS included) is made
    std::chrono::milliseconds response;  // the longest silence of the server: for its answer, then between body bytes
};

// The final answer of a GET (after redirections).
struct HttpAnswer {
    long status = 0;
    std::string statusText;           // the reason phrase of its status line ("Not Found")
    std::int64_t contentLength = -1;  // -1 when the answer gives none
    std::int64_t received = 0;        // body bytes handed to the caller
};

// Called with each piece of the final answer's body, in order.
using HttpBodySink = std::function<void(std::string_view piece)>;
// Called after each piece: the content length (-1 when unknown) and the body bytes so far.
using HttpProgress = std::function<void(std::int64_t contentLength, std::int64_t received)>;

// Sends one GET request for `url` over HTTP/1.1, following redirections, and returns the final
// answer, whatever its status. Only HTTPS is spoken, for `url` and for every redirection: an
// `http://` address or a redirection to one raises ENetHTTPClientException (libcurl's "Protocol
// "http" not supported or disabled in libcurl"). The answer's whole body has then reached `body`: a body cut short
// (fewer bytes than its content length, a broken chunked body) is a failure. Raises ENetHTTPClientException
// with libcurl's message when no complete answer came (no name, no connection, a certificate
// that does not verify, a time-out, a body cut short); an exception raised by `body` or
// `progress` ends the request and passes unchanged.
HttpAnswer HttpGet(const std::string& url, const HttpGetTimeouts& timeouts, const HttpBodySink& body,
                   const HttpProgress& progress);

}  // namespace net
