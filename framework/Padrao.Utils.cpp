/*
 * Implements the stateless system helpers: e-mail list validation with a PCRE2 pattern, the
 * computer name and local address, a version check, and two Internet checks chosen by that
 * version. The addresses and resolvers used by the checks come from ConfiguredList. It reads an
 * environment variable on every call and falls back to the built-in defaults when the variable is
 * unset or empty.
 */
#include "framework/Padrao.Utils.h"

#include "platform/net/Net.Http.h"
#include "platform/net/Net.Interfaces.h"
#include "platform/net/Net.Ping.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Environment.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.SystemVersion.h"

// pcre2.h requires the code unit width to be set before it is included; 8 selects the byte-string
// functions used below.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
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
constexpr net::HttpTimeouts UrlTimeouts{std::chrono::milliseconds(5000), std::chrono::milliseconds(10000)};
constexpr std::size_t MaxComputerNameLength = 15;

// Every item between ";" separators, empty ones included.
std::vector<std::string> Split(std::string_view text) {
    std::vector<std::string> items;
    for (;;) {
        const std::size_t separator = text.find(';');
        // Each item is the text up to the next ";": "a;;b" gives "a", "" and "b", "a;" ends with
        // "", and "" gives one empty item.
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

struct Pcre2CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct Pcre2MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

bool ListaEmailsValida(const std::string& AEmails) {
    // The pattern is compiled once, on the first call; if compilation fails, the pointer stays
    // null and every call returns false.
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
        // A negative result, meaning no match or an error, rejects the whole list.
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
        // Longer names are cut to their first 15 characters; a failure to read the name gives an
        // empty text.
        return win::ComputerName().substr(0, MaxComputerNameLength);
    } catch (...) {
        return {};
    }
}

std::string GetIPLocal() {
    const std::vector<std::string> resolvers = ConfiguredList(ResolversVariable, DefaultResolvers);
    // Only the first resolver is asked for a route; with no resolver configured, or no route
    // found, the host's interfaces are used instead.
    std::string address = resolvers.empty() ? std::string() : net::RouteSourceAddress(resolvers.front());
    if (address.empty()) address = net::FirstInterfaceAddress();
    return address;
}

bool EhWindows8OuSuperior() {
    const win::SystemVersion version = win::GetSystemVersion();
    // 6.2 or any later version passes: 6.1 gives false, while 6.2 and 10.0 give true.
    return version.major > 6 || (version.major == 6 && version.minor >= 2);
}

bool PingHost(const std::string& AHost, int ATimeout) {
    try {
        return net::Ping(AHost, ATimeout);
    } catch (...) {
        return false;
    }
}

bool VerificarInternetPorURL() {
    try {
        // Addresses are tried in order and the first answer ends the check; an exception from any
        // of them ends it with false and skips the rest.
        for (const std::string& url : ConfiguredList(CheckUrlsVariable, DefaultCheckUrls))
            // Any HTTP status counts: only reachability matters, as in a forced connection check.
            if (net::HeadStatus(url, UrlTimeouts)) return true;
    } catch (...) {
    }
    return false;
}

bool VerificarInternetPorPing() {
    const std::vector<std::string> resolvers = ConfiguredList(ResolversVariable, DefaultResolvers);
    constexpr std::array<int, 2> timeouts{FirstResolverTimeoutMs, SecondResolverTimeoutMs};
    // Only the first two resolvers are pinged, each with its own time-out; any further ones are
    // ignored.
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
    // For example, "app.exe" with "" gives app.exe unquoted, and with "-x" gives app.exe in double
    // quotes followed by a blank and -x.
    if (Trim(AParams).empty()) return AProcessPath;
    return "\"" + AProcessPath + "\" " + AParams;
}
