// The crash reporter against the real devserver: what the server stores is what the game
// forgets, every message of a burst is answered, and a server pushing without pause gets a
// bounded log.
#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "OnlineFakes.h"
#include "platform/BeastWebSocket.h"
#include "platform/PeerText.h"
#include "platform/Settings.h"
#include "services/CrashReporter.h"
#include "support/DevServer.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using namespace std::chrono_literals;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct NetWorld : TestWorld {
    DevServer server;
    Settings settings;
    FakeCrashStore store;
    std::unique_ptr<BeastWebSocketClient> client;

    static DevServerOptions Modes(std::vector<std::string> misbehave) {
        DevServerOptions options;
        options.misbehave = std::move(misbehave);
        return options;
    }
    explicit NetWorld(std::vector<std::string> misbehave = {}) : server(Modes(std::move(misbehave))) {
        settings.promoServer = server.PromoHost();
        engine.SetService(&settings);
        engine.SetService<CrashReportStore>(&store);
        client = std::make_unique<BeastWebSocketClient>(
            [this](std::function<void()> task) { engine.PostToMainThread(std::move(task)); });
        engine.SetService<WebSocketClient>(client.get());
    }
    ~NetWorld() {
        engine.Shutdown();
        client.reset();
    }
    void Start() { engine.CreateObject("OnlineServices")->AddComponent<CrashReporter>(); }
    // Frames, a millisecond apart in wall time, until done() or the time is up.
    template <class Pred>
    bool FramesUntil(Pred done, std::chrono::milliseconds limit = 10s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

TEST(CrashReporterNetwork, OnlyWhatTheServerStoredIsForgottenAndEveryReportArrivesAsText) {
    NetWorld w;
    ASSERT_TRUE(w.server.Running()) << w.server.Error();
    // Not UTF-8, cut inside a character, and a good one after both.
    w.store.reports = {{"a.txt", 1, "2026-01-02 03:04:05", "bad \xff\xfe bytes"},
                       {"b.txt", 2, "2026-01-02 03:04:06", "cut \xE2\x82"},
                       {"c.txt", 3, "2026-01-02 03:04:07", "SIGSEGV\n#0 main"}};
    w.Start();
    ASSERT_TRUE(w.FramesUntil([&] { return w.store.marked.size() == 3; }))
        << w.store.marked.size() << "\n" << w.server.Log();
    // In the order the acknowledgements come back, which a busy machine may shuffle.
    std::vector<std::string> marked = w.store.marked;
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    std::vector<std::string> files = w.server.CrashFiles();
    ASSERT_EQ(files.size(), 3u);
    for (const std::string& f : files) {
        std::string text = ReadText(f);
        EXPECT_TRUE(text.starts_with("Crash Occured with time:2026-01-02 03:04:0")) << text;
        EXPECT_EQ(ValidUtf8(text, text.size()), text);
    }
}

TEST(CrashReporterNetwork, AServerThatDoesNotStoreOrAcknowledgeLosesNoReport) {
    for (const char* mode : {"ws-deaf", "ws-no-ack"}) {
        SCOPED_TRACE(mode);
        NetWorld w({mode});
        ASSERT_TRUE(w.server.Running()) << w.server.Error();
        for (int i = 0; i < 20; ++i)
            w.store.reports.push_back({"r" + std::to_string(i) + ".txt", i,
                                       "2026-01-02 03:04:" + std::to_string(10 + i),
                                       std::string(2000, 'x')});
        w.Start();
        // Long enough for every report to be written to the socket (and, without
        // acknowledgements, stored).
        auto until = std::chrono::steady_clock::now() + 1500ms;
        w.FramesUntil([&] { return std::chrono::steady_clock::now() > until; });
        EXPECT_TRUE(w.store.marked.empty());
        EXPECT_EQ(w.store.reports.size(), 20u);
    }
}

TEST(CrashReporterNetwork, EveryMessageOfABurstIsAnswered) {
    NetWorld w({"ws-burst"});
    ASSERT_TRUE(w.server.Running()) << w.server.Error();
    w.Start();
    auto answers = [&] {
        std::string log = w.server.Log();
        size_t n = 0;
        for (size_t at = log.find("client said: i am this game"); at != std::string::npos;
             at = log.find("client said: i am this game", at + 1))
            ++n;
        return n;
    };
    // The promotion message and the 300 after it.
    EXPECT_TRUE(w.FramesUntil([&] { return answers() >= 301; })) << answers();
}

TEST(CrashReporterNetwork, APushFloodLeavesTheLogBounded) {
    for (const char* mode : {"ws-flood", "ws-flood-deaf"}) {
        SCOPED_TRACE(mode);
        NetWorld w({mode});
        ASSERT_TRUE(w.server.Running()) << w.server.Error();
        LogCapture log;
        w.Start();
        auto until = std::chrono::steady_clock::now() + 2s;
        size_t frames = 0;
        w.FramesUntil([&] {
            ++frames;
            return std::chrono::steady_clock::now() > until;
        });
        // Ten lines a second of each kind, and one counted line a second for the rest.
        size_t said = 0, sent = 0, counted = 0;
        for (const std::string& line : log.Lines()) {
            said += line.find("socket said:") != std::string::npos;
            sent += line.find("Message sent?=") != std::string::npos;
            counted += line.find("more not logged") != std::string::npos;
        }
        EXPECT_GE(said, 1u);
        EXPECT_LE(said, 40u);
        EXPECT_LE(sent, 40u);
        EXPECT_LE(log.Lines().size(), 200u);
        EXPECT_GE(counted, 1u);  // the flood did come, and was counted
        EXPECT_GT(frames, 20u);
    }
}

}  // namespace
}  // namespace evolve::test
