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

// The yardstick holds only while the plain program does what the scene does: the same
// effects alive after every frame timed and the same coins earned.
template <class Times>
void CheckSameWork(benchmark::State& state, const Times& scene, const Times& plain,
                   int64_t sceneEarned, int64_t plainEarned) {
    if (scene.effectsAfter != plain.effectsAfter) {
        state.SkipWithError("the plain program's effects differ from the scene's");
    } else if (sceneEarned != plainEarned) {
        const std::string why = "the scene earned " + std::to_string(sceneEarned) +
                                " coins, the plain program " + std::to_string(plainEarned);
        state.SkipWithError(why.c_str());
    }
}

// Whole cycles of the plain program alone (its figures under the real ones' names), or turn
// about with the real scene (the plain figures as plain_*, and the real over the plain:
// `over_plain` for the slowest frame, the payment frame, `mean_over_plain` for the mean).
void Cycles(benchmark::State& state, bool withScene) {
    Boards boards(state, int(state.range(0)), false);
    plain::Board board(boards.start);
    SceneSide scene{boards.w};
    PlainSide plainSide{board};
    CycleTimes sceneTimes, plainTimes;
    const int64_t sceneFrom = scene.Coins(), plainFrom = plainSide.Coins();
    for (auto _ : state) {
        const double sceneUs = withScene ? sceneTimes.Cycle(scene) : 0;
        const double plainUs = plainTimes.Cycle(plainSide);
        state.SetIterationTime((withScene ? sceneUs : plainUs) / 1e6);
    }
    state.counters["board_objects"] = double(board.Vehicles().size());
    if (!withScene) {
        plainTimes.Report(state, "");
        return;
    }
    CheckSameWork(state, sceneTimes, plainTimes, scene.Coins() - sceneFrom,
                  plainSide.Coins() - plainFrom);
    sceneTimes.Report(state, "");
    plainTimes.Report(state, "plain_");
    const double plainSlowest = Median(plainTimes.slowest), plainMean = Mean(plainTimes.all);
    state.counters["over_plain"] = plainSlowest > 0 ? Median(sceneTimes.slowest) / plainSlowest : 0;
    state.counters["mean_over_plain"] = plainMean > 0 ? Mean(sceneTimes.all) / plainMean : 0;
}

// Taps on a vehicle, the plain program alone or turn about with the real scene
// (`over_plain`: the real release frame over the plain one, medians over the taps).
void Taps(benchmark::State& state, bool withScene) {
    const int objects = int(state.range(0));
    Boards boards(state, objects, true);
    plain::Board board(boards.start);
    SceneSide scene{boards.w};
    PlainSide plainSide{board};
    TapTimes sceneTimes, plainTimes;
    const int64_t sceneFrom = scene.Coins(), plainFrom = plainSide.Coins();
    for (auto _ : state) {
        if ((withScene && !sceneTimes.Tap(scene)) || !plainTimes.Tap(plainSide)) {
            state.SkipWithError("no vehicle in view that a tap leaves unmerged");
            break;
        }
        state.SetIterationTime((withScene ? sceneTimes : plainTimes).release.back() / 1e6);
    }
    if ((withScene && !sceneTimes.answered) || !plainTimes.answered)
        state.SkipWithError("a tap on the vehicle set off no effect");
    state.counters["board_objects"] = double(board.Vehicles().size());
    if (!withScene) {
        plainTimes.Report(state, "");
        return;
    }
    if (boards.w.BoardObjects() != size_t(objects)) state.SkipWithError("the taps changed the board");
    CheckSameWork(state, sceneTimes, plainTimes, scene.Coins() - sceneFrom,
                  plainSide.Coins() - plainFrom);
    sceneTimes.Report(state, "");
    plainTimes.Report(state, "plain_");
    const double plainMedian = Median(plainTimes.release);
    state.counters["over_plain"] = plainMedian > 0 ? Median(sceneTimes.release) / plainMedian : 0;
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
