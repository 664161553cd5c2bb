// The WebSocket client against a real socket: a well-behaved peer, hostile ones, and the
// game letting go of a connection at awkward moments.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "WsTestServer.h"
#include "platform/BeastWebSocket.h"
#include "platform/Log.h"
#include "support/DevServer.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

using namespace std::chrono_literals;
using Mode = WsTestServer::Mode;

// A string shorter than the prefix compares unequal; starting at position 0 is valid even for an
// empty one.
bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// What the game heard, in order, as "open", "message:TEXT", "error:TEXT", "close:REASON".
struct Events {
    std::vector<std::string> list;

    // The handlers point at this object, so it must outlive any connection that can still call
    // them. In the fixture it is a member and outlasts the connections local to a test.
    WebSocketHandlers Handlers() {
        WebSocketHandlers h;
        h.onOpen = [this] { list.push_back("open"); };
        h.onMessage = [this](const std::string& m) { list.push_back("message:" + m); };
        h.onError = [this](const std::string& e) { list.push_back("error:" + e); };
        h.onClose = [this](const std::string& r) { list.push_back("close:" + r); };
        return h;
    }
    // Looks at the last entry only, so an event arriving after the close makes this false again
    // and the waiting test fails.
    bool Closed() const { return !list.empty() && StartsWith(list.back(), "close:"); }
    // Counts by prefix: "message:" matches each message whatever its text.
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& e : list) n += StartsWith(e, prefix);
        return n;
    }
};

class WebSocket : public ::testing::Test {
protected:
    void SetUp() override { Log::SetQuiet(true); }
    void TearDown() override { Log::SetQuiet(false); }

    // Callbacks are posted here and run only while a test pumps the queue. That lets a test choose
    // the moment they run, and the event list needs no lock because it is touched on the test's
    // thread alone.
    MainQueue main;
    Events events;
};

TEST_F(WebSocket, OpensTalksBothWaysAndCloses) {
    WsTestServer server(Mode::Greet);
    BeastWebSocketClient client(main.Poster());
    auto ws = client.Connect(server.Url(), events.Handlers());
    EXPECT_FALSE(ws->IsOpen());  // Connect does not wait
    // The greeting is the first message, so the two echoes further down bring the count to three.
    ASSERT_TRUE(main.RunUntil([&] { return events.Count("message:") == 1; }));
    EXPECT_TRUE(ws->IsOpen());

    std::vector<bool> written;
    ASSERT_TRUE(ws->Send("i am this game", [&](bool ok) { written.push_back(ok); }));
    // The line break has to stay inside one message, so the server must receive two texts and not
    // three.
    std::string multiLine = "Crash Occured with time:2026-12-23 10:00:00\nWith Text:a\nb";
    ASSERT_TRUE(ws->Send(multiLine, [&](bool ok) { written.push_back(ok); }));
    ASSERT_TRUE(main.RunUntil([&] { return events.Count("message:") == 3; }));
    EXPECT_EQ(written, (std::vector<bool>{true, true}));
    EXPECT_EQ(server.Received(), (std::vector<std::string>{"i am this game", multiLine}));

    ws->Close();
    // The connection refuses work as soon as Close returns, while the close event still has to
    // travel through the queue.
    EXPECT_FALSE(ws->IsOpen());
    EXPECT_FALSE(ws->Send("too late"));
    ASSERT_TRUE(main.RunUntil([&] { return events.Closed(); }));
    EXPECT_EQ(events.list,
              (std::vector<std::string>{"open", std::string("message:") + WsTestServer::kGreeting,
                                        "message:i am this game", "message:" + multiLine,
                                        "close:1000"}));
}

TEST_F(WebSocket, CloseWritesWhatWasQueuedFirst) {
    WsTestServer server(Mode::Echo);
    BeastWebSocketClient client(main.Poster());
    auto ws = client.Connect(server.Url(), events.Handlers());
    std::vector<bool> written;
    // Queued while still connecting, closed before the handshake is through.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ws->Send("m" + std::to_string(i), [&](bool ok) { written.push_back(ok); }));
    ASSERT_TRUE(main.RunUntil([&] { return events.Count("open") == 1; }));
    // The open event has just been handled, so some of the three messages may still be unwritten.
    // Close must let them out before its own frame, and each completion has to report true.
    ws->Close();
    ASSERT_TRUE(main.RunUntil([&] { return events.Closed(); }));
    EXPECT_EQ(written, (std::vector<bool>{true, true, true}));
    // A true completion says the message was written, not that the peer has read it, so the server
    // is given time to catch up.
    EXPECT_TRUE(server.WaitReceived(3, 10s));
    EXPECT_EQ(events.Count("error:"), 0u);
}

// A close by the peer is a normal end: there is no error event. The code comes first in the text
// and then the reason, with its escape character replaced by "?".
TEST_F(WebSocket, ServerThatClosesAtOnceGivesOpenThenCloseWithItsSanitizedReason) {
    WsTestServer server(Mode::CloseAtOnce);
    BeastWebSocketClient client(main.Poster());
    auto ws = client.Connect(server.Url(), events.Handlers());
    ASSERT_TRUE(main.RunUntil([&] { return events.Closed(); }));
    // The reason is peer text: its escape character never reaches the log.
    EXPECT_EQ(events.list, (std::vector<std::string>{"open", "close:1000 bye?[2J"}));
    EXPECT_FALSE(ws->IsOpen());
    EXPECT_FALSE(ws->Send("after the end"));
}

struct HostileCase {
    const char* name;
    Mode mode;
    std::string url;  // empty: the server's; "REFUSED": a port nobody listens on
    bool opens;
    std::string error;  // the error names this
    size_t messages;    // text messages delivered before the error
};

// Adds the parameter to the ordinary fixture, so each case gets its own queue and event list.
class WebSocketHostile : public WebSocket, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(WebSocketHostile, OneErrorThenOneCloseAndNothingElse) {
    const HostileCase& c = GetParam();
    std::string url = c.url;
    // Stays empty for cases that bring their own URL; those must fail without a server of ours
    // running.
    std::optional<WsTestServer> server;
    if (url == "REFUSED") {
        uint16_t port;
        {
            // Starts a server only to learn a free port. It is gone at the end of the block, so a
            // connection to that port is refused.
            WsTestServer gone(Mode::Echo);
            port = gone.Port();
        }
        url = "ws://127.0.0.1:" + std::to_string(port) + "/api/stream";
    } else if (url.empty()) {
        server.emplace(c.mode);
        url = server->Url();
    }
    BeastWebSocketClient client(main.Poster());
    WebSocketOptions options;
    options.connectTimeoutMs = 300;  // the silent server's handshake time-out
    auto ws = client.Connect(url, events.Handlers(), options);
    ASSERT_TRUE(main.RunUntil([&] { return events.Closed(); }));

    EXPECT_EQ(events.Count("open"), c.opens ? 1u : 0u);
    EXPECT_EQ(events.Count("message:"), c.messages);
    ASSERT_EQ(events.Count("error:"), 1u);
    // Guards the index below: with fewer than two entries the unsigned subtraction would wrap
    // around.
    ASSERT_GE(events.list.size(), 2u);
    // The entry just before the close, so the test checks the order of the two events and not only
    // that both came.
    const std::string& error = events.list[events.list.size() - 2];
    EXPECT_TRUE(StartsWith(error, "error:")) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(events.Count("close:"), 1u);
    EXPECT_FALSE(ws->IsOpen());
    EXPECT_FALSE(ws->Send("nobody listens"));
}

// The last four cases are refused because of the URL alone: a scheme that is not supported, an
// empty host, or a port above 65535. They never open, but still report through the same error and
// close pair as a network failure, so the game needs just one path. The oversized case delivers
// one message, the one exactly at the limit.
INSTANTIATE_TEST_SUITE_P(
    WebSocket, WebSocketHostile,
    ::testing::Values(
        HostileCase{"SilentServer", Mode::Silent, "", false, "handshake", 0},
        HostileCase{"RefusedPort", Mode::Echo, "REFUSED", false, "cannot connect", 0},
        // Exactly at the cap is fine; one byte more ends the connection.
        HostileCase{"OversizedMessage", Mode::Oversized, "", true, "message over 65536 bytes",
                    1},
        HostileCase{"BinaryFrame", Mode::Binary, "", true, "binary message refused", 0},
        HostileCase{"TcpDroppedWithoutCloseFrame", Mode::DropTcp, "", true, "lost", 0},
        HostileCase{"Wss", Mode::Echo, "wss://127.0.0.1:1/api/stream", false, "wss", 0},
        HostileCase{"NotWebSocket", Mode::Echo, "http://127.0.0.1:1/", false, "ws://", 0},
        HostileCase{"NoHost", Mode::Echo, "ws://:7071/api/stream", false, "no host", 0},
        HostileCase{"BadPort", Mode::Echo, "ws://127.0.0.1:70000/", false, "bad port", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebSocket, SilentServerTimeOutIsNamed) {
    WsTestServer server(Mode::Silent);
    BeastWebSocketClient client(main.Poster());
    WebSocketOptions options;
    options.connectTimeoutMs = 200;
    auto ws = client.Connect(server.Url(), events.Handlers(), options);
    ASSERT_TRUE(main.RunUntil([&] { return events.Closed(); }));
    // The time-out is the very first event, and its text names the stage, the peer and the
    // configured limit, so the log line is enough to tell what happened.
    EXPECT_EQ(events.list.at(0), "error:handshake with 127.0.0.1:" +
                                     std::to_string(server.Port()) + " timed out after 200 ms");
}

TEST_F(WebSocket, FullSendQueueRefusesAndUnsentMessagesReportFalse) {
    WsTestServer server(Mode::Silent);
    BeastWebSocketClient client(main.Poster());
    WebSocketOptions options;
    // A small limit makes the boundary visible: the server stays silent, nothing leaves the queue,
    // and the fourth message is the first one refused.
    options.maxQueuedSends = 3;
    options.connectTimeoutMs = 60'000;  // stays connecting for the whole test
    auto ws = client.Connect(server.Url(), events.Handlers(), options);
    std::vector<bool> written;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ws->Send("m", [&](bool ok) { written.push_back(ok); }));
    EXPECT_FALSE(ws->Send("one too many", [&](bool ok) { written.push_back(ok); }));
    ws->Close();
    ASSERT_TRUE(main.RunUntil([&] { return events.Closed(); }));
    // Three entries, not four. A refused Send says so by its return value and its callback is not
    // run; an accepted one that could not be written gets its callback with false.
    EXPECT_EQ(written, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(events.Count("open"), 0u);
}

TEST_F(WebSocket, TheDefaultQueueTakesABurstAndDropsBeyondItAreCountedInOneLine) {
    WsTestServer server(Mode::Silent);
    BeastWebSocketClient client(main.Poster());
    WebSocketOptions options;
    options.connectTimeoutMs = 60'000;  // stays connecting: nothing leaves the queue
    LogCapture log;
    auto ws = client.Connect(server.Url(), events.Handlers(), options);
    // Fills the queue to exactly its default limit, so each of the 100 sends after it must be
    // refused.
    for (size_t i = 0; i < options.maxQueuedSends; ++i) ASSERT_TRUE(ws->Send("reply")) << i;
    EXPECT_GE(options.maxQueuedSends, 500u);  // a burst of a few hundred answered whole
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(ws->Send("one too many"));
    ws->Close();
    ASSERT_TRUE(main.RunUntil([&] { return events.Closed(); }));
    size_t lines = 0;
    // Two lines for 100 drops: the first is reported at once and the total when the connection
    // ends, so a full queue cannot fill the log too.
    for (const std::string& line : log.Lines()) lines += line.find("websocket: ") != std::string::npos;
    EXPECT_EQ(lines, 2u);  // the first drop, and the count at the end
    EXPECT_TRUE(log.Contains({"100 messages were dropped while the send queue was full"}));
}

TEST_F(WebSocket, AServerPushingWithoutPauseWaitsForTheGameToTakeItsMessages) {
    DevServerOptions flood;
    flood.misbehave = {"ws-flood-deaf"};
    DevServer server(flood);
    ASSERT_TRUE(server.Running()) << server.Error();
    BeastWebSocketClient client(main.Poster());
    WebSocketOptions options;
    auto ws = client.Connect(server.StreamUrl(), events.Handlers(), options);
    // Nothing runs on the main thread meanwhile: the client reads a window, then waits.
    ASSERT_TRUE(main.WaitQueued(options.maxUndeliveredMessages, 10s));
    // Gives a client that ignored the limit time to read further; without the pause the check
    // below could pass simply by coming early.
    std::this_thread::sleep_for(300ms);
    EXPECT_LE(main.Queued(), options.maxUndeliveredMessages + 2);  // + open, + a completion
    // Taking them lets it read on.
    main.RunPending();
    EXPECT_TRUE(main.WaitQueued(options.maxUndeliveredMessages, 10s));
    main.RunPending();
    // Both windows arrived, so reading really resumed, and the pause was not treated as an error
    // by either side.
    EXPECT_GE(events.Count("message:"), 2 * options.maxUndeliveredMessages);
    EXPECT_EQ(events.Count("error:"), 0u);
}

TEST_F(WebSocket, DestroyedWhileConnectingRunsNoHandlerAndLeavesNoThread) {
    WsTestServer server(Mode::Silent);
    // Counted after the server has started, so its threads are part of the baseline and a
    // difference can come only from the client.
    size_t threadsBefore = ThreadCount();
    int calls = 0;
    {
        BeastWebSocketClient client(main.Poster());
        WebSocketHandlers h;
        h.onOpen = [&] { ++calls; };
        h.onMessage = [&](const std::string&) { ++calls; };
        h.onError = [&](const std::string&) { ++calls; };
        h.onClose = [&](const std::string&) { ++calls; };
        auto ws = client.Connect(server.Url(), h);
        ws->Send("queued", [&](bool) { ++calls; });
        // Dropping the connection silences its handlers and the completion of the queued message,
        // although the handshake is still pending.
        ws.reset();
        // Another connection lives on until the client goes.
        auto other = client.Connect(server.Url(), events.Handlers());
        other.reset();
    }
    // The client joined its io thread: everything it will ever post is queued now.
    EXPECT_EQ(ThreadCount(), threadsBefore);
    // Running the queue after the client has gone shows that tasks already posted do nothing
    // either. The handlers refer to locals of this test, so a late call could touch objects that
    // no longer exist.
    main.RunPending();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(events.list.empty());
}

TEST_F(WebSocket, DestroyedWithEventsAlreadyQueuedOnTheMainThreadRunsNone) {
    WsTestServer server(Mode::Echo);
    BeastWebSocketClient client(main.Poster());
    int calls = 0;
    // The open handler is kept so the test can wait for the connection; the others only count
    // calls, which must stay at zero.
    WebSocketHandlers h = events.Handlers();
    h.onMessage = [&](const std::string&) { ++calls; };
    h.onClose = [&](const std::string&) { ++calls; };
    auto ws = client.Connect(server.Url(), h);
    ASSERT_TRUE(main.RunUntil([&] { return events.Count("open") == 1; }));
    for (int i = 0; i < 5; ++i) ws->Send("echo me", [&](bool) { ++calls; });
    // Five completions and five echoes wait on the main thread, not run yet.
    ASSERT_TRUE(server.WaitReceived(5, 10s));
    // Waits for the ten tasks without running them, so the reset happens while they are all still
    // in the queue.
    ASSERT_TRUE(main.WaitQueued(10));
    ws.reset();
    // The tasks do run here, but they have to notice that their connection is gone and leave the
    // handlers alone.
    main.RunPending();
    EXPECT_EQ(calls, 0);
}

TEST_F(WebSocket, ClientGoingFirstEndsItsConnections) {
    WsTestServer server(Mode::Echo);
    size_t threadsBefore = ThreadCount();
    // Declared outside the block so that the connection object outlives its client.
    std::unique_ptr<WebSocketConnection> ws;
    {
        BeastWebSocketClient client(main.Poster());
        ws = client.Connect(server.Url(), events.Handlers());
        ASSERT_TRUE(main.RunUntil([&] { return events.Count("open") == 1; }));
    }
    EXPECT_EQ(ThreadCount(), threadsBefore);
    main.RunPending();
    // The close event is delivered here because the connection object still exists; its owner
    // hears of the end unless it has let go itself.
    EXPECT_TRUE(events.Closed());
    EXPECT_FALSE(ws->IsOpen());
    // The connection must stay usable without its client: calls on it return false, and destroying
    // it last has to work as well.
    EXPECT_FALSE(ws->Send("after the client"));
    ws.reset();
}

}  // namespace
}  // namespace evolve::test
