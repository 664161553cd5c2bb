// The crash reporter: the identification reply, and the rule that sends each report of an
// earlier run once and forgets it only once the send completed.
#include <gtest/gtest.h>

#include "OnlineFakes.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "services/CrashReporter.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

struct CrashWorld : TestWorld {
    FakeWebSocket ws;
    FakeCrashStore store;

    CrashWorld() {
        clock.Pin(1'700'000'000);
        engine.SetService(&clock);
        engine.SetService<WebSocketClient>(&ws);
        engine.SetService<CrashReportStore>(&store);
        store.reports = {{"a.txt", 1, "2026-01-02 03:04:05", "SIGSEGV\n#0 Crash()\n#1 main"},
                         {"b.txt", 2, "2026-01-03 10:00:00", "SIGABRT"}};
    }
    ~CrashWorld() { engine.Shutdown(); }
    // One run: a fresh reporter with a connection of its own.
    FakeWebSocket::Line& Run() {
        if (SceneObject* o = engine.Find("OnlineServices")) engine.Destroy(o);
        Frame();
        engine.CreateObject("OnlineServices")->AddComponent<CrashReporter>();
        Frame();
        return *ws.lines.back();
    }
};

// No promotion server in the settings: no connection, no line of its own, and the reports
// wait for a run that has one.
TEST(CrashReporter, APromotionServerSwitchedOffIsNeverAskedAndTheReportsWait) {
    CrashWorld w;
    Settings settings;
    settings.promoServer = "";
    w.engine.SetService(&settings);
    LogCapture log;
    w.engine.CreateObject("OnlineServices")->AddComponent<CrashReporter>();
    w.Frames(3);
    EXPECT_TRUE(w.ws.lines.empty());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(w.store.marked.empty());
}

TEST(CrashReporter, EveryServerMessageGetsOneIdentification) {
    CrashWorld w;
    w.store.reports.clear();
    auto& line = w.Run();
    line.Open();
    for (const char* m : {"1@A@b@c", "", "anything at all", "i am this game"}) line.Message(m);
    w.Frames(3);
    ASSERT_EQ(line.sent.size(), 4u);
    for (const std::string& s : line.sent) EXPECT_EQ(s, "i am this game");
    LogCapture log;
    line.Written(0, true);
    line.Written(1, false);
    EXPECT_TRUE(log.Contains({"Message sent?=True"}));
    EXPECT_TRUE(log.Contains({"Message sent?=False"}));
    // No reports: "LastReportTime" keeps the time written at creation.
    EXPECT_EQ(w.prefs.GetString("LastReportTime"), WallClock::LocalText(1'700'000'000));
}

TEST(CrashReporter, AReportIsSentOnceAndForgottenOnlyWhenTheSendCompleted) {
    CrashWorld w;
    auto& first = w.Run();
    w.Frames(3);
    EXPECT_TRUE(first.sent.empty());  // offline: the reports wait
    first.Open();
    w.Frames(5);
    ASSERT_EQ(first.sent.size(), 2u);  // each once in a run, however many frames pass
    EXPECT_EQ(first.sent[0],
              "Crash Occured with time:2026-01-02 03:04:05\nWith Text:SIGSEGV\n#0 Crash()\n#1 main");
    EXPECT_EQ(first.sent[1], "Crash Occured with time:2026-01-03 10:00:00\nWith Text:SIGABRT");
    EXPECT_EQ(w.prefs.GetString("LastReportTime"), "2026-01-03 10:00:00");
    first.Written(0, true);
    first.Written(1, false);  // the connection ended before the second went out
    EXPECT_EQ(w.store.marked, std::vector<std::string>{"a.txt"});
    w.Frames(3);
    EXPECT_EQ(first.sent.size(), 2u);

    // The next run sends only what did not arrive, and a completion that comes after the run
    // ended marks nothing.
    auto& second = w.Run();
    second.Open();
    w.Frames(2);
    ASSERT_EQ(second.sent.size(), 1u);
    EXPECT_EQ(second.sent[0], "Crash Occured with time:2026-01-03 10:00:00\nWith Text:SIGABRT");
    w.Run();
    second.Written(0, true);
    EXPECT_EQ(w.store.marked.size(), 1u);
}

}  // namespace
}  // namespace evolve::test
