// Start-up figures: what `evolve` does from its first line of work (the store, the art, the
// engine, the loading screen) to its first frame, headless and with a window. Each run starts
// from an empty data folder, like a first launch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Art.h"
#include "engine/Engine.h"
#include "engine/Runner.h"
#include "engine/sdl/SdlFrontend.h"
#include "GameInProcess.h"
#include "MainSceneWorld.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Settings.h"
#include "scenes/Scenes.h"
#include "scenes/art/GameArt.h"

namespace evolve {
namespace {

double StartToFirstFrame(bool headless, std::string& error) {
    auto dir = std::filesystem::temp_directory_path() / "evolve-bench-start";
    std::filesystem::remove_all(dir);
    auto start = std::chrono::steady_clock::now();
    double ms = -1;
    {
        bench::GameInProcess game(dir.string(), headless, error);
        if (game.frontend) {
            game.engine.LoadScene(kLoadingSceneIndex);
            game.frontend->PumpEvents(game.engine);
            game.engine.RunFrame(1.0 / 60);
            game.frontend->Render(game.engine);  // headless: nothing; a window: drawn and presented
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        }
    }
    std::filesystem::remove_all(dir);
    return ms;
}

void StartUp(benchmark::State& state, bool headless) {
    if (!headless && !DisplayAvailable()) {
        state.SkipWithError("no display (run under xvfb-run for the window figure)");
        return;
    }
    Log::SetQuiet(true);
    for (auto _ : state) {
        std::string error;
        double ms = StartToFirstFrame(headless, error);
        if (ms < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(ms / 1000);
    }
    Log::SetQuiet(false);
}

void BM_HeadlessStartToFirstFrame(benchmark::State& state) {
    StartUp(state, true);
}
BENCHMARK(BM_HeadlessStartToFirstFrame)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WindowStartToFirstPresentedFrame(benchmark::State& state) {
    StartUp(state, false);
}
BENCHMARK(BM_WindowStartToFirstPresentedFrame)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The main scene built over a store edited to hold a million of every level and of bubbles,
// to its first frame: the restore caps what it brings back, so this stays well within the
// target of a second (and close to an ordinary full board, the second figure).
void RestoreToFirstFrame(benchmark::State& state, int32_t perLevel) {
    size_t objects = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            bench::MainSceneWorld world([perLevel](PreferenceStore& prefs) {
                for (int n = 1; n <= kLevelCount; ++n) prefs.SetInt(keys::ObjectCount(n), perLevel);
                prefs.SetInt(keys::kBubbleCount, perLevel);
            });
            world.Frames(1);
            objects = world.BoardObjects();
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["objects"] = double(objects);
    state.counters["target_ms"] = 1000;
}

void BM_HostileStoreToFirstMainFrame(benchmark::State& state) {
    RestoreToFirstFrame(state, 1000000);
}
BENCHMARK(BM_HostileStoreToFirstMainFrame)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FullBoardToFirstMainFrame(benchmark::State& state) {
    RestoreToFirstFrame(state, 2);  // 12 of 15 places in every pool
}
BENCHMARK(BM_FullBoardToFirstMainFrame)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace evolve
