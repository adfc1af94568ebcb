// HEAD requests against a tiny HTTP server and a refusing port of 127.0.0.1.

#include "platform/net/Net.Http.h"

#include "support/LocalNetwork.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

constexpr net::HttpTimeouts kTimeouts{5000ms, 10000ms};

TEST(NetHttp, HeadStatusIsWhatTheServerAnswered) {
    NoProxy noProxy;
    LocalHttpServer server;
    EXPECT_EQ(net::HeadStatus(server.Url(), kTimeouts), 404L);
    EXPECT_EQ(server.Requests(), 1);
}

TEST(NetHttp, NoAnswerIsNoStatus) {
    NoProxy noProxy;
    LocalPort closed(false);
    EXPECT_EQ(net::HeadStatus(closed.Url(), kTimeouts), std::nullopt);
    EXPECT_EQ(net::HeadStatus("", kTimeouts), std::nullopt);
    EXPECT_EQ(net::HeadStatus("unknown-scheme://127.0.0.1/", kTimeouts), std::nullopt);
}

}  // namespace
