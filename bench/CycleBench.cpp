// Whole income cycles of the real main scene: every board object pays every 3 s, in phase,
// so one frame in eighteen carries a burst of effects. A single frame's average hides that
// tail, so these time every frame of whole 3-second cycles and report the mean, the
// frames while effects live, the quiet frames and the slowest frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <string>
#include <vector>

#include "IncomeBoard.h"
#include "board/DragAndDrop.h"
#include "economy/Levels.h"
#include "engine/SpriteRenderer.h"
#include "scenes/art/GameArt.h"
#include "engine/Engine.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

using namespace bench;

void OpenShop(bench::MainSceneWorld& w) {
    for (SceneObject* o : w.engine.Objects()) {
        if (o->Name() == "ShopPanel") o->SetActive(true);
    }
}

struct CycleFigures {
    std::vector<double> all, particles, quiet, slowestPerCycle, effectsEndPerCycle;
};

void RunCycles(benchmark::State& state, int objects, bool shopOpen) {
    bench::MainSceneWorld w([objects](PreferenceStore& prefs) { FillBoard(prefs, objects); });
    IntoTheRhythm(w, objects);
    if (shopOpen) {
        OpenShop(w);
        w.Frames(3);
        if (!w.engine.Find("ShopPanel")) state.SkipWithError("no shop panel in the main scene");
    }
    const size_t held = w.BoardObjects();
    if (held != size_t(objects)) {
        std::string why = "the board holds " + std::to_string(held) + " objects, not " +
                          std::to_string(objects);
        state.SkipWithError(why.c_str());
    }
    CycleFigures f;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        double slowest = 0, total = 0, endUs = 0;
        size_t effects = w.engine.CountByTag("particle"), mostEnded = 0;
        for (int i = 0; i < kFramesPerCycle; ++i) {
            auto start = Clock::now();
            w.engine.RunFrame(1.0 / 60);
            double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            total += us;
            slowest = std::max(slowest, us);
            f.all.push_back(us);
            const size_t now = w.engine.CountByTag("particle");
            (now > 0 ? f.particles : f.quiet).push_back(us);
            // The frame where most of the burst's effects leave at once.
            if (now < effects && effects - now > mostEnded) {
                mostEnded = effects - now;
                endUs = us;
            }
            effects = now;
        }
        f.slowestPerCycle.push_back(slowest);
        f.effectsEndPerCycle.push_back(endUs);
        state.SetIterationTime(total / 1e6);
    }
    state.counters["board_objects"] = double(held);
    state.counters["mean_us"] = Mean(f.all);
    state.counters["particle_frames_us"] = Mean(f.particles);
    state.counters["quiet_frames_us"] = Mean(f.quiet);
    // The median over cycles of each cycle's slowest frame: one frame taken by another
    // process on a shared machine does not set the figure.
    state.counters["slowest_us"] = Median(f.slowestPerCycle);
    state.counters["effects_end_us"] = Median(f.effectsEndPerCycle);
    state.counters["particle_frames_per_cycle"] =
        double(f.particles.size()) / double(f.slowestPerCycle.size());
}

void BM_IncomeCycleShopClosed(benchmark::State& state) {
    RunCycles(state, int(state.range(0)), false);
}
BENCHMARK(BM_IncomeCycleShopClosed)
    ->Arg(60)
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_IncomeCycleShopOpen(benchmark::State& state) {
    RunCycles(state, int(state.range(0)), true);
}
BENCHMARK(BM_IncomeCycleShopOpen)
    ->Arg(60)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A tap on the board: the frame that takes the finger's release, where every vehicle asks
// what lies under the finger. Timed over a tap on an empty spot, so the board stays the same.
void BM_TapReleaseFrame(benchmark::State& state) {
    const int objects = int(state.range(0));
    bench::MainSceneWorld w([objects](PreferenceStore& prefs) { FillBoard(prefs, objects); });
    IntoTheRhythm(w, objects);
    using Clock = std::chrono::steady_clock;
    std::vector<double> release;
    const Vec2 spot(6, 700);  // the board's left edge, clear of the buttons
    for (auto _ : state) {
        w.engine.GetInput().PushDown(spot);
        w.engine.RunFrame(1.0 / 60);
        w.engine.GetInput().PushUp(spot);
        auto start = Clock::now();
        w.engine.RunFrame(1.0 / 60);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        release.push_back(seconds * 1e6);
        state.SetIterationTime(seconds);
        w.Frames(10);
    }
    state.counters["board_objects"] = double(w.BoardObjects());
    state.counters["median_us"] = Median(release);
    state.counters["slowest_us"] = *std::max_element(release.begin(), release.end());
}
BENCHMARK(BM_TapReleaseFrame)
    ->Arg(60)
    ->Arg(1000)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A tap on a vehicle: every board object answers the release with an effect on the tapped
// one and a squash. Timed against the quiet frame just before the press, each tap at the
// same point of the income cycle, well after its burst's effects have gone.
void BM_TapVehicleReleaseFrame(benchmark::State& state) {
    const int objects = int(state.range(0));
    bench::MainSceneWorld w([objects](PreferenceStore& prefs) { FillBoard(prefs, objects); });
    IntoTheRhythm(w, objects);
    PastABurst(w);
    using Clock = std::chrono::steady_clock;
    auto timed = [&w] {
        auto start = Clock::now();
        w.engine.RunFrame(1.0 / 60);
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    std::vector<double> release, quiet;
    bool tapped = true;
    for (auto _ : state) {
        quiet.push_back(timed());
        SceneObject* vehicle = TappableVehicle(w.engine);
        if (!vehicle) {
            state.SkipWithError("no vehicle in view that a tap leaves unmerged");
            break;
        }
        const Vec2 spot = w.engine.WorldToScreen(vehicle->Position());
        w.engine.GetInput().PushDown(spot);
        w.engine.RunFrame(1.0 / 60);
        w.engine.GetInput().PushUp(spot);
        const size_t effectsBefore = w.engine.CountByTag("particle");
        const double us = timed();
        tapped = tapped && w.engine.CountByTag("particle") > effectsBefore;
        release.push_back(us);
        state.SetIterationTime(us / 1e6);
        w.Frames(kFramesPerCycle - 3);  // the next tap at the same point of the cycle
    }
    if (release.empty()) return;
    if (!tapped) state.SkipWithError("a tap on the vehicle set off no effect");
    if (w.BoardObjects() != size_t(objects)) state.SkipWithError("the taps changed the board");
    const double quietUs = Median(quiet);
    state.counters["board_objects"] = double(w.BoardObjects());
    state.counters["median_us"] = Median(release);
    state.counters["slowest_us"] = *std::max_element(release.begin(), release.end());
    state.counters["quiet_frame_us"] = quietUs;
    state.counters["over_quiet"] = quietUs > 0 ? Median(release) / quietUs : 0;
}
BENCHMARK(BM_TapVehicleReleaseFrame)
    ->Arg(60)
    ->Arg(1000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace evolve
