// The ICMP echo client against this machine, names that resolve to nothing, and an address that
// never answers.

#include "platform/net/Net.Ping.h"

#include "support/LocalNetwork.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::MachineAllowsPing;

TEST(NetPing, ThisMachineAnswersWhenPingingIsAllowed) {
    const bool allowed = MachineAllowsPing();
    EXPECT_EQ(net::Ping("127.0.0.1", 1000), allowed);
    EXPECT_EQ(net::Ping("localhost", 1000), allowed);
}

TEST(NetPing, AHostThatResolvesToNothingIsFalse) {
    EXPECT_FALSE(net::Ping("", 1000));
    EXPECT_FALSE(net::Ping("no-such-host.invalid", 1000));
}

TEST(NetPing, NoReplyIsFalseOnceTheTimeOutIsOver) {
    const auto start = Clock::now();
    EXPECT_FALSE(net::Ping(testing_support::kBlackhole, 300));
    EXPECT_LT(Clock::now() - start, 300ms + 700ms);
}

}  // namespace
