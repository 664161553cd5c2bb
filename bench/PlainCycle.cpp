// The yardstick of the slowest frames: the income cycle and the tap on a vehicle written as
// a plain program (bench/PlainBoard.h says what it does and leaves out), on a copy of the
// very board the real figures run on (levels, places, scales, wander state and each
// vehicle's payment frame, taken from the real main scene), with the same counters as
// BM_IncomeCycleShopClosed and BM_TapVehicleReleaseFrame. The *OverPlain figures run the
// real scene and the plain program turn about in one process, a cycle (or a tap) each, so
// that both see the machine in the same spell, and report the real figure over the plain.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "IncomeBoard.h"
#include "PlainBoard.h"
#include "platform/Amount.h"

namespace evolve {
namespace {

using bench::kFramesPerCycle;
using bench::Mean;
using bench::Median;
using Clock = std::chrono::steady_clock;

template <class Step>
double Timed(Step&& step) {
    auto start = Clock::now();
    step();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The real main scene and the plain program behind one face, for the figures below.
struct RealSide {
    bench::MainSceneWorld& w;
    Vec2 spot{0, 0};

    double TimedFrame() {
        return Timed([this] { w.engine.RunFrame(1.0 / 60); });
    }
    void Frames(int n) { w.Frames(n); }
    size_t Effects() const { return w.engine.CountByTag("particle"); }
    int64_t Coins() const { return GetAmount(w.engine.Prefs(), keys::kCoins); }
    bool Press() {
        const SceneObject* vehicle = bench::TappableVehicle(w.engine);
        if (!vehicle) return false;
        spot = w.engine.WorldToScreen(vehicle->Position());
        w.engine.GetInput().PushDown(spot);
        return true;
    }
    void Release() { w.engine.GetInput().PushUp(spot); }
};

struct PlainSide {
    plain::Board& board;

    double TimedFrame() {
        return Timed([this] { board.Frame(1.0 / 60); });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) board.Frame(1.0 / 60);
    }
    size_t Effects() const { return board.Effects(); }
    int64_t Coins() const { return board.Coins(); }
    bool Press() {
        const int vehicle = board.TappableVehicle();
        if (vehicle < 0) return false;
        board.Press(board.Vehicles()[size_t(vehicle)].World());
        return true;
    }
    void Release() { board.Release(); }
};

// Every frame of whole cycles, as BM_IncomeCycleShopClosed counts them.
struct CycleTimes {
    std::vector<double> all, particles, quiet, slowest, effectsEnd;
    std::vector<size_t> effectsAfter;  // live effects after each frame

    template <class Side>
    void Cycle(Side& side) {
        double slowestUs = 0, endUs = 0;
        size_t effects = side.Effects(), mostEnded = 0;
        for (int i = 0; i < kFramesPerCycle; ++i) {
            const double us = side.TimedFrame();
            slowestUs = std::max(slowestUs, us);
            all.push_back(us);
            const size_t now = side.Effects();
            effectsAfter.push_back(now);
            (now > 0 ? particles : quiet).push_back(us);
            if (now < effects && effects - now > mostEnded) {
                mostEnded = effects - now;
                endUs = us;
            }
            effects = now;
        }
        slowest.push_back(slowestUs);
        effectsEnd.push_back(endUs);
    }
    double Total(size_t cycle) const {
        double s = 0;
        for (size_t i = cycle * kFramesPerCycle; i < (cycle + 1) * kFramesPerCycle; ++i) s += all[i];
        return s;
    }
    void Report(benchmark::State& state, const std::string& prefix) const {
        state.counters[prefix + "mean_us"] = Mean(all);
        state.counters[prefix + "particle_frames_us"] = Mean(particles);
        state.counters[prefix + "quiet_frames_us"] = Mean(quiet);
        state.counters[prefix + "slowest_us"] = Median(slowest);
        state.counters[prefix + "effects_end_us"] = Median(effectsEnd);
    }
};

// Taps on a vehicle, each at the same point of the cycle, as BM_TapVehicleReleaseFrame
// takes them: the quiet frame before the press, then the release.
struct TapTimes {
    std::vector<double> quiet, release;
    std::vector<size_t> effectsAfter;  // live effects after each release
    bool answered = true;

    template <class Side>
    bool Tap(Side& side) {
        quiet.push_back(side.TimedFrame());
        if (!side.Press()) return false;
        side.Frames(1);
        side.Release();
        const size_t before = side.Effects();
        release.push_back(side.TimedFrame());
        answered = answered && side.Effects() > before;
        effectsAfter.push_back(side.Effects());
        side.Frames(kFramesPerCycle - 3);
        return true;
    }
    void Report(benchmark::State& state, const std::string& prefix) const {
        if (release.empty()) return;
        state.counters[prefix + "median_us"] = Median(release);
        state.counters[prefix + "slowest_us"] = *std::max_element(release.begin(), release.end());
        state.counters[prefix + "quiet_frame_us"] = Median(quiet);
        state.counters[prefix + "over_quiet"] = Median(quiet) > 0 ? Median(release) / Median(quiet) : 0;
    }
};

// The yardstick holds only while the plain program does what the scene does: the same
// effects alive after every frame timed and the same coins earned.
template <class Times>
void CheckSameWork(benchmark::State& state, const Times& real, const Times& plain,
                   int64_t realEarned, int64_t plainEarned) {
    if (real.effectsAfter != plain.effectsAfter) {
        state.SkipWithError("the plain program's effects differ from the scene's");
    } else if (realEarned != plainEarned) {
        const std::string why = "the scene earned " + std::to_string(realEarned) +
                                " coins, the plain program " + std::to_string(plainEarned);
        state.SkipWithError(why.c_str());
    }
}

// The real board of `objects` vehicles, into the rhythm, and its plain copy (which takes
// one more cycle of the real scene to see when each vehicle pays).
struct Boards {
    bench::MainSceneWorld w;
    plain::Start start;

    Boards(benchmark::State& state, int objects, bool pastABurst)
        : w([objects](PreferenceStore& prefs) { bench::FillBoard(prefs, objects); }) {
        bench::IntoTheRhythm(w, objects);
        if (pastABurst) bench::PastABurst(w);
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

void BM_PlainIncomeCycle(benchmark::State& state) {
    Boards boards(state, int(state.range(0)), false);
    plain::Board board(boards.start);
    PlainSide side{board};
    CycleTimes times;
    for (auto _ : state) {
        times.Cycle(side);
        state.SetIterationTime(times.Total(times.slowest.size() - 1) / 1e6);
    }
    state.counters["board_objects"] = double(board.Vehicles().size());
    times.Report(state, "");
}
BENCHMARK(BM_PlainIncomeCycle)
    ->Arg(60)
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PlainTapVehicleReleaseFrame(benchmark::State& state) {
    Boards boards(state, int(state.range(0)), true);
    plain::Board board(boards.start);
    PlainSide side{board};
    TapTimes times;
    for (auto _ : state) {
        if (!times.Tap(side)) {
            state.SkipWithError("no vehicle in view that a tap leaves unmerged");
            break;
        }
        state.SetIterationTime(times.release.back() / 1e6);
    }
    if (!times.answered) state.SkipWithError("a tap on the vehicle set off no effect");
    state.counters["board_objects"] = double(board.Vehicles().size());
    times.Report(state, "");
}
BENCHMARK(BM_PlainTapVehicleReleaseFrame)
    ->Arg(60)
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The real cycle and the plain one, turn about: `over_plain` is the real slowest frame (the
// payment frame) over the plain program's, `mean_over_plain` the same for the mean frame.
void BM_IncomeCycleOverPlain(benchmark::State& state) {
    Boards boards(state, int(state.range(0)), false);
    plain::Board board(boards.start);
    RealSide real{boards.w};
    PlainSide plainSide{board};
    CycleTimes realTimes, plainTimes;
    const int64_t realFrom = real.Coins(), plainFrom = plainSide.Coins();
    for (auto _ : state) {
        realTimes.Cycle(real);
        plainTimes.Cycle(plainSide);
        state.SetIterationTime(realTimes.Total(realTimes.slowest.size() - 1) / 1e6);
    }
    CheckSameWork(state, realTimes, plainTimes, real.Coins() - realFrom,
                  plainSide.Coins() - plainFrom);
    state.counters["board_objects"] = double(board.Vehicles().size());
    realTimes.Report(state, "");
    plainTimes.Report(state, "plain_");
    const double plainSlowest = Median(plainTimes.slowest), plainMean = Mean(plainTimes.all);
    state.counters["over_plain"] = plainSlowest > 0 ? Median(realTimes.slowest) / plainSlowest : 0;
    state.counters["mean_over_plain"] = plainMean > 0 ? Mean(realTimes.all) / plainMean : 0;
}
BENCHMARK(BM_IncomeCycleOverPlain)
    ->Arg(60)
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The real tap and the plain one, turn about: `over_plain` is the real release frame over
// the plain program's (medians over the taps).
void BM_TapVehicleOverPlain(benchmark::State& state) {
    const int objects = int(state.range(0));
    Boards boards(state, objects, true);
    plain::Board board(boards.start);
    RealSide real{boards.w};
    PlainSide plainSide{board};
    TapTimes realTimes, plainTimes;
    const int64_t realFrom = real.Coins(), plainFrom = plainSide.Coins();
    for (auto _ : state) {
        if (!realTimes.Tap(real) || !plainTimes.Tap(plainSide)) {
            state.SkipWithError("no vehicle in view that a tap leaves unmerged");
            break;
        }
        state.SetIterationTime(realTimes.release.back() / 1e6);
    }
    if (!realTimes.answered || !plainTimes.answered)
        state.SkipWithError("a tap on the vehicle set off no effect");
    if (boards.w.BoardObjects() != size_t(objects)) state.SkipWithError("the taps changed the board");
    CheckSameWork(state, realTimes, plainTimes, real.Coins() - realFrom,
                  plainSide.Coins() - plainFrom);
    state.counters["board_objects"] = double(board.Vehicles().size());
    realTimes.Report(state, "");
    plainTimes.Report(state, "plain_");
    const double plainMedian = Median(plainTimes.release);
    state.counters["over_plain"] = plainMedian > 0 ? Median(realTimes.release) / plainMedian : 0;
}
BENCHMARK(BM_TapVehicleOverPlain)
    ->Arg(60)
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace evolve
