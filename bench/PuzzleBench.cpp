// Puzzle figures: the shipped level feed checked and copied into the store, the store's save
// right after it, one frame of the largest shipped level while a piece is dragged, and the
// longest main-scene frame while the feed trickles in from a slow level server.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "FetchingMainScene.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "platform/Clock.h"
#include "platform/CurlHttp.h"
#include "platform/Settings.h"
#include "platform/DataFiles.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "puzzle/GamePlayController.h"
#include "puzzle/LevelFeed.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "state/PrefKeys.h"
#ifdef EVOLVE_BENCH_DEVSERVER
#include "support/DevServer.h"
#endif

namespace evolve {
namespace {

// The benchmarks on the shipped levels take their text from here and hand it to ParseLevelFeed,
// whose levels StoreLevelFeed then writes to a store. A file that cannot be opened is not reported
// here: nothing is streamed and the result is an empty string, so callers must check what the
// parser returns.
std::string ShippedFeed() {
    std::ifstream in(FindDataFile("levels.json"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What `LevelInfoFetcher::Processjson` does with the body: the whole check, then every key.
void BM_ProcessAndStoreShippedFeed(benchmark::State& state) {
    Log::SetQuiet(true);
    // Read once before the loop, so no disk access is timed.
    const std::string feed = ShippedFeed();
    size_t keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass gets a new, empty store, built and destroyed with the clock stopped, so only
        // the parse and the writes are timed. Starting empty also makes Size() below the number of
        // keys the feed alone brings.
        auto prefs = std::make_unique<PreferenceStore>();
        state.ResumeTiming();
        std::string error;
        auto levels = ParseLevelFeed(feed, error);
        // SkipWithError does not leave the loop by itself. Without the break the next statement
        // would dereference levels, which holds nothing after a refusal.
        if (!levels) {
            state.SkipWithError(("the shipped feed is refused: " + error).c_str());
            break;
        }
        StoreLevelFeed(*prefs, *levels);
        keys = prefs->Size();
        state.PauseTiming();
        prefs.reset();
        state.ResumeTiming();
    }
    state.counters["feed_bytes"] = double(feed.size());
    state.counters["keys"] = double(keys);
    Log::SetQuiet(false);
}
BENCHMARK(BM_ProcessAndStoreShippedFeed)->Unit(benchmark::kMicrosecond);

// The first save after a fresh feed writes every puzzle key to SQLite in one transaction.
void BM_SaveAfterStoringShippedFeed(benchmark::State& state) {
    Log::SetQuiet(true);
    const std::string feed = ShippedFeed();
    std::string error;
    // Parsed once outside the loop: this benchmark times the save, and every pass stores the same
    // levels again.
    auto levels = ParseLevelFeed(feed, error);
    if (!levels) {
        state.SkipWithError(("the shipped feed is refused: " + error).c_str());
        return;
    }
    // mkdtemp writes the unique ending over the six X characters in place, so it needs a writable
    // string that ends in them. It returns null on failure.
    std::string dirTemplate =
        (std::filesystem::temp_directory_path() / "evolve-bench-XXXXXX").string();
    if (!mkdtemp(dirTemplate.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path dir = dirTemplate;
    uint64_t rows = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        // The write-ahead log and shared-memory files belong to the database and go with it, so
        // each pass starts from no rows at all. On the first pass none of them exists, which
        // remove_all accepts without an error.
        std::filesystem::remove_all(dir / "prefs.sqlite3");
        std::filesystem::remove_all(dir / "prefs.sqlite3-wal");
        std::filesystem::remove_all(dir / "prefs.sqlite3-shm");
        auto prefs = std::make_unique<PreferenceStore>(dir.string());
        // A store as a player has it: the game's own keys are saved already.
        prefs->SetString(keys::kCoins, "1000");
        prefs->SetInt(keys::kMaxLevel, 12);
        prefs->Save();
        StoreLevelFeed(*prefs, *levels);
        // Taken after the first save, so the difference below counts the rows of the timed save
        // alone and leaves out the coins and the highest level.
        uint64_t before = prefs->RowsWritten();
        state.ResumeTiming();
        // The result is gathered over all passes, so one failed save is still known after the loop
        // even if later ones succeed.
        failed |= !prefs->Save();
        state.PauseTiming();
        rows = prefs->RowsWritten() - before;
        // The store is destroyed off the clock, and before the next pass deletes the files it was
        // opened on.
        prefs.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
    if (failed) state.SkipWithError("a save failed");
    state.counters["rows"] = double(rows);
    Log::SetQuiet(false);
}
BENCHMARK(BM_SaveAfterStoringShippedFeed)->Unit(benchmark::kMillisecond);

// The largest shipped level with its largest piece held and moved a little every frame.
void BM_PuzzleFrameLargestLevelWhileDragging(benchmark::State& state) {
    Log::SetQuiet(true);
    std::string error;
    auto levels = ParseLevelFeed(ShippedFeed(), error);
    if (!levels || levels->empty()) {
        state.SkipWithError("the shipped feed is missing or refused");
        return;
    }
    size_t largest = 0;
    for (size_t i = 0; i < levels->size(); ++i) {
        if ((*levels)[i].puzzleIndices.indices.size() >
            (*levels)[largest].puzzleIndices.indices.size())
            largest = i;
    }
    PreferenceStore prefs;
    StoreLevelFeed(prefs, *levels);
    prefs.SetInt(keys::kCurrentLevel, int32_t(largest));
    WallClock clock;
    Engine engine(prefs, 1);
    engine.SetService(&clock);
    RegisterScenes(engine);
    engine.LoadScene(kPuzzleSceneIndex);
    engine.RunFrame(1.0 / 60);  // the starting copies

    SceneObject* piece = nullptr;
    for (size_t j = 0; j < (*levels)[largest].piecesIndices.size(); ++j) {
        SceneObject* g = engine.Find("piece" + std::to_string(j));
        if (g && (!piece || g->ChildCount() > piece->ChildCount())) piece = g;
    }
    if (!piece || piece->ChildCount() == 0) {
        state.SkipWithError("the largest level has no piece to hold");
        return;
    }
    Vec3 grab = piece->Children()[0]->Position();
    Input& input = engine.GetInput();
    input.PushDown(engine.WorldToScreen(grab));
    engine.RunFrame(1.0 / 60);
    auto* play = engine.Find("PuzzleController")->GetComponent<GamePlayController>();
    if (!play->DraggingItem() || play->DraggedObject().Get() != piece) {
        state.SkipWithError("the press did not pick the piece up");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        float dx = float(frame++ % 40) - 20.0f;
        input.PushMove(engine.WorldToScreen(grab + Vec3(dx, 30, 0)));
        engine.RunFrame(1.0 / 60);
    }
    state.counters["board_cells"] = double((*levels)[largest].puzzleIndices.indices.size());
    state.counters["pieces"] = double((*levels)[largest].piecesIndices.size());
    state.counters["held_cells"] = double(piece->ChildCount());
    input.PushUp(input.ScreenPosition());
    engine.RunFrame(1.0 / 60);
    engine.Shutdown();
    Log::SetQuiet(false);
}
BENCHMARK(BM_PuzzleFrameLargestLevelWhileDragging)->Unit(benchmark::kMicrosecond);

#ifdef EVOLVE_BENCH_DEVSERVER
// The main scene at 60 frames a second of wall time while the devserver trickles the shipped
// feed over three seconds: no frame waits on the network. The frame that stores the feed is
// counted too; the longest frame of the waiting alone is reported beside it.
void BM_LongestFrameWhileSlowDownload(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Log::SetQuiet(true);
    test::DevServerOptions options;
    options.misbehave = {"slow"};
    options.slowMs = 3000;
    test::DevServer server(options);
    if (!server.Running()) {
        state.SkipWithError(("no devserver: " + server.Error()).c_str());
        return;
    }
    double longest = 0, longestWaiting = 0, total = 0, download = 0;
    int frames = 0;
    bool arrived = false;
    for (auto _ : state) {
        PreferenceStore prefs;
        WriteFirstLaunchDefaults(prefs);
        bench::FetchingMainScene world(prefs, server.LevelHost());
        Engine& engine = world.engine;
        const auto start = Clock::now(), limit = start + std::chrono::seconds(20);
        auto tick = start;
        while (!arrived && Clock::now() < limit) {
            auto before = Clock::now();
            engine.RunFrame(1.0 / 60);
            double us = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
            arrived = prefs.GetInt(keys::kLevelCount) > 0;
            longest = std::max(longest, us);
            if (!arrived) longestWaiting = std::max(longestWaiting, us);
            total += us;
            ++frames;
            tick += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(tick);
        }
        download = std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (!arrived) state.SkipWithError("the feed never arrived");
    state.counters["longest_frame_us"] = longest;
    state.counters["longest_waiting_frame_us"] = longestWaiting;
    state.counters["mean_frame_us"] = frames ? total / frames : 0;
    state.counters["frames"] = frames;
    state.counters["download_s"] = download;
    Log::SetQuiet(false);
}
BENCHMARK(BM_LongestFrameWhileSlowDownload)->Unit(benchmark::kSecond)->Iterations(1);
#endif

}  // namespace
}  // namespace evolve
