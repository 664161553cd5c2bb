// The devserver's promotion side over real sockets: the message each WebSocket client gets,
// crash reports stored one file each, and which picture paths are served.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>  // before Asio: Boost 1.74 with g++ 12 in C++20

#include "RawHttp.h"
#include "support/DevServer.h"

namespace evolve::test {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, which the picture comparison needs. A file that cannot
// be opened reads as an empty string.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Line ends at the end of the file are cut off, because the tests expect the message on the wire
// without them.
std::string ShippedPromotion() {
    std::string text = ReadText(std::string(EVOLVE_SOURCE_DIR) + "/data/promotion.txt");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Starts with one empty piece and opens another at each '@', so empty fields are kept: "1@@x"
// gives "1", "" and "x", and an empty message gives one empty piece. The checks on four pieces
// depend on this.
std::vector<std::string> Pieces(const std::string& message) {
    std::vector<std::string> out(1);
    for (char c : message) {
        if (c == '@')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// A minimal WebSocket client: every step has a deadline, so a silent server fails the test
// instead of hanging it.
class WsClient {
public:
    // Connecting and the WebSocket handshake form one step under one deadline. The handler is
    // called once: with the error if the connect fails, otherwise by the handshake.
    bool Connect(int port) {
        return Step([&](auto done) {
            ws_.next_layer().async_connect(
                tcp::endpoint(net::ip::make_address("127.0.0.1"),
                              static_cast<unsigned short>(port)),
                [this, port, done](beast::error_code ec) {
                    if (ec) return done(ec);
                    ws_.async_handshake("127.0.0.1:" + std::to_string(port), "/api/stream", done);
                });
        });
    }
    // The next message; false on a close, an error or the deadline.
    bool Read(std::string& text, bool& isText, std::chrono::milliseconds deadline = 5s) {
        // async_read appends to the buffer, so without this the text would still begin with the
        // previous message.
        buffer_.clear();
        bool ok = Step([&](auto done) { ws_.async_read(buffer_, done); }, deadline);
        text = beast::buffers_to_string(buffer_.data());
        isText = ws_.got_text();
        return ok;
    }
    bool Write(const std::string& text) {
        // net::buffer only points at the text. That is enough here because Step does not return
        // while the write is still under way in the normal case, and the caller's string outlives
        // the call.
        return Step([&](auto done) { ws_.async_write(net::buffer(text), done); });
    }
    beast::error_code LastError() const { return error_; }

private:
    // Turns one asynchronous operation into a blocking call: start receives the completion handler
    // and launches the operation, then the io_context runs on this thread until the handler has
    // been called or the deadline passes. The result is true only if the operation finished
    // without an error; the error stays in error_ for LastError().
    template <class Start>
    bool Step(Start start, std::chrono::milliseconds deadline = 5s) {
        bool finished = false;
        error_ = {};
        // The trailing pack swallows the byte count that reads and writes pass along, so the same
        // handler also fits the handshake, which passes only an error.
        start([this, &finished](beast::error_code ec, auto&&...) {
            error_ = ec;
            finished = true;
        });
        // An io_context that has run out of work counts as stopped, and run_for would return at
        // once without the restart.
        ioc_.restart();
        ioc_.run_for(deadline);
        if (!finished) {
            // The cancelled operation still calls its handler, which writes to the local variable
            // finished. Running the context again lets that happen before this function returns,
            // and leaves operation_aborted in error_.
            beast::get_lowest_layer(ws_).cancel();
            ioc_.restart();
            ioc_.run_for(1s);
        }
        return finished && !error_;
    }

    // Declared before the stream, which is built from it and must be destroyed first.
    net::io_context ioc_;
    websocket::stream<beast::tcp_stream> ws_{ioc_};
    beast::flat_buffer buffer_;
    beast::error_code error_;
};

// One raw HTTP GET (the target goes out exactly as given); the status and body.
std::pair<int, std::string> RawGet(int port, const std::string& target) {
    RawReply r = RawHttp(port, target);
    return {r.status, r.body};
}

// Polls every 10 ms for up to 10 seconds, for effects in the server process that the client has no
// other way to wait for. False means that the condition did not hold in that time.
bool Eventually(const std::function<bool()>& condition) {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(10ms))
        if (condition()) return true;
    return false;
}

TEST(DevServerPromotion, ShippedPromotionIsWellFormedAndItsPictureIsServed) {
    std::vector<std::string> p = Pieces(ShippedPromotion());
    // Fatal on purpose: the lines below index all four pieces.
    ASSERT_EQ(p.size(), 4u);
    EXPECT_FALSE(p[0].empty());
    EXPECT_EQ(p[0].find_first_not_of("0123456789"), std::string::npos);
    EXPECT_FALSE(p[1].empty());
    EXPECT_EQ(p[2].find("http"), std::string::npos) << "relative to the image base";
    // rfind with position 0 only tries a match at the start, so this is a prefix test.
    EXPECT_EQ(p[3].rfind("http", 0), 0u);

    DevServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    auto [status, body] = RawGet(server.PromoPort(), "/images/" + p[2]);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Comparing the whole body with the file also catches a picture that is cut short or altered
    // on its way.
    EXPECT_EQ(body, ReadText(std::string(EVOLVE_SOURCE_DIR) + "/data/images/" + p[2]));
}

TEST(DevServerPromotion, EveryConnectionGetsTheMessage) {
    DevServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    WsClient a, b;
    ASSERT_TRUE(a.Connect(server.PromoPort()));
    ASSERT_TRUE(b.Connect(server.PromoPort()));  // both open at once
    // Reading starts only after both handshakes, so a message given to just one of the open
    // connections would fail here.
    for (WsClient* c : {&a, &b}) {
        std::string text;
        bool isText = false;
        ASSERT_TRUE(c->Read(text, isText)) << c->LastError().message();
        EXPECT_TRUE(isText);
        EXPECT_EQ(text, ShippedPromotion());
    }
}

TEST(DevServerPromotion, CrashReportsAreStoredOneFileEachAndOtherMessagesOnlyLogged) {
    DevServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    WsClient c;
    ASSERT_TRUE(c.Connect(server.PromoPort()));
    std::string text;
    bool isText;
    // Takes the promotion message off the stream, so that the reads further down see only
    // acknowledgements.
    ASSERT_TRUE(c.Read(text, isText));
    const std::string first =
        "Crash Occured with time:12/23/2026 6:01:02 PM\nWith Text:SIGSEGV\n#0 a";
    const std::string second = "Crash Occured with time:12/23/2026 6:05:00 PM\nWith Text:SIGABRT";
    ASSERT_TRUE(c.Write("i am this game"));
    ASSERT_TRUE(c.Write(first));
    ASSERT_TRUE(c.Write(second));
    // A finished write only means that the bytes were handed to the socket, so the files have to
    // be waited for.
    ASSERT_TRUE(Eventually([&] { return server.CrashFiles().size() == 2; }))
        << server.CrashFiles().size();
    std::vector<std::string> stored;
    for (const std::string& f : server.CrashFiles()) stored.push_back(ReadText(f));
    // The files come sorted by name, which need not be the order of sending. Sorting the contents
    // makes the comparison independent of the names; first sorts before second because "6:01"
    // comes before "6:05".
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{first, second}));
    // Sent again (the game quit before it saw the acknowledgement): kept once, acknowledged
    // again, so the game can let it go.
    ASSERT_TRUE(c.Write(first));
    // Waiting for this log line makes sure that the repeat was handled before the files are
    // counted; otherwise the count of two could simply be too early.
    ASSERT_TRUE(Eventually(
        [&] { return server.Log().find("crash report already stored") != std::string::npos; }));
    EXPECT_EQ(server.CrashFiles().size(), 2u);
    int acksOfFirst = 0;
    // Three acknowledgements are due: for first, for second and for first again. Only the two that
    // carry the time of first are counted, and the greeting "i am this game" must not bring one of
    // its own.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(c.Read(text, isText)) << c.LastError().message();
        if (text == "Crash report stored with time:12/23/2026 6:01:02 PM") ++acksOfFirst;
    }
    EXPECT_EQ(acksOfFirst, 2);
    // The log shows what clients say, one line each.
    EXPECT_TRUE(Eventually(
        [&] { return server.Log().find("client said: i am this game") != std::string::npos; }));
    // The line break inside the report shows up as '?' in the log, so a message of several lines
    // cannot look like several log entries.
    EXPECT_NE(server.Log().find("With Text:SIGSEGV?#0 a"), std::string::npos) << server.Log();
    // The crash folder is the server's own: nothing under the game's data folder.
    EXPECT_EQ(server.CrashFiles()[0].rfind(server.CrashDir(), 0), 0u);
}

// One request and the status it must get. The name becomes part of the test's name, where
// GoogleTest accepts only letters, digits and underscores.
struct PathCase {
    const char* name;
    const char* target;
    int status;
};

class DevServerImagePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(DevServerImagePaths, ServeOnlyFilesOfTheImageFolder) {
    DevServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    auto [status, body] = RawGet(server.PromoPort(), GetParam().target);
    EXPECT_EQ(status, GetParam().status) << body;
    // A refusal must not carry picture data either; "PNG" is part of every PNG file's signature.
    if (status != 200) {
        EXPECT_EQ(body.find("PNG"), std::string::npos);
    }
}

// The first two cases show that a query string does not get in the way of finding the file. The
// others must give 404, whether the path climbs out with "..", hides that as "%2e%2e", uses a
// backslash, holds an extra component or names no file.
INSTANTIATE_TEST_SUITE_P(
    DevServer, DevServerImagePaths,
    ::testing::Values(PathCase{"Picture", "/images/hexa-garden.png", 200},
                      PathCase{"WithQuery", "/images/hexa-garden.png?v=2", 200},
                      PathCase{"Missing", "/images/nothing.png", 404},
                      PathCase{"NoName", "/images/", 404},
                      PathCase{"DotDot", "/images/../levels.json", 404},
                      PathCase{"DotDotTwice", "/images/../../CMakeLists.txt", 404},
                      PathCase{"EncodedDotDot", "/images/%2e%2e/levels.json", 404},
                      PathCase{"TwoComponents", "/images/x/hexa-garden.png", 404},
                      PathCase{"Absolute", "/images//etc/passwd", 404},
                      PathCase{"Backslash", "/images/..\\levels.json", 404},
                      PathCase{"Dot", "/images/.", 404},
                      PathCase{"OutsideImages", "/levels.json", 404},
                      PathCase{"StreamWithoutUpgrade", "/api/stream", 404}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DevServerPromotion, MisbehavingModesSendWhatTheySay) {
    std::string shippedName = Pieces(ShippedPromotion())[1];
    // A server mode and the check for the first message it sends. The check also gets the running
    // server, so it can fetch the picture that the message names.
    struct Case {
        const char* mode;
        std::function<void(const std::string& text, bool isText, const DevServer& server)> check;
    };
    std::vector<Case> cases = {
        {"binary",
         [](const std::string& t, bool isText, const DevServer&) {
             EXPECT_FALSE(isText);
             EXPECT_EQ(t, ShippedPromotion());
         }},
        {"oversized",
         [](const std::string& t, bool, const DevServer&) { EXPECT_GT(t.size(), 64u * 1024); }},
        {"html-picture",
         [](const std::string& t, bool, const DevServer& s) {
             // The status is 200 as for a real picture, so only the body gives this mode away.
             auto [status, body] = RawGet(s.PromoPort(), "/images/" + Pieces(t)[2]);
             EXPECT_EQ(status, 200);
             EXPECT_NE(body.find("<html>"), std::string::npos);
         }},
        {"missing-picture",
         [](const std::string& t, bool, const DevServer& s) {
             EXPECT_EQ(RawGet(s.PromoPort(), "/images/" + Pieces(t)[2]).first, 404);
         }},
        {"huge-picture",
         [](const std::string& t, bool, const DevServer& s) {
             auto [status, png] = RawGet(s.PromoPort(), "/images/" + Pieces(t)[2]);
             EXPECT_EQ(status, 200);
             ASSERT_GT(png.size(), 24u);
             // 4u << 20 is 4 MiB. The header below gives both sides as 0x2710, which is 10000, so
             // the decoded picture would take 400,000,000 bytes at four bytes a pixel. The
             // explicit length of 8 there keeps the zero bytes in the expected string.
             EXPECT_LT(png.size(), 4u << 20) << "passes the size cap; only decoding can refuse";
             // IHDR: width and height big-endian at bytes 16..23.
             EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x27\x10\0\0\x27\x10", 8));
         }},
        {"dotdot-name", [](const std::string& t, bool,
                           const DevServer&) { EXPECT_EQ(Pieces(t)[1], "../../escape"); }},
        {"empty-name",
         [](const std::string& t, bool, const DevServer&) {
             EXPECT_EQ(Pieces(t)[1], "");
             // The empty name must leave its separators in place, so the later fields keep their
             // positions.
             EXPECT_EQ(Pieces(t).size(), 4u);
         }},
        {"file-urls",
         [](const std::string& t, bool, const DevServer&) {
             EXPECT_EQ(Pieces(t)[2].rfind("file://", 0), 0u);
             EXPECT_EQ(Pieces(t)[3].rfind("file://", 0), 0u);
         }},
    };
    // The mode is a command line option, so each case needs a server of its own. SCOPED_TRACE adds
    // the mode to any failure, including those raised inside the checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        DevServerOptions o;
        o.misbehave = {c.mode};
        DevServer server(o);
        ASSERT_TRUE(server.Running()) << server.Error();
        WsClient ws;
        ASSERT_TRUE(ws.Connect(server.PromoPort()));
        std::string text;
        // Starts as true so that the binary case passes only if Read really reports a binary
        // message.
        bool isText = true;
        ASSERT_TRUE(ws.Read(text, isText)) << ws.LastError().message();
        c.check(text, isText, server);
    }
}

TEST(DevServerPromotion, SilentAndClosingModes) {
    {
        DevServerOptions o;
        o.misbehave = {"ws-silent"};
        DevServer server(o);
        ASSERT_TRUE(server.Running()) << server.Error();
        WsClient ws;
        ASSERT_TRUE(ws.Connect(server.PromoPort()));
        std::string text;
        bool isText;
        // Running into the deadline is the expected outcome here, so the test always waits it out
        // in full; hence the short one.
        EXPECT_FALSE(ws.Read(text, isText, 500ms));
        EXPECT_EQ(ws.LastError(), net::error::operation_aborted);  // our deadline, no close
        // The client is still in scope and has not closed its socket, so the server has to end on
        // SIGTERM by itself. Having to kill it would give -1.
        EXPECT_EQ(server.Stop(), 0) << "stops cleanly with a client connected";
    }
    {
        DevServerOptions o;
        o.misbehave = {"ws-close"};
        DevServer server(o);
        ASSERT_TRUE(server.Running()) << server.Error();
        WsClient ws;
        ASSERT_TRUE(ws.Connect(server.PromoPort()));
        std::string text;
        bool isText;
        EXPECT_FALSE(ws.Read(text, isText));
        // Beast reports closed after a proper WebSocket close, unlike a connection that just
        // breaks off or the operation_aborted of our own deadline.
        EXPECT_EQ(ws.LastError(), websocket::error::closed);
    }
}

}  // namespace
}  // namespace evolve::test
