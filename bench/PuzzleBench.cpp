// Puzzle figures: the shipped level feed checked and copied into the store, the store's save
// right after it, and one frame of the largest shipped level while a piece is dragged.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "platform/Clock.h"
#include "platform/DataFiles.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "puzzle/GamePlayController.h"
#include "puzzle/LevelFeed.h"
#include "scenes/Scenes.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

std::string ShippedFeed() {
    std::ifstream in(FindDataFile("levels.json"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What `LevelInfoFetcher::Processjson` does with the body: the whole check, then every key.
void BM_ProcessAndStoreShippedFeed(benchmark::State& state) {
    Log::SetQuiet(true);
    const std::string feed = ShippedFeed();
    size_t keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto prefs = std::make_unique<PreferenceStore>();
        state.ResumeTiming();
        std::string error;
        auto levels = ParseLevelFeed(feed, error);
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
    auto levels = ParseLevelFeed(feed, error);
    if (!levels) {
        state.SkipWithError(("the shipped feed is refused: " + error).c_str());
        return;
    }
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
        std::filesystem::remove_all(dir / "prefs.sqlite3");
        std::filesystem::remove_all(dir / "prefs.sqlite3-wal");
        std::filesystem::remove_all(dir / "prefs.sqlite3-shm");
        auto prefs = std::make_unique<PreferenceStore>(dir.string());
        // A store as a player has it: the game's own keys are saved already.
        prefs->SetString(keys::kCoins, "1000");
        prefs->SetInt(keys::kMaxLevel, 12);
        prefs->Save();
        StoreLevelFeed(*prefs, *levels);
        uint64_t before = prefs->RowsWritten();
        state.ResumeTiming();
        failed |= !prefs->Save();
        state.PauseTiming();
        rows = prefs->RowsWritten() - before;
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

}  // namespace
}  // namespace evolve
