// The crash reporter: the identification reply, and the rule that sends each report of an
// earlier run once and forgets it only once the send completed.
#include <gtest/gtest.h>

#include "OnlineFakes.h"
#include "platform/Clock.h"
#include "platform/PeerText.h"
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

TEST(CrashReporter, AReportIsSentOnceARunAndForgottenOnlyWhenTheServerAcknowledgesIt) {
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
    // Written to the socket is not stored by the server (one that never reads takes all).
    first.Written(0, true);
    first.Written(1, true);
    EXPECT_TRUE(w.store.marked.empty());
    // The acknowledgement names the report by its time; an unknown one changes nothing.
    first.Message("Crash report stored with time:1999-01-01 00:00:00");
    first.Message("Crash report stored with time:2026-01-02 03:04:05");
    EXPECT_EQ(w.store.marked, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(first.sent.size(), 4u);  // each acknowledgement was answered too
    w.Frames(3);
    EXPECT_EQ(first.sent.size(), 4u);

    // The next run sends only what the server did not acknowledge, and an acknowledgement on
    // a connection that has gone marks nothing.
    auto& second = w.Run();
    second.Open();
    w.Frames(2);
    ASSERT_EQ(second.sent.size(), 1u);
    EXPECT_EQ(second.sent[0], "Crash Occured with time:2026-01-03 10:00:00\nWith Text:SIGABRT");
    w.Run();
    second.Message("Crash report stored with time:2026-01-03 10:00:00");
    EXPECT_EQ(w.store.marked.size(), 1u);
}

TEST(CrashReporter, AReportGoesAsValidTextCutBetweenCharacters) {
    struct Case {
        const char* what;
        std::string text;
        std::string sent;  // after "With Text:"
    };
    const std::string e = "\xC3\xA9";  // one character, two bytes
    const std::string r = "\xEF\xBF\xBD";  // the replacement character
    const Case cases[] = {
        {"valid text with several lines", "a\n" + e + "\n\xF0\x9F\x9A\x80", "a\n" + e + "\n\xF0\x9F\x9A\x80"},
        {"bytes that are not UTF-8", "x\xff\xfey", "x" + r + r + "y"},
        {"a character cut short", "ab\xC3", "ab" + r},
        {"a surrogate and an overlong form", "\xED\xA0\x80|\xC0\xAF", r + r + r + "|" + r + r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CrashReporter::Message("T", c.text), "Crash Occured with time:T\nWith Text:" + c.sent);
    }
    // A report of 64 KiB of two-byte characters is cut between two of them.
    std::string big;
    while (big.size() < 70 * 1024) big += e;
    std::string sent = CrashReporter::Message("T", "x" + big);
    EXPECT_LE(sent.size(), 65u * 1024);
    EXPECT_GT(sent.size(), 64u * 1024);
    EXPECT_EQ(ValidUtf8(sent, sent.size()), sent);
    EXPECT_EQ(sent.back(), e.back());
}

}  // namespace
}  // namespace evolve::test
