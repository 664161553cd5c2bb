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

#include "FrameSides.h"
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
    SceneSide scene{w};
    CycleTimes times;
    for (auto _ : state) state.SetIterationTime(times.Cycle(scene) / 1e6);
    state.counters["board_objects"] = double(held);
    times.Report(state, "");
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
    SceneSide scene{w};
    TapTimes times;
    for (auto _ : state) {
        if (!times.Tap(scene)) {
            state.SkipWithError("no vehicle in view that a tap leaves unmerged");
            break;
        }
        state.SetIterationTime(times.release.back() / 1e6);
    }
    if (times.release.empty()) return;
    if (!times.answered) state.SkipWithError("a tap on the vehicle set off no effect");
    if (w.BoardObjects() != size_t(objects)) state.SkipWithError("the taps changed the board");
    state.counters["board_objects"] = double(w.BoardObjects());
    times.Report(state, "");
}
BENCHMARK(BM_TapVehicleReleaseFrame)
    ->Arg(60)
    ->Arg(1000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace evolve
