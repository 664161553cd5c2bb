// Figures of the peer paths against the real devserver: the longest main-scene frame while
// the largest legal level feed is stored (with the autosave the game runs every frame), and
// the frame rate, memory and log while the promotion server pushes without pause.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "FetchingMainScene.h"
#include "engine/Engine.h"
#include "platform/BeastWebSocket.h"
#include "platform/Clock.h"
#include "platform/CurlHttp.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Settings.h"
#include "puzzle/LevelFeed.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "state/PrefKeys.h"
#ifdef EVOLVE_BENCH_DEVSERVER
#include "support/DevServer.h"
#endif

namespace evolve {
namespace {

#ifdef EVOLVE_BENCH_DEVSERVER
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Levels of 32 pieces of up to 64 cells each and an empty board, as many as fit in the 1 MiB
// body: with 64 cells, the most keys a legal feed can hold. `shift` moves every cell, so
// that every key of one feed differs from the other's.
std::string LargestFeed(int cellsPerPiece, int shift, int& levels) {
    std::string cells;
    for (int k = 0; k < cellsPerPiece; ++k)
        cells += std::string(k ? "," : "") + "{\"row\":" + std::to_string(k % 9 + shift) +
                 ",\"column\":" + std::to_string(k / 9) + "}";
    std::string piece = "{\"indices\":[" + cells + "]}";
    std::string level = "{\"id\":\"L\",\"level\":1,\"puzzle\":{\"indices\":[]},\"pieces\":[";
    for (int j = 0; j < 32; ++j) level += std::string(j ? "," : "") + piece;
    level += "]}";
    std::string feed = "[";
    levels = 0;
    while (feed.size() + level.size() + 2 < FeedLimits::kMaxBodyBytes) {
        feed += std::string(levels ? "," : "") + level;
        ++levels;
    }
    return feed + "]";
}

size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

std::atomic<uint64_t> gLogLines{0};

// The main scene at 60 frames a second of wall time, with a file-backed store saved the way
// the game's loop saves it, while the fetcher stores the largest feed over an earlier one of
// another shape (so the keys of the earlier one are removed too).
void BM_LongestFrameWhileLargestFeedIsStored(benchmark::State& state) {
    Log::SetQuiet(true);
    const fs::path dir = fs::temp_directory_path() / ("evolve-bench-feed-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    int levels = 0;
    {
        std::ofstream(dir / "levels.json") << LargestFeed(63, 1, levels);
    }
    test::DevServerOptions options;
    options.levelsFile = (dir / "levels.json").string();
    test::DevServer server(options);
    if (!server.Running()) {
        state.SkipWithError(("no devserver: " + server.Error()).c_str());
        return;
    }
    double longest = 0, longestSave = 0, longestLogic = 0, total = 0, storing = 0;
    int frames = 0;
    size_t keys = 0;
    bool stored = false;
    for (auto _ : state) {
        PreferenceStore prefs((dir / "data").string());
        WriteFirstLaunchDefaults(prefs);
        {
            std::string error;
            int n = 0;
            // The largest feed, stored by an earlier start: one cell more in every piece.
            auto earlier = ParseLevelFeed(LargestFeed(64, 0, n), error);
            if (earlier) StoreLevelFeed(prefs, *earlier);
            prefs.Save();
        }
        bench::FetchingMainScene world(prefs, server.LevelHost());
        Engine& engine = world.engine;
        const auto start = Clock::now(), limit = start + std::chrono::seconds(60);
        auto tick = start;
        int quietFrames = 0;
        bool begun = false;
        while (Clock::now() < limit && quietFrames < 90) {
            auto before = Clock::now();
            engine.RunFrame(1.0 / 60);
            auto ran = Clock::now();
            prefs.AutoSave(engine.Time().time);
            double us = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
            // From the frame that took the download (its check and first step) on; the new
            // feed moves every cell one row down.
            begun = begun || prefs.GetInt("level0piece0indice0row") == 1;
            if (begun) {
                longest = std::max(longest, us);
                longestLogic = std::max(
                    longestLogic, std::chrono::duration<double, std::micro>(ran - before).count());
                longestSave = std::max(
                    longestSave,
                    std::chrono::duration<double, std::micro>(Clock::now() - ran).count());
                total += us;
                ++frames;
            }
            // Done once the count is the new one and the removals have reached the file.
            if (!stored && prefs.GetInt(keys::kLevelCount) == levels &&
                !prefs.HasKey("level0piece0indice63row")) {
                stored = true;
                storing = std::chrono::duration<double>(Clock::now() - start).count();
            }
            if (stored && !prefs.Dirty()) ++quietFrames;
            tick += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(tick);
        }
        keys = prefs.Size();
    }
    fs::remove_all(dir);
    if (!stored) state.SkipWithError("the feed was never stored whole");
    state.counters["longest_frame_ms"] = longest / 1000;
    state.counters["longest_autosave_ms"] = longestSave / 1000;
    state.counters["longest_frame_without_save_ms"] = longestLogic / 1000;
    state.counters["mean_frame_us"] = frames ? total / frames : 0;
    state.counters["storing_s"] = storing;
    state.counters["frames"] = frames;
    state.counters["levels"] = levels;
    state.counters["keys_in_store"] = double(keys);
    Log::SetQuiet(false);
}
BENCHMARK(BM_LongestFrameWhileLargestFeedIsStored)->Unit(benchmark::kSecond)->Iterations(1);

// The main scene for five seconds of wall time at 60 frames a second while the promotion
// server pushes tiny messages without pause; argument 0: the server reads, 1: it never does.
void BM_FramesWhilePushFlooded(benchmark::State& state) {
    Log::SetQuiet(true);
    Log::SetCapture([](std::string_view) { gLogLines.fetch_add(1, std::memory_order_relaxed); });
    test::DevServerOptions options;
    options.misbehave = {state.range(0) ? "ws-flood-deaf" : "ws-flood"};
    test::DevServer server(options);
    if (!server.Running()) {
        state.SkipWithError(("no devserver: " + server.Error()).c_str());
        return;
    }
    double longest = 0, seconds = 0;
    int frames = 0;
    size_t rssBefore = 0, rssPeak = 0;
    uint64_t lines = 0;
    for (auto _ : state) {
        PreferenceStore prefs;
        WriteFirstLaunchDefaults(prefs);
        WallClock clock;
        Settings settings;
        settings.promoServer = server.PromoHost();
        settings.levelServer = "127.0.0.1:1";  // no level server: one line, then quiet
        Engine engine(prefs, 1);
        engine.SetService(&clock);
        engine.SetService(&settings);
        auto ws = std::make_unique<BeastWebSocketClient>(
            [&engine](std::function<void()> task) { engine.PostToMainThread(std::move(task)); });
        engine.SetService<WebSocketClient>(ws.get());
        RegisterScenes(engine);
        engine.LoadScene(kMainSceneIndex);
        for (int i = 0; i < 30; ++i) engine.RunFrame(1.0 / 60);  // connected and flooded
        rssBefore = ResidentBytes();
        gLogLines = 0;
        const auto start = Clock::now(), end = start + std::chrono::seconds(5);
        auto tick = start;
        while (Clock::now() < end) {
            auto before = Clock::now();
            engine.RunFrame(1.0 / 60);
            double us = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
            longest = std::max(longest, us);
            ++frames;
            rssPeak = std::max(rssPeak, ResidentBytes());
            tick += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(tick);
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        lines = gLogLines.load();
        engine.SetService<WebSocketClient>(nullptr);
        ws.reset();
        engine.Shutdown();
    }
    Log::SetCapture(nullptr);
    state.counters["frames_per_s"] = frames / seconds;
    state.counters["longest_frame_ms"] = longest / 1000;
    state.counters["rss_growth_mb"] = double(rssPeak > rssBefore ? rssPeak - rssBefore : 0) / 1e6;
    state.counters["log_lines_per_s"] = double(lines) / seconds;
    Log::SetQuiet(false);
}
BENCHMARK(BM_FramesWhilePushFlooded)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);
#endif

}  // namespace
}  // namespace evolve
