// HEAD requests against a tiny HTTP server and a refusing port of 127.0.0.1; GET requests against
// a real HTTPS server of 127.0.0.1 (support/HttpsServer.h) with its own certificate.

#include "platform/net/Net.Http.h"

#include "support/HttpsServer.h"
#include "support/LocalNetwork.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace testing_support;
namespace fs = std::filesystem;

// Two durations passed to every HeadStatus call here; kGetTimeouts plays the same part for
// HttpGet.
constexpr net::HttpTimeouts kTimeouts{5000ms, 10000ms};
constexpr net::HttpGetTimeouts kGetTimeouts{3000ms, 30000ms};

TEST(NetHttp, HeadStatusIsWhatTheServerAnswered) {
    NoProxy noProxy;
    LocalHttpServer server;
    // The server's 404 comes back as a status rather than an error, and exactly one request
    // reaches the server.
    EXPECT_EQ(net::HeadStatus(server.Url(), kTimeouts), 404L);
    EXPECT_EQ(server.Requests(), 1);
}

TEST(NetHttp, NoAnswerIsNoStatus) {
    NoProxy noProxy;
    LocalPort closed(false);
    // A refused connection, an empty URL and an unknown scheme each give nullopt instead of
    // throwing.
    EXPECT_EQ(net::HeadStatus(closed.Url(), kTimeouts), std::nullopt);
    EXPECT_EQ(net::HeadStatus("", kTimeouts), std::nullopt);
    EXPECT_EQ(net::HeadStatus("unknown-scheme://127.0.0.1/", kTimeouts), std::nullopt);
}

// A folder with `file` of `size` bytes of a fixed pattern, served over HTTPS.
class Served {
public:
    // Fills the file so that byte k is k % 251 and keeps a copy in FBytes, so a download can be
    // compared byte for byte; the ScratchDir member owns the folder.
    Served(const std::string& file, std::size_t size) : FRoot("rr-served") {
        FBytes.resize(size);
        for (std::size_t k = 0; k < size; ++k) FBytes[k] = static_cast<char>(k % 251);
        fs::create_directories((FRoot.Path() / file).parent_path());
        std::ofstream(FRoot.Path() / file, std::ios::binary).write(FBytes.data(), static_cast<std::streamsize>(size));
    }
    const fs::path& Root() const { return FRoot.Path(); }
    const std::string& Bytes() const { return FBytes; }

private:
    ScratchDir FRoot;
    std::string FBytes;
};

// What a GET handed over: the body, and every progress call.
struct Received {
    std::string body;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    net::HttpAnswer answer;
};

// Collects every body piece in order, and every progress call as a (length, received) pair, next
// to the returned answer.
Received Get(const std::string& url) {
    Received r;
    r.answer = net::HttpGet(
        url, kGetTimeouts, [&](std::string_view piece) { r.body.append(piece); },
        [&](std::int64_t length, std::int64_t received) { r.progress.emplace_back(length, received); });
    return r;
}

TEST(NetHttpGet, AnswersWithTheirWholeBody) {
    NoProxy noProxy;
    // 3 MiB plus 17 bytes, which is 3145745 bytes in all.
    const Served served("dir/file.bin", 3 * 1024 * 1024 + 17);
    HttpsServer server(served.Root());
    const std::int64_t size = static_cast<std::int64_t>(served.Bytes().size());
    struct Case {
        const char* path;
        long status;
        const char* statusText;
        std::int64_t contentLength;  // in the answer and in every progress call
    } cases[] = {
        {"/dir/file.bin", 200, "OK", size},
        {"/redirect/dir/file.bin", 200, "OK", size},  // followed
        {"/nolength/dir/file.bin", 200, "OK", -1},    // ended by the end of the connection
    };
    // For all three paths the body and the received count equal the file size; only contentLength
    // differs, and it is -1 when the answer gives no length.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Received r = Get(server.Url() + c.path);
        EXPECT_EQ(r.answer.status, c.status);
        EXPECT_EQ(r.answer.statusText, c.statusText);
        EXPECT_EQ(r.answer.contentLength, c.contentLength);
        EXPECT_EQ(r.answer.received, size);
        EXPECT_TRUE(r.body == served.Bytes());
        ASSERT_FALSE(r.progress.empty());
        // The last progress call reports the full size received, for example (3145745, 3145745) on
        // the plain path and (-1, 3145745) on the path without a length.
        EXPECT_EQ(r.progress.back(), std::make_pair(c.contentLength, size));
        for (const auto& [length, received] : r.progress) EXPECT_EQ(length, c.contentLength);
    }
}

TEST(NetHttpGet, AnotherStatusIsAnAnswerWithItsReason) {
    NoProxy noProxy;
    const Served served("file.bin", 10);
    HttpsServer server(served.Root());
    // A 404 still returns normally, with the server's reason phrase and its error body handed to
    // the sink.
    const Received r = Get(server.Url() + "/missing.bin");
    EXPECT_EQ(r.answer.status, 404);
    EXPECT_EQ(r.answer.statusText, "Not Found");
    EXPECT_EQ(r.body, "no such file\n");
}

TEST(NetHttpGet, NoCompleteAnswerRaisesWithLibcurlsMessage) {
    NoProxy noProxy;
    const Served served("file.bin", 1024 * 1024);
    HttpsServer trusted(served.Root());
    LocalPort closed(false);
    const std::string refused = "https://127.0.0.1:" + closed.Url().substr(std::string("http://127.0.0.1:").size());
    struct Case {
        std::string url;
        const char* message;  // a part of libcurl's message
    } cases[] = {
        {trusted.Url() + "/cut/file.bin", "transfer closed with 524288 bytes remaining"},
        {refused + "file.bin", "Couldn't connect to server"},
        // only HTTPS, also where a redirection leads
        {closed.Url() + "file.bin", "Protocol \"http\" not supported"},
        {trusted.Url() + "/redirect/" + closed.Url() + "file.bin", "Protocol \"http\" not supported"},
    };
    // The /cut path of the 1 MiB file leaves 524288 bytes, half of 1048576, unsent, and libcurl's
    // message reports that count as remaining.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        try {
            Get(c.url);
            ADD_FAILURE() << "no exception";
        } catch (const net::ENetHTTPClientException& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
}

TEST(NetHttpGet, CertificatesAreVerified) {
    NoProxy noProxy;
    const Served served("file.bin", 10);
    HttpsServer untrusted(served.Root(), false);
    // RR_CA_FILE is unset for this scope, and the server is built with false, so certificate
    // verification fails with libcurl's self-signed message.
    ScopedEnv noCaFile("RR_CA_FILE", nullptr);
    try {
        Get(untrusted.Url() + "/file.bin");
        ADD_FAILURE() << "no exception";
    } catch (const net::ENetHTTPClientException& e) {
        EXPECT_NE(e.Message().find("self-signed certificate"), std::string::npos) << e.Message();
    }
}

TEST(NetHttpGet, AFailingSinkEndsTheRequestWithItsException) {
    NoProxy noProxy;
    const Served served("file.bin", 2 * 1024 * 1024);
    HttpsServer server(served.Root());
    // The sink throws on its second piece; pieces staying at 2 shows that no piece is delivered
    // after the throw, and the EOSError itself reaches the caller even with an empty progress
    // callback.
    int pieces = 0;
    EXPECT_THROW(net::HttpGet(
                     server.Url() + "/file.bin", kGetTimeouts,
                     [&](std::string_view) {
                         if (++pieces == 2) throw EOSError("disk full", 112);
                     },
                     {}),
                 EOSError);
    EXPECT_EQ(pieces, 2);
}

}  // namespace
