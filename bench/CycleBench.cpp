// Whole income cycles of the real main scene: every board object pays every 3 s, in phase,
// so one frame in eighteen carries a burst of effects. A single frame's average hides that
// tail, so these time every frame of whole 3-second cycles and report the mean, the
// frames while effects live, the quiet frames and the slowest frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "MainSceneWorld.h"
#include "economy/Levels.h"
#include "engine/SpriteRenderer.h"
#include "scenes/art/GameArt.h"
#include "engine/Engine.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

constexpr int kFramesPerCycle = 180;  // 3 s at 60 frames a second

// `objects` board objects spread over the thirty levels (the lower levels take the rest),
// bubbles, every level reached, the engineer too slow to come: the board stays the same.
void FillBoard(PreferenceStore& prefs, int objects) {
    prefs.SetInt(keys::kEngineer, 1000000000);
    for (int n = 1; n <= 30; ++n)
        prefs.SetInt(keys::ObjectCount(n), objects / 30 + (n <= objects % 30 ? 1 : 0));
    prefs.SetInt(keys::kBubbleCount, 4);
    prefs.SetString(keys::kCoins, "5000000000");
    prefs.SetInt(keys::kDiamonds, 50);
}

// A restored board fills each pool only so far: the rest are copies of a vehicle of the
// same pool (of the level itself where there is one, else retagged and redrawn as it) under
// that pool, as the board makes its own.
void TopUp(bench::MainSceneWorld& w, int objects) {
    for (int n = 1; n <= 30; ++n) {
        size_t want = size_t(objects / 30 + (n <= objects % 30 ? 1 : 0));
        SceneObject* source = w.engine.FindFirstByTag(LevelTag(n));
        for (int other = 1; !source && other <= 30; ++other) {
            if (PoolOfLevel(other) == PoolOfLevel(n))
                source = w.engine.FindFirstByTag(LevelTag(other));
        }
        if (!source) continue;
        for (size_t have = w.engine.CountByTag(LevelTag(n)); have < want; ++have) {
            SceneObject* copy = w.engine.Spawn(source, source->Parent());
            copy->SetTag(LevelTag(n));
            if (auto* sr = copy->GetComponent<SpriteRenderer>()) sr->sprite = sprites::Level(n);
        }
    }
}

void OpenShop(bench::MainSceneWorld& w) {
    for (SceneObject* o : w.engine.Objects()) {
        if (o->Name() == "ShopPanel") o->SetActive(true);
    }
}

struct CycleFigures {
    std::vector<double> all, particles, quiet, slowestPerCycle;
};

double Mean(const std::vector<double>& v) {
    if (v.empty()) return 0;
    double s = 0;
    for (double x : v) s += x;
    return s / double(v.size());
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void RunCycles(benchmark::State& state, int objects, bool shopOpen) {
    bench::MainSceneWorld w([objects](PreferenceStore& prefs) { FillBoard(prefs, objects); });
    w.Frames(1);
    TopUp(w, objects);
    // Past the start-up payments and into the steady rhythm.
    w.Frames(600);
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
        double slowest = 0, total = 0;
        for (int i = 0; i < kFramesPerCycle; ++i) {
            auto start = Clock::now();
            w.engine.RunFrame(1.0 / 60);
            double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            total += us;
            slowest = std::max(slowest, us);
            f.all.push_back(us);
            (w.engine.CountByTag("particle") > 0 ? f.particles : f.quiet).push_back(us);
        }
        f.slowestPerCycle.push_back(slowest);
        state.SetIterationTime(total / 1e6);
    }
    state.counters["board_objects"] = double(held);
    state.counters["mean_us"] = Mean(f.all);
    state.counters["particle_frames_us"] = Mean(f.particles);
    state.counters["quiet_frames_us"] = Mean(f.quiet);
    // The median over cycles of each cycle's slowest frame: one frame taken by another
    // process on a shared machine does not set the figure.
    state.counters["slowest_us"] = Median(f.slowestPerCycle);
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
    w.Frames(1);
    TopUp(w, objects);
    w.Frames(600);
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
}
BENCHMARK(BM_TapReleaseFrame)
    ->Arg(60)
    ->Arg(1000)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace evolve
