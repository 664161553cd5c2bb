// The download service against the real devserver in each of its level-side modes: what a
// broken or hostile level server can do to a download, over a real socket.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/CurlHttp.h"
#include "support/DevServer.h"
#include "support/MainQueue.h"

namespace evolve::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Starts a DevServer on a small feed file, downloads from it with the curl client and compares the
// result with what the server did. The client hands each result to a MainQueue, so a request
// becomes done only while the test runs that queue. A table covers one download per server mode;
// the tests after it cover the body limit, parallel downloads, cancelling and a server that stops
// first.
const std::string kFeed = R"([{"id":"7","level":1,"puzzle":{"indices":[]},"pieces":[]}])";

// A feed of our own, so the cases do not depend on the shipped levels.
class FeedFile {
public:
    // The process id keeps test processes running side by side apart, and the counter keeps apart
    // the feeds within one process.
    FeedFile() {
        path_ = (fs::temp_directory_path() / ("evolve-feed-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(next_++) + ".json"))
                    .string();
        std::ofstream(path_, std::ios::binary) << kFeed;
    }
    // The tests declare the feed before the server, so the server is destroyed first and its file
    // is there for as long as it runs.
    ~FeedFile() { fs::remove(path_); }
    const std::string& Path() const { return path_; }

private:
    static inline int next_ = 0;
    std::string path_;
};

// Runs one download to its end and returns its result. The queue is declared before the client, so
// the client is destroyed first and cannot post to a queue that is gone. The wait uses EXPECT
// because gtest's ASSERT macros work only in functions returning void.
HttpResult Download(const std::string& url, HttpOptions options) {
    MainQueue queue;
    auto http = CreateCurlHttpClient(queue.Poster());
    auto request = http->Get(url, options);
    EXPECT_TRUE(queue.RunUntil([&] { return request->done; }, 20s)) << "no result";
    return request->result;
}

struct ModeCase {
    const char* name;
    const char* mode;  // "" behaves
    const char* path;
    bool ok;
    // 0 when no HTTP answer was read. A failed download can still carry 200, because the status
    // arrives before the body goes wrong.
    long status;
    const char* error;  // a part of the error text ("" when ok)
};

class CurlHttpAgainstDevServer : public ::testing::TestWithParam<ModeCase> {};

TEST_P(CurlHttpAgainstDevServer, EndsAsTheServerBehaves) {
    const ModeCase& c = GetParam();
    FeedFile feed;
    DevServerOptions so;
    so.levelsFile = feed.Path();
    // An empty mode leaves the misbehave list empty, so the server acts normally.
    if (*c.mode) so.misbehave = {c.mode};
    // Well below the 5000 ms limit set further down, so the Slow row must succeed in spite of the
    // delay.
    so.slowMs = 600;
    DevServer server(so);
    ASSERT_TRUE(server.Running()) << server.Error();

    HttpOptions options;
    options.connectTimeoutMs = 2000;
    // The silent row can end only by its time-out, so a short one keeps the test quick; 500 ms is
    // the "0.5 s" in its expected error.
    options.totalTimeoutMs = std::string(c.mode) == "silent" ? 500 : 5000;
    HttpResult r = Download(server.LevelUrl(c.path), options);
    EXPECT_EQ(r.ok, c.ok) << r.error;
    EXPECT_EQ(r.status, c.status) << r.error;
    if (c.ok) {
        EXPECT_TRUE(r.error.empty());
        if (std::string(c.mode) == "garbage") {
            // The bytes are handed over as they came; judging them is the reader's job.
            EXPECT_EQ(r.body.size(), 26u);
            EXPECT_EQ(r.body[0], '\0');
        } else {
            EXPECT_EQ(r.body, kFeed);
        }
    } else {
        // Part of the body may have arrived, as in the Truncated row, but a failed download must
        // not hand it over.
        EXPECT_TRUE(r.body.empty());
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
    }
}

// No row sets a body limit, so the 1048576 bytes (1024 * 1024) in the errors are the default. It
// must hold both for a chunked body, whose size is not announced, and for one with a declared
// length. The redirect rows keep the 302 of the last answer.
INSTANTIATE_TEST_SUITE_P(
    Http, CurlHttpAgainstDevServer,
    ::testing::Values(
        ModeCase{"Feed", "", "/api", true, 200, ""},
        ModeCase{"OtherPath", "", "/levels.json", false, 404, "HTTP 404"},
        ModeCase{"QueryKeepsThePath", "", "/api?x=1", true, 200, ""},
        ModeCase{"Slow", "slow", "/api", true, 200, ""},
        ModeCase{"Garbage", "garbage", "/api", true, 200, ""},
        ModeCase{"NotFound", "404", "/api", false, 404, "HTTP 404"},
        ModeCase{"ServerError", "500", "/api", false, 500, "HTTP 500"},
        ModeCase{"Truncated", "truncated", "/api", false, 200, "bytes remaining"},
        ModeCase{"NotHttp", "not-http", "/api", false, 0, "answer is not HTTP"},
        ModeCase{"HugeChunked", "huge", "/api", false, 200, "body larger than 1048576 bytes"},
        ModeCase{"HugeWithLength", "huge-length", "/api", false, 200,
                 "body larger than 1048576 bytes"},
        ModeCase{"RedirectToFile", "redirect-file", "/api", false, 302, "redirect refused"},
        ModeCase{"RedirectLoop", "redirect-loop", "/api", false, 302, "more than 5 redirects"},
        ModeCase{"Silent", "silent", "/api", false, 0, "timed out after 0.5 s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CurlHttpAgainstDevServer, BodyCapIsInclusive) {
    FeedFile feed;
    DevServerOptions so;
    so.levelsFile = feed.Path();
    DevServer server(so);
    ASSERT_TRUE(server.Running()) << server.Error();
    HttpOptions exact;
    // A body of exactly the limit passes; with the limit one byte lower, the same feed must fail.
    exact.maxBodyBytes = kFeed.size();
    EXPECT_TRUE(Download(server.LevelUrl(), exact).ok);
    HttpOptions under = exact;
    under.maxBodyBytes = kFeed.size() - 1;
    HttpResult r = Download(server.LevelUrl(), under);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("body larger than"), std::string::npos) << r.error;
}

TEST(CurlHttpAgainstDevServer, SeveralDownloadsAtOnceEachGetTheirOwnResult) {
    FeedFile feed;
    DevServerOptions so;
    so.levelsFile = feed.Path();
    DevServer server(so);
    ASSERT_TRUE(server.Running()) << server.Error();
    MainQueue queue;
    auto http = CreateCurlHttpClient(queue.Poster());
    // All three start on one client before any is waited for. The failing one sits in the middle,
    // so a mixed-up result would show.
    auto good = http->Get(server.LevelUrl(), {});
    auto missing = http->Get(server.LevelUrl("/nope"), {});
    auto good2 = http->Get(server.LevelUrl(), {});
    ASSERT_TRUE(queue.RunUntil([&] { return good->done && missing->done && good2->done; }, 20s));
    EXPECT_EQ(good->result.body, kFeed);
    EXPECT_EQ(good2->result.body, kFeed);
    EXPECT_EQ(missing->result.error, "HTTP 404");
}

TEST(CurlHttpAgainstDevServer, CancelMidTransferStopsPromptly) {
    FeedFile feed;
    DevServerOptions so;
    so.levelsFile = feed.Path();
    so.misbehave = {"slow"};
    so.slowMs = 20'000;  // bytes keep trickling in: the transfer is busy, not idle
    DevServer server(so);
    ASSERT_TRUE(server.Running()) << server.Error();
    MainQueue queue;
    auto http = CreateCurlHttpClient(queue.Poster());
    auto request = http->Get(server.LevelUrl(), {});
    // Gives the transfer time to start, so that Cancel meets it halfway.
    std::this_thread::sleep_for(300ms);
    request->Cancel();
    Clock::time_point start = Clock::now();
    // Destroying the client must not wait for the rest of the body, which the server stretches
    // over 20 seconds.
    http.reset();
    EXPECT_LT(Clock::now() - start, 1s);
    // The queue has not been run before, so a count of 0 means the cancelled download posted
    // nothing.
    EXPECT_EQ(queue.RunPending(), 0u);
    EXPECT_FALSE(request->done);
}

TEST(CurlHttpAgainstDevServer, ServerStopsCleanlyWithAClientWaiting) {
    DevServerOptions so;
    so.misbehave = {"silent"};
    DevServer server(so);
    ASSERT_TRUE(server.Running()) << server.Error();
    MainQueue queue;
    auto http = CreateCurlHttpClient(queue.Poster());
    auto request = http->Get(server.LevelUrl(), {});
    std::this_thread::sleep_for(200ms);
    // Stop must succeed while a client is still connected and waiting for its answer.
    EXPECT_EQ(server.Stop(), 0);
    // The server going away ends the download with an error, well before its time-out.
    ASSERT_TRUE(queue.RunUntil([&] { return request->done; }, 10s));
    EXPECT_FALSE(request->result.ok);
}

}  // namespace
}  // namespace evolve::test
