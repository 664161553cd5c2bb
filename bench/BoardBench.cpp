// Board figures: one frame of the real main scene with a full board, and an hour of the
// built-in player (its wall time as a multiple of real time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "FrameTimes.h"
#include "MainSceneWorld.h"
#include "board/Autoplay.h"
#include "engine/Engine.h"
#include "engine/Frontend.h"
#include "platform/Log.h"
#include "engine/Runner.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

// Two of every level (60 board objects, each reading the store and sweeping effects every
// frame, each paying every 3 s) plus five bubbles, every level reached. The engineer is on
// but its timer is too long to come, so the board stays the same while it is measured.
void BM_MainSceneFrameWith60BoardObjects(benchmark::State& state) {
    bench::MainSceneWorld w(bench::SteadyBoardOf60);
    // Past the start-up payments and into the steady 3-second rhythm.
    w.Frames(600);
    size_t objects = w.BoardObjects();
    if (objects != 60) state.SkipWithError("the board does not hold 60 objects");
    bench::TimeFrames(state, [&w] { w.engine.RunFrame(1.0 / 60); });
    state.counters["board_objects"] = double(objects);
    state.counters["bubbles"] = double(w.engine.CountByTag("Bubble"));
}
BENCHMARK(BM_MainSceneFrameWith60BoardObjects)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// `evolve --headless --autoplay --seconds 3600` in one process, from a fresh store: the
// loading screen, then an hour of the main scene played through the real input path.
void AutoplayHour(benchmark::State& state, bool boardOnly) {
    Log::SetQuiet(true);
    constexpr double kSeconds = 3600;
    double wall = 0;
    int level = 0;
    for (auto _ : state) {
        PreferenceStore prefs;
        WallClock clock;
        Engine engine(prefs, 3);
        engine.SetService(&clock);
        RegisterScenes(engine);
        Frontend headless;
        RunOptions options;
        options.seconds = kSeconds;
        Runner runner(engine, headless, prefs, clock, options);
        if (boardOnly) {
            std::vector<std::unique_ptr<AutoplayPlanner>> planners;
            planners.push_back(MakeBoardPlanner());
            InstallAutoplay(engine, runner, std::move(planners));
        } else {
            GameOptions game;
            game.autoplay = true;
            InstallGame(engine, runner, game);
        }
        // The progress lines would drown the report.
        std::fflush(stdout);
        int saved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        auto start = std::chrono::steady_clock::now();
        engine.LoadScene(kLoadingSceneIndex);
        runner.Run();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(null);
        close(saved);
        level = prefs.GetInt(keys::kMaxLevel);
        engine.Shutdown();
    }
    double perRun = wall / double(state.iterations());
    state.counters["wall_s"] = perRun;
    state.counters["x_real_time"] = kSeconds / perRun;
    state.counters["highest_level"] = level;
    Log::SetQuiet(false);
}

void BM_AutoplayHour(benchmark::State& state) {
    AutoplayHour(state, false);
}
BENCHMARK(BM_AutoplayHour)->Unit(benchmark::kSecond)->Iterations(1);

// The board planner alone (no upgrades or shop): what the board itself reaches in an hour.
void BM_AutoplayHourBoardPlannerOnly(benchmark::State& state) {
    AutoplayHour(state, true);
}
BENCHMARK(BM_AutoplayHourBoardPlannerOnly)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace evolve
