// The yardstick of the slowest frames: the income cycle and the tap on a vehicle written as
// a plain program (bench/PlainBoard.h says what it does and leaves out), on a copy of the
// very board the real figures run on (levels, places, scales, wander state and each
// vehicle's payment frame, taken from the real main scene), with the same counters as
// BM_IncomeCycleShopClosed and BM_TapVehicleReleaseFrame. The *OverPlain figures run the
// real scene and the plain program turn about in one process, a cycle (or a tap) each, so
// that both see the machine in the same spell, and report the real figure over the plain.
#include <benchmark/benchmark.h>

#include <string>

#include "FrameSides.h"
#include "IncomeBoard.h"
#include "PlainBoard.h"

namespace evolve {
namespace {

using namespace bench;

// The real board of `objects` vehicles, into the rhythm, and its plain copy (which takes
// one more cycle of the real scene to see when each vehicle pays).
struct Boards {
    MainSceneWorld w;
    plain::Start start;

    Boards(benchmark::State& state, int objects, bool pastABurst)
        : w([objects](PreferenceStore& prefs) { FillBoard(prefs, objects); }) {
        IntoTheRhythm(w, objects);
        if (pastABurst) PastABurst(w);
        start = plain::CopyBoard(w.engine, kFramesPerCycle);
        if (start.vehicles.size() != size_t(objects) || w.BoardObjects() != size_t(objects)) {
            const std::string why = "the board holds " + std::to_string(start.vehicles.size()) +
                                    " vehicles, not " + std::to_string(objects);
            state.SkipWithError(why.c_str());
        } else if (start.unpaid > 0) {
            state.SkipWithError("a vehicle paid nothing in the observed cycle");
        }
    }
};

// The scene and its plain copy side by side, with their figures. The yardstick holds only
// while the plain program does what the scene does: the same effects alive after every
// frame timed and the same coins earned.
template <class Times>
struct SideBySide {
    Boards boards;
    plain::Board board;
    SceneSide scene{boards.w};
    PlainSide plainSide{board};
    Times sceneTimes, plainTimes;
    const int64_t sceneFrom = scene.Coins(), plainFrom = plainSide.Coins();

    SideBySide(benchmark::State& state, bool pastABurst)
        : boards(state, int(state.range(0)), pastABurst), board(boards.start) {}

    // The plain figures under the real ones' names when the plain program ran alone; else
    // both, the plain ones as plain_*. False where there is no ratio to give.
    bool Report(benchmark::State& state, bool withScene) const {
        state.counters["board_objects"] = double(board.Vehicles().size());
        if (!withScene) {
            plainTimes.Report(state, "");
            return false;
        }
        const int64_t sceneEarned = scene.Coins() - sceneFrom;
        const int64_t plainEarned = plainSide.Coins() - plainFrom;
        if (sceneTimes.effectsAfter != plainTimes.effectsAfter) {
            state.SkipWithError("the plain program's effects differ from the scene's");
            return false;
        }
        if (sceneEarned != plainEarned) {
            const std::string why = "the scene earned " + std::to_string(sceneEarned) +
                                    " coins, the plain program " + std::to_string(plainEarned);
            state.SkipWithError(why.c_str());
            return false;
        }
        sceneTimes.Report(state, "");
        plainTimes.Report(state, "plain_");
        return true;
    }
};

double Over(double a, double b) { return b > 0 ? a / b : 0; }

// Whole cycles of the plain program alone, or turn about with the real scene: `over_plain`
// for the slowest frame (the payment frame), `mean_over_plain` for the mean.
void Cycles(benchmark::State& state, bool withScene) {
    SideBySide<CycleTimes> s(state, false);
    for (auto _ : state) {
        const double sceneUs = withScene ? s.sceneTimes.Cycle(s.scene) : 0;
        const double plainUs = s.plainTimes.Cycle(s.plainSide);
        state.SetIterationTime((withScene ? sceneUs : plainUs) / 1e6);
    }
    if (!s.Report(state, withScene)) return;
    state.counters["over_plain"] = Over(Median(s.sceneTimes.slowest), Median(s.plainTimes.slowest));
    state.counters["mean_over_plain"] = Over(Mean(s.sceneTimes.all), Mean(s.plainTimes.all));
}

// Taps on a vehicle, the plain program alone or turn about with the real scene
// (`over_plain`: the real release frame over the plain one, medians over the taps).
void Taps(benchmark::State& state, bool withScene) {
    SideBySide<TapTimes> s(state, true);
    for (auto _ : state) {
        if ((withScene && !s.sceneTimes.Tap(s.scene)) || !s.plainTimes.Tap(s.plainSide)) {
            state.SkipWithError("no vehicle in view that a tap leaves unmerged");
            break;
        }
        state.SetIterationTime((withScene ? s.sceneTimes : s.plainTimes).release.back() / 1e6);
    }
    if ((withScene && !s.sceneTimes.answered) || !s.plainTimes.answered)
        state.SkipWithError("a tap on the vehicle set off no effect");
    if (s.boards.w.BoardObjects() != size_t(state.range(0)))
        state.SkipWithError("the taps changed the board");
    if (!s.Report(state, withScene)) return;
    state.counters["over_plain"] = Over(Median(s.sceneTimes.release), Median(s.plainTimes.release));
}

void BM_PlainIncomeCycle(benchmark::State& state) { Cycles(state, false); }
void BM_IncomeCycleOverPlain(benchmark::State& state) { Cycles(state, true); }
void BM_PlainTapVehicleReleaseFrame(benchmark::State& state) { Taps(state, false); }
void BM_TapVehicleOverPlain(benchmark::State& state) { Taps(state, true); }

BENCHMARK(BM_PlainIncomeCycle)->Arg(60)->Arg(200)->Arg(1000)->Iterations(7)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncomeCycleOverPlain)->Arg(60)->Arg(200)->Arg(1000)->Iterations(7)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTapVehicleReleaseFrame)->Arg(60)->Arg(200)->Arg(1000)->Iterations(15)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapVehicleOverPlain)->Arg(60)->Arg(200)->Arg(1000)->Iterations(15)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace evolve
