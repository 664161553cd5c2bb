// The download service against real sockets: refused addresses, a server that is down or never
// answers, cancelling and shutting down while transfers run. The hostile-server cases run
// against the devserver in CurlHttpDevServerTest.cpp.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "platform/CurlHttp.h"
#include "support/MainQueue.h"

namespace evolve::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A loopback port that accepts connections into the kernel's backlog and never answers.
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            ADD_FAILURE() << "cannot listen on loopback";
        port_ = ntohs(a.sin_port);
    }
    ~SilentListener() { Close(); }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

HttpOptions Short(long totalMs = 400) {
    HttpOptions o;
    o.connectTimeoutMs = 1000;
    o.totalTimeoutMs = totalMs;
    return o;
}

struct RefusedCase {
    const char* name;
    const char* url;
    const char* error;
};

class CurlHttpRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CurlHttpRefused, EndsInAnErrorWithoutAResponse) {
    MainQueue queue;
    auto http = CreateCurlHttpClient(queue.Poster());
    auto request = http->Get(GetParam().url, Short());
    ASSERT_TRUE(queue.RunUntil([&] { return request->done; }, 10s));
    EXPECT_FALSE(request->result.ok);
    EXPECT_EQ(request->result.status, 0);
    EXPECT_TRUE(request->result.body.empty());
    EXPECT_NE(request->result.error.find(GetParam().error), std::string::npos)
        << request->result.error;
}

INSTANTIATE_TEST_SUITE_P(
    Http, CurlHttpRefused,
    ::testing::Values(RefusedCase{"File", "file:///etc/passwd", "only http and https"},
                      RefusedCase{"Ftp", "ftp://127.0.0.1/x", "only http and https"},
                      RefusedCase{"Gopher", "gopher://127.0.0.1/", "only http and https"},
                      RefusedCase{"Empty", "", ""}, RefusedCase{"NotAnAddress", "http://", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CurlHttp, ServerDownIsAnError) {
    SilentListener listener;
    std::string url = listener.Url();
    listener.Close();  // nothing listens on that port any more
    MainQueue queue;
    auto http = CreateCurlHttpClient(queue.Poster());
    auto request = http->Get(url, Short(5000));
    ASSERT_TRUE(queue.RunUntil([&] { return request->done; }, 10s));
    EXPECT_FALSE(request->result.ok);
    EXPECT_EQ(request->result.status, 0);
    EXPECT_FALSE(request->result.error.empty());
}

TEST(CurlHttp, GetReturnsAtOnceAndASilentServerTimesOut) {
    SilentListener listener;
    MainQueue queue;
    auto http = CreateCurlHttpClient(queue.Poster());
    Clock::time_point start = Clock::now();
    auto request = http->Get(listener.Url(), Short(1000));
    // The caller is a frame: it must not wait for the network at all. (A caller that waited
    // would be held the whole second; the margin is for a machine busy with other tests.)
    EXPECT_LT(Clock::now() - start, 500ms);
    EXPECT_FALSE(request->done);
    ASSERT_TRUE(queue.RunUntil([&] { return request->done; }, 10s));
    EXPECT_FALSE(request->result.ok);
    EXPECT_EQ(request->result.error, "timed out after 1 s");
    // curl's own clock may end the wait a fraction of a millisecond before ours says it is due.
    EXPECT_GE(Clock::now() - start, 990ms);
}

// The run's own bound (--download-timeout) over the caller's 30 s, and its text names it.
TEST(CurlHttp, TheClientsBoundReplacesTheCallersTimeOut) {
    SilentListener listener;
    MainQueue queue;
    auto http = CreateCurlHttpClient(queue.Poster(), 300);
    Clock::time_point start = Clock::now();
    auto request = http->Get(listener.Url(), HttpOptions{});
    ASSERT_TRUE(queue.RunUntil([&] { return request->done; }, 10s));
    EXPECT_EQ(request->result.error, "timed out after 0.3 s");
    EXPECT_GE(Clock::now() - start, 290ms);
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST(CurlHttp, ResultArrivesOnlyThroughTheQueue) {
    SilentListener listener;
    MainQueue queue;
    auto http = CreateCurlHttpClient(queue.Poster());
    auto request = http->Get(listener.Url(), Short(200));
    ASSERT_TRUE(queue.WaitForTask(10s));
    // Posted but not yet run on "the main thread": the request is untouched.
    EXPECT_FALSE(request->done);
    EXPECT_TRUE(request->result.error.empty());
    queue.RunPending();
    EXPECT_TRUE(request->done);
}

TEST(CurlHttp, CancelledRequestIsAbortedAndDropped) {
    SilentListener listener;
    MainQueue queue;
    auto http = CreateCurlHttpClient(queue.Poster());
    auto request = http->Get(listener.Url(), Short(30'000));
    auto other = http->Get(listener.Url(), Short(300));
    request->Cancel();
    // The other transfer ends by its time-out; the cancelled one posts nothing at all.
    ASSERT_TRUE(queue.RunUntil([&] { return other->done; }, 10s));
    Clock::time_point start = Clock::now();
    http.reset();
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(queue.RunPending(), 0u);
    EXPECT_FALSE(request->done);
    EXPECT_TRUE(request->result.error.empty());
}

TEST(CurlHttp, CancelAfterTheResultWasPostedDropsIt) {
    SilentListener listener;
    MainQueue queue;
    auto http = CreateCurlHttpClient(queue.Poster());
    auto request = http->Get(listener.Url(), Short(200));
    ASSERT_TRUE(queue.WaitForTask(10s));
    request->Cancel();  // the component went between the post and the next frame
    queue.RunPending();
    EXPECT_FALSE(request->done);
}

TEST(CurlHttp, DestructorAbortsAndJoinsTransfersInFlight) {
    SilentListener listener;
    MainQueue queue;
    auto http = CreateCurlHttpClient(queue.Poster());
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < 4; ++i) requests.push_back(http->Get(listener.Url(), Short(30'000)));
    std::this_thread::sleep_for(100ms);  // let them connect and start waiting
    Clock::time_point start = Clock::now();
    http.reset();
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(queue.RunPending(), 0u);
    for (auto& r : requests) EXPECT_FALSE(r->done);
}

}  // namespace
}  // namespace evolve::test
