#include "framework/Padrao.Utils.h"

#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Environment.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.SystemVersion.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

// Public defaults of the Internet checks; the environment variables override them with a list
// separated by ";".
constexpr const char* DefaultCheckUrls = "https://www.microsoft.com/;https://www.google.com/";
constexpr const char* DefaultResolvers = "8.8.8.8;1.1.1.1";
constexpr const char* CheckUrlsVariable = "RR_INTERNET_CHECK_URLS";
constexpr const char* ResolversVariable = "RR_INTERNET_CHECK_RESOLVERS";

constexpr int FirstResolverTimeoutMs = 1200;
constexpr int SecondResolverTimeoutMs = 1800;
constexpr long UrlConnectTimeoutMs = 5000;
constexpr long UrlTotalTimeoutMs = 10000;
constexpr std::size_t MaxComputerNameLength = 15;
constexpr std::size_t EchoPacketSize = 24;  // the ICMP message: 8-byte header, 16 zero bytes


// Every item between ";" separators, empty ones included.
std::vector<std::string> Split(std::string_view text) {
    std::vector<std::string> items;
    for (;;) {
        const std::size_t separator = text.find(';');
        items.emplace_back(text.substr(0, separator));
        if (separator == std::string_view::npos) return items;
        text.remove_prefix(separator + 1);
    }
}

// The non-blank items of a configuration list, from the environment or the default.
std::vector<std::string> ConfiguredList(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    std::vector<std::string> list;
    for (const std::string& item : Split(value != nullptr && *value != '\0' ? value : fallback))
        if (!Trim(item).empty()) list.emplace_back(Trim(item));
    return list;
}

struct AddrInfoDeleter {
    void operator()(addrinfo* info) const { ::freeaddrinfo(info); }
};
struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};
struct Pcre2CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct Pcre2MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

std::string DottedText(const in_addr& address) {
    std::array<char, INET_ADDRSTRLEN> text{};
    if (::inet_ntop(AF_INET, &address, text.data(), static_cast<socklen_t>(text.size())) == nullptr) return {};
    return text.data();
}

// The source address of the route to `resolver` port 53: a UDP connect fixes the route and
// sends nothing.
std::string RouteSourceAddress(const std::string& resolver) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(53);
    if (::inet_pton(AF_INET, resolver.c_str(), &target.sin_addr) != 1) return {};
    const win::FileHandle udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!udp.IsOpen()) return {};
    if (::connect(udp.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) return {};
    sockaddr_in own{};
    socklen_t length = sizeof own;
    if (::getsockname(udp.Get(), reinterpret_cast<sockaddr*>(&own), &length) != 0) return {};
    return DottedText(own.sin_addr);
}

// The host's first IPv4 address as gethostbyname(own name) gives it on Windows: an address of an
// interface that is up, the loopback one only when there is no other.
std::string FirstInterfaceAddress() {
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) return {};
    const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);
    std::string loopback;
    for (const ifaddrs* entry = raw; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) {
            if (loopback.empty()) loopback = DottedText(address->sin_addr);
            continue;
        }
        if (std::string text = DottedText(address->sin_addr); !text.empty()) return text;
    }
    return loopback;
}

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

// True when the URL answers at all: any HTTP status counts, as a forced connection check does.
bool UrlAnswers(const std::string& url) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return false;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, UrlConnectTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, UrlTotalTimeoutMs);
    return curl_easy_perform(curl.get()) == CURLE_OK;
}

}  // namespace

bool ListaEmailsValida(const std::string& AEmails) {
    static const std::unique_ptr<pcre2_code, Pcre2CodeDeleter> pattern = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        constexpr std::string_view text = R"(^[a-zA-Z0-9._%+\-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}$)";
        return std::unique_ptr<pcre2_code, Pcre2CodeDeleter>(pcre2_compile(
            reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, &error, &offset, nullptr));
    }();
    if (!pattern || Trim(AEmails).empty()) return false;
    const std::unique_ptr<pcre2_match_data, Pcre2MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(pattern.get(), nullptr));
    if (!match) return false;
    for (const std::string& item : Split(AEmails)) {
        if (Trim(item).empty()) return false;
        if (pcre2_match(pattern.get(), reinterpret_cast<PCRE2_SPTR>(item.data()), item.size(), 0, PCRE2_NOTEMPTY,
                        match.get(), nullptr) < 0)
            return false;
    }
    return true;
}

std::string GetNomeComputador() {
    // Linux has no remote-desktop session whose client has a computer name (an SSH session only
    // knows the client's address), so the name is always the local one.
    try {
        return win::ComputerName().substr(0, MaxComputerNameLength);
    } catch (...) {
        return {};
    }
}

std::string GetIPLocal() {
    const std::vector<std::string> resolvers = ConfiguredList(ResolversVariable, DefaultResolvers);
    std::string address = resolvers.empty() ? std::string() : RouteSourceAddress(resolvers.front());
    if (address.empty()) address = FirstInterfaceAddress();
    return address;
}

bool EhWindows8OuSuperior() {
    const win::SystemVersion version = win::GetSystemVersion();
    return version.major > 6 || (version.major == 6 && version.minor >= 2);
}

bool PingHost(const std::string& AHost, int ATimeout) {
    try {
        return Ping(AHost, ATimeout);
    } catch (...) {
        return false;
    }
}

bool VerificarInternetPorURL() {
    try {
        for (const std::string& url : ConfiguredList(CheckUrlsVariable, DefaultCheckUrls))
            if (UrlAnswers(url)) return true;
    } catch (...) {
    }
    return false;
}

bool VerificarInternetPorPing() {
    const std::vector<std::string> resolvers = ConfiguredList(ResolversVariable, DefaultResolvers);
    constexpr std::array<int, 2> timeouts{FirstResolverTimeoutMs, SecondResolverTimeoutMs};
    for (std::size_t i = 0; i < resolvers.size() && i < timeouts.size(); ++i)
        if (PingHost(resolvers[i], timeouts[i])) return true;
    return false;
}

bool TemConexaoInternet() {
    return EhWindows8OuSuperior() ? VerificarInternetPorURL() : VerificarInternetPorPing();
}

bool EhProgramador() {
    try {
        return win::FileExists(GetDiretorioAplicacao() + "Eh.Programador");
    } catch (...) {
        return false;
    }
}

std::string GetDiretorioAplicacao() {
    return TPath::IncludeTrailingPathDelimiter(win::GetModuleFolder());
}

std::string MontarLinhaComando(const std::string& AProcessPath, const std::string& AParams) {
    if (Trim(AParams).empty()) return AProcessPath;
    return "\"" + AProcessPath + "\" " + AParams;
}
