// Which server names are this machine, exactly as stored and in any spelling.

#include "platform/net/Net.LocalServer.h"

#include "platform/net/Net.Interfaces.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using net::ServerNameMatch;

TEST(NetLocalServer, NamesOfThisMachine) {
    const std::string name = win::ComputerName();
    ASSERT_NE(LowerCase(name), UpperCase(name)) << "the computer name has no letters";
    struct Case {
        std::string server;
        bool exact;        // local as stored
        bool anySpelling;  // local in any spelling
    };
    std::vector<Case> cases = {
        {"127.0.0.1", true, true},
        {"localhost", true, true},
        {LowerCase(name), true, true},
        // Other spellings of the same names.
        {"LOCALHOST", false, true},
        {"LocalHost", false, true},
        {UpperCase(name), false, true},
        {" 127.0.0.1", false, true},
        {"localhost\t", false, true},
        {"", false, true},
        {"  ", false, true},
        // Other machines.
        {"127.0.0.2", false, false},
        {"servidor", false, false},
        {"10.0.0.7", false, false},
        {LowerCase(name) + "x", false, false},
        {"localhost.localdomain", false, false},
    };
    // Every address of this machine's interfaces, with and without blanks around it.
    for (const std::string& address : net::InterfaceAddresses()) {
        cases.push_back({address, true, true});
        cases.push_back({" " + address + " ", false, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.server + "]");
        EXPECT_EQ(net::IsLocalServer(c.server, ServerNameMatch::Exact), c.exact);
        EXPECT_EQ(net::IsLocalServer(c.server, ServerNameMatch::AnySpelling), c.anySpelling);
    }
}

}  // namespace
