/*
 * Runs HEAD and GET requests through libcurl easy handles, each built by NewHandle with the shared
 * TLS, signal and connect time-out settings and freed by CurlHandle on every return. HttpGet gives
 * libcurl a GetTransfer that OnHeader and OnBody fill while curl_easy_perform runs: OnHeader keeps
 * the reason phrase of the latest status line, and OnBody hands each piece to the caller's sink
 * and progress and counts its bytes. An exception from the sink or progress is parked in the
 * transfer, and the refused write stops libcurl. Once perform returns, that exception is rethrown
 * first; only then do libcurl errors and a short body become ENetHTTPClientException.
 */
#include "platform/net/Net.Http.h"

#include <curl/curl.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

namespace net {
namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// A handle with what every request shares: verified certificates (RR_CA_FILE adds authorities;
// the system's hashed folder of authorities stays in use), no signals, the connect time-out.
CurlHandle NewHandle(const std::string& url, std::chrono::milliseconds connect) {
    // call_once runs the global set-up exactly once, before the first curl_easy_init, even when
    // several threads start requests at the same time.
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle curl(curl_easy_init());
    if (!curl) return curl;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its time-outs, so requests can run on several threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty RR_CA_FILE counts as unset.
    if (const char* caFile = std::getenv("RR_CA_FILE"); caFile != nullptr && *caFile != '\0')
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, caFile);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
    return curl;
}

// State of one GET, shared with libcurl's callbacks.
struct GetTransfer {
    // Kept so that OnBody can ask libcurl for the content length while the body arrives.
    CURL* curl;
    const HttpBodySink& body;
    const HttpProgress& progress;
    HttpAnswer answer;
    // Set by OnBody instead of letting the exception cross libcurl's C frames.
    std::exception_ptr failure;  // raised by `body` or `progress`
};

// Each status line starts a new answer (a redirection, a 100 Continue): keep its reason phrase.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<GetTransfer*>(user);
    const std::string_view line(data, size * count);
    // Every status line overwrites the phrase, so the one kept belongs to the final answer. For
    // "HTTP/1.1 404 Not Found\r\n" the blanks are at 8 and 12, the text from 13 is "Not Found"
    // once the CR LF is stripped; "HTTP/1.1 200\r\n" has no second blank and gives "".
    if (line.substr(0, 5) == "HTTP/") {
        // "HTTP/1.1 404 Not Found\r\n": the reason is what follows the second blank.
        const std::size_t code = line.find(' ');
        const std::size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
        std::string_view text = reason == std::string_view::npos ? std::string_view() : line.substr(reason + 1);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
        transfer.answer.statusText = text;
    }
    // Taking every byte lets the transfer go on; a smaller count would abort it.
    return size * count;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<GetTransfer*>(user);
    const std::size_t bytes = size * count;
    try {
        curl_off_t length = -1;
        curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        transfer.answer.contentLength = length;
        transfer.body(std::string_view(data, bytes));
        // Counted only after the sink has taken the piece, so a piece whose sink raised is not
        // counted.
        transfer.answer.received += static_cast<std::int64_t>(bytes);
        if (transfer.progress) transfer.progress(transfer.answer.contentLength, transfer.answer.received);
        return bytes;
    } catch (...) {
        transfer.failure = std::current_exception();
        // Makes curl_easy_perform stop and return a write error; HttpGet then rethrows `failure`
        // instead.
        return CURL_WRITEFUNC_ERROR;
    }
}

}  // namespace

std::optional<long> HeadStatus(const std::string& url, const HttpTimeouts& timeouts) {
    const CurlHandle curl = NewHandle(url, timeouts.connect);
    if (!curl) return std::nullopt;
    // NOBODY turns the request into a HEAD; no redirection is followed here, so a 301 comes back
    // as 301.
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
    if (curl_easy_perform(curl.get()) != CURLE_OK) return std::nullopt;
    long status = 0;
    if (curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return std::nullopt;
    return status;
}

HttpAnswer HttpGet(const std::string& url, const HttpGetTimeouts& timeouts, const HttpBodySink& body,
                   const HttpProgress& progress) {
    const CurlHandle curl = NewHandle(url, timeouts.connect);
    if (!curl) throw ENetHTTPClientException("libcurl could not create a request");
    // The transfer lives in this frame; the callbacks touch it only inside curl_easy_perform
    // below.
    GetTransfer transfer{curl.get(), body, progress, {}, nullptr};
    // libcurl writes its detailed message here during perform, so the buffer must outlive that
    // call.
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl.get(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    // Only HTTPS, for the request and for every redirection: a downloaded program must come
    // through a verified connection end to end.
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // The response time-out: less than a byte a second for that long ends the request.
    const long silence = static_cast<long>((timeouts.response.count() + 999) / 1000);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, silence);
    curl_easy_setopt(curl.get(), CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
    const CURLcode result = curl_easy_perform(curl.get());
    // Checked before `result`, so the sink's or progress's own exception passes instead of
    // libcurl's write error.
    if (transfer.failure) std::rethrow_exception(transfer.failure);
    if (result != CURLE_OK)
        throw ENetHTTPClientException(*error != '\0' ? std::string(error) : curl_easy_strerror(result));
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &transfer.answer.status);
    curl_off_t length = -1;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    transfer.answer.contentLength = length;
    // A known length of 1000 with 600 bytes received raises "The answer ended after 600 of its
    // 1000 bytes"; a length of -1 skips the check.
    if (length >= 0 && transfer.answer.received != length)
        throw ENetHTTPClientException("The answer ended after " + std::to_string(transfer.answer.received) + " of its " +
                                      std::to_string(length) + " bytes");
    return transfer.answer;
}

}  // namespace net
