/*
 * Decides whether a server name denotes this host, trying the fixed names first, then the
 * interface addresses, then the computer name. The two match modes differ in trimming, case
 * folding and whether an empty name counts.
 */
#include "platform/net/Net.LocalServer.h"

#include "platform/net/Net.Interfaces.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Environment.h"
#include "platform/win/Win.Paths.h"

#include <algorithm>
#include <exception>

namespace net {

bool IsLocalServer(const std::string& server, ServerNameMatch match) {
    const bool exact = match == ServerNameMatch::Exact;
    const std::string name = exact ? server : Trim(server);
    const auto same = [exact](const std::string& a, const std::string& b) {
        return exact ? a == b : win::SameNameIgnoringCase(a, b);
    };
    if (!exact && name.empty()) return true;
    if (name == "127.0.0.1" || same(name, "localhost")) return true;
    const std::vector<std::string> addresses = InterfaceAddresses();
    if (std::find(addresses.begin(), addresses.end(), name) != addresses.end()) return true;
    try {
        // Under Exact, only an all lower-case name can match, since the computer name is lowered
        // first.
        return same(name, LowerCase(win::ComputerName()));
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace net
