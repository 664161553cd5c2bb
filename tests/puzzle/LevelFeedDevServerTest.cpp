// The level feed's download over a real socket: the fetcher with the game's own download
// service against the real devserver, well and badly behaved, and with no server at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/CurlHttp.h"
#include "platform/Settings.h"
#include "puzzle/LevelFeed.h"
#include "puzzle/LevelInfoFetcher.h"
#include "support/DevServer.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the player already has, and what the server offers now.
const std::string kStoredFeed =
    R"([{"id":"Old","level":1,"puzzle":{"indices":[{"row":0,"column":0}]},"pieces":[{"indices":[{"row":0,"column":0}]}]}])";
const std::string kServedFeed =
    R"([{"id":"New A","level":1,"puzzle":{"indices":[{"row":0,"column":0},{"row":0,"column":1}]},"pieces":[{"indices":[{"row":0,"column":0},{"row":0,"column":1}]}]},)"
    R"({"id":"New B","level":2,"puzzle":{"indices":[{"row":1,"column":1}]},"pieces":[{"indices":[{"row":1,"column":1}]}]}])";

class ServedFile {
public:
    ServedFile() {
        path_ = (fs::temp_directory_path() /
                 ("evolve-levels-" + std::to_string(::getpid()) + "-" + std::to_string(next_++) +
                  ".json"))
                    .string();
        std::ofstream(path_, std::ios::binary) << kServedFeed;
    }
    ~ServedFile() { fs::remove(path_); }
    const std::string& Path() const { return path_; }

private:
    static inline int next_ = 0;
    std::string path_;
};

// A game world whose downloads go through libcurl and land through the engine's queue.
struct NetWorld : TestWorld {
    Settings settings;
    std::unique_ptr<HttpClient> http;
    explicit NetWorld(const std::string& levelServer) {
        settings.levelServer = levelServer;
        engine.SetService(&settings);
        http = CreateCurlHttpClient([this](std::function<void()> task) {
            engine.PostToMainThread(std::move(task));
        });
        engine.SetService<HttpClient>(http.get());
        std::string error;
        auto levels = ParseLevelFeed(kStoredFeed, error);
        EXPECT_TRUE(levels) << error;
        if (levels) StoreLevelFeed(prefs, *levels);
    }
    ~NetWorld() {
        engine.SetService<HttpClient>(nullptr);
        http.reset();  // joins its workers before the engine goes
    }
    // Frames at about a thousand a second until `done` holds; how many ran, -1 on time-out.
    int FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        int frames = 0;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return -1;
            Frame();
            ++frames;
            std::this_thread::sleep_for(1ms);
        }
        return frames;
    }
};

struct Case {
    const char* name;
    const char* mode;   // devserver --misbehave; "down" for no server at all
    const char* error;  // a part of the one log line
};

class LevelFeedOverTheNetwork : public ::testing::TestWithParam<Case> {};

TEST_P(LevelFeedOverTheNetwork, AFailureLogsOneLineKeepsTheStoredFeedAndNeverHoldsAFrame) {
    const Case& c = GetParam();
    ServedFile served;
    DevServerOptions options;
    options.levelsFile = served.Path();
    const bool down = std::string(c.mode) == "down";
    if (!down) options.misbehave = {c.mode};
    DevServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    const std::string host = server.LevelHost();
    if (down) server.Stop();  // nothing listens on that port any more

    NetWorld w(host);
    auto before = w.prefs.Entries();
    LogCapture log;
    w.engine.CreateObject("LevelInfoFetcher")->AddComponent<LevelInfoFetcher>();
    int frames = w.FramesUntil([&] { return !log.Lines().empty(); }, 60s);
    ASSERT_GE(frames, 0) << "the fetcher never reported";
    // Silence ends in the 30 s time-out; every frame meanwhile came back at once.
    if (std::string(c.mode) == "silent") {
        EXPECT_GE(frames, 100);
    }
    w.Frames(30);  // and frames go on after it
    std::string all;
    for (const std::string& l : log.Lines()) all += l + "\n";
    ASSERT_EQ(log.Lines().size(), 1u) << all;
    const std::string line = log.Lines()[0];
    EXPECT_EQ(line.rfind("ERROR: ", 0), 0u) << line;
    EXPECT_NE(line.find(c.error), std::string::npos) << line;
    EXPECT_EQ(w.prefs.Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Puzzle, LevelFeedOverTheNetwork,
    ::testing::Values(Case{"ServerDown", "down", "Couldn't connect"},
                      Case{"Silent", "silent", "timed out after 30 s"},
                      Case{"Garbage", "garbage", "not valid JSON"},
                      Case{"NotHttp", "not-http", "answer is not HTTP"},
                      Case{"Truncated", "truncated", "bytes remaining"},
                      Case{"HugeChunked", "huge", "larger than 1048576 bytes"},
                      Case{"HugeWithLength", "huge-length", "larger than 1048576 bytes"},
                      Case{"NotFound", "404", "HTTP 404"},
                      Case{"ServerError", "500", "HTTP 500"},
                      Case{"RedirectToFile", "redirect-file", "redirect refused"},
                      Case{"RedirectLoop", "redirect-loop", "more than 5 redirects"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelFeedOverTheNetwork, ASlowServerIsWaitedForFrameByFrameAndItsFeedStored) {
    ServedFile served;
    DevServerOptions options;
    options.levelsFile = served.Path();
    options.misbehave = {"slow"};
    options.slowMs = 1500;
    DevServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();

    NetWorld w(server.LevelHost());
    LogCapture log;
    w.engine.CreateObject("LevelInfoFetcher")->AddComponent<LevelInfoFetcher>();
    int frames = w.FramesUntil([&] { return w.prefs.GetInt("levelcount") == 2; }, 30s);
    ASSERT_GE(frames, 0) << "the feed never arrived";
    EXPECT_GE(frames, 100);  // the trickle took 1.5 s of frames that each came back at once
    EXPECT_EQ(w.prefs.GetString("level1id"), "New B");
    EXPECT_EQ(w.prefs.GetInt("level0puzzle1column"), 1);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"pieces1", "pieces1"}));
}

}  // namespace
}  // namespace evolve::test
