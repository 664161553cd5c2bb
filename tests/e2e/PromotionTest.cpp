// The promotion channel and the crash reporter through the real binary against the real
// devserver on ephemeral loopback ports: the promotion and its cached picture, the play-time
// rule, crash reports sent once across runs, and every way the server misbehaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2E.h"
#include "support/DevServer.h"

namespace evolve::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::DevServer;
using test::DevServerOptions;

std::string Sprite(const json& snap, const std::string& name) {
    json o = Object(snap, name);
    return o.is_null() ? "" : o.value("sprite", "");
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// An address where nothing listens: a server's ports, once it has stopped.
std::string DeadHost() {
    DevServer gone;
    std::string host = gone.PromoHost();
    gone.Stop();
    return host;
}

// One run of the game against the promotion server at `promo`, pictures from `images`.
Result RunOnline(const DataDir& dir, const std::string& promo, const std::string& images,
                 const std::string& script) {
    return RunScript(dir, script, "--promo-server " + promo + " --image-base " + images);
}

// Headless frames run as fast as they can while the socket, the download and the picture
// work take real time: 40 s of game time leave them a few seconds at the least.
// Forty seconds of game time, and two of real time for the network: an optimised headless
// build runs the forty in a fraction of a second, before a picture has come.
constexpr const char* kSettle = "wait 40\nsleep 2\n";

std::string PlayTime(int seconds, const DataDir& dir, const std::string& dump) {
    return "pref-int timeSpentInGame " + std::to_string(seconds) + "\n" + kSettle + "dump " +
           dir.File(dump) + "\n";
}

// Every line the game logged: one line each, capped, no control characters.
void ExpectCleanLog(const std::string& err) {
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 1200u) << line.substr(0, 200);
        for (char c : line) {
            auto u = static_cast<unsigned char>(c);
            EXPECT_FALSE(u < 0x20 && c != '\t') << line.substr(0, 200);
        }
    }
}

TEST(Promotion, ArrivesShowsAbove300SecondsAndItsPictureComesFromTheCacheNextTime) {
    DevServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    DataDir dir;
    Result first =
        RunOnline(dir, server.PromoHost(), server.ImageBase(), PlayTime(301, dir, "a.json"));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    json a = ReadJson(dir.File("a.json"));
    EXPECT_TRUE(Active(a, "AdContainer"));
    EXPECT_EQ(Object(a, "AdGameName").at("text"), "Hexa Garden");
    EXPECT_FALSE(Sprite(a, "AdPicture").empty());
    const std::string cached = dir.File("Hexa Garden/Hexa Garden_1.png");
    ASSERT_TRUE(fs::exists(cached)) << first.err;
    EXPECT_NE(first.err.find("save worked for:Hexa Garden_Hexa Garden"), std::string::npos);
    EXPECT_EQ(Count(server.Log(), "promotion side GET /images/"), 1u) << server.Log();

    // The next run: the promotion comes again, the picture server is gone, the cache serves.
    fs::last_write_time(cached, fs::file_time_type::clock::now() - std::chrono::hours(1));
    auto stamp = fs::last_write_time(cached);
    Result second = RunOnline(dir, server.PromoHost(), "http://" + DeadHost() + "/images/",
                              PlayTime(301, dir, "b.json"));
    ASSERT_EQ(second.exitCode, 0) << second.err;
    json b = ReadJson(dir.File("b.json"));
    EXPECT_TRUE(Active(b, "AdContainer"));
    EXPECT_FALSE(Sprite(b, "AdPicture").empty()) << second.err;
    EXPECT_EQ(fs::last_write_time(cached), stamp);

    // Exactly 300 s of play: the promotion arrives, the panel waits.
    Result third =
        RunOnline(dir, server.PromoHost(), server.ImageBase(), PlayTime(300, dir, "c.json"));
    ASSERT_EQ(third.exitCode, 0) << third.err;
    json c = ReadJson(dir.File("c.json"));
    EXPECT_FALSE(Active(c, "AdContainer"));
    EXPECT_NE(third.err.find("socket said:1@Hexa Garden@"), std::string::npos);
    // Each run's own connection answered the server's one message once.
    EXPECT_EQ(Count(server.Log(), "client said: i am this game"), 3u) << server.Log();
}

std::vector<std::string> Reports(const DevServer& server) {
    std::vector<std::string> texts;
    for (const std::string& f : server.CrashFiles()) texts.push_back(Slurp(f));
    return texts;
}

TEST(Promotion, ACrashIsSentInALaterRunOnceAndWaitsWhileTheServerIsDown) {
    DevServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    DataDir dir;
    Result crashed = RunScript(dir, "wait 3\ncrash\n", "--promo-server " + DeadHost());
    EXPECT_NE(crashed.exitCode, 0);
    // Down: nothing goes, the report waits.
    Result offline = RunScript(dir, kSettle, "--promo-server " + DeadHost());
    ASSERT_EQ(offline.exitCode, 0) << offline.err;
    EXPECT_TRUE(server.CrashFiles().empty());

    Result sent = RunOnline(dir, server.PromoHost(), server.ImageBase(), kSettle);
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    std::vector<std::string> reports = Reports(server);
    ASSERT_EQ(reports.size(), 1u) << server.Log() << sent.err;
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("Crash Occured with time:", 0), 0u) << report;
    EXPECT_NE(report.find("\nWith Text:"), std::string::npos);
    EXPECT_NE(report.find("SIGSEGV"), std::string::npos) << report;
    // A readable backtrace: function names, not only addresses.
    EXPECT_NE(report.find("evolve::"), std::string::npos) << report;
    EXPECT_NE(sent.err.find("Message sent?=True"), std::string::npos);

    Result again = RunOnline(dir, server.PromoHost(), server.ImageBase(), kSettle);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(server.CrashFiles().size(), 1u);
}

TEST(Promotion, EveryWayTheServerMisbehavesIsLoggedAndNothingWrongIsShownOrStored) {
    struct Case {
        const char* mode;
        bool panel;    // the promotion was taken
        bool picture;  // and its picture shown
    };
    const Case cases[] = {
        {"binary", false, false},      {"oversized", false, false},
        {"ws-silent", false, false},   {"ws-close", false, false},
        {"html-picture", true, false}, {"missing-picture", true, false},
        {"huge-picture", true, false}, {"dotdot-name", true, true},
        {"empty-name", true, true},    {"file-urls", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        DevServerOptions options;
        options.misbehave = {c.mode};
        DevServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        DataDir dir;
        std::string script = PlayTime(301, dir, "s.json");
        if (std::string(c.mode) == "file-urls") script += "click YesButton\nframes 2\n";
        script += "wait 2\ndump " + dir.File("later.json") + "\n";
        Result r = RunOnline(dir, server.PromoHost(), server.ImageBase(), script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        json s = ReadJson(dir.File("s.json"));
        json later = ReadJson(dir.File("later.json"));
        EXPECT_EQ(Active(s, "AdContainer"), c.panel) << r.err;
        EXPECT_EQ(!Sprite(s, "AdPicture").empty(), c.picture) << r.err;
        // Frames kept running: two seconds of game time at 60 frames a second.
        EXPECT_GE(later.at("frame").get<int64_t>() - s.at("frame").get<int64_t>(), 110);
        // Nothing cached: no picture anywhere in the data folder (but the game's own icon) or
        // beside it.
        for (const auto& e : fs::recursive_directory_iterator(dir.Path())) {
            if (e.path().filename() != "icon.png") {
                EXPECT_NE(e.path().extension(), ".png") << e.path();
            }
        }
        EXPECT_FALSE(fs::exists(fs::path(dir.Path()).parent_path() / "escape"));
        EXPECT_FALSE(fs::exists(fs::path(dir.Path()).parent_path().parent_path() / "escape"));
        ExpectCleanLog(r.err);
        if (std::string(c.mode) == "file-urls") {
            EXPECT_NE(r.err.find("url opener: refused 'file:///etc/passwd'"), std::string::npos)
                << r.err;
            // No "http" in it: a path under the image base, which the server does not have.
            EXPECT_NE(r.err.find("SocketHandler: picture download failed"), std::string::npos)
                << r.err;
        }
    }
}

}  // namespace
}  // namespace evolve::e2e
