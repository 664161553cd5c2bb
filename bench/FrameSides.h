#pragma once

// Whole income cycles and taps on a vehicle, timed frame by frame on anything that runs the
// board: the real main scene (SceneSide) or the plain program (PlainSide). A side
// has TimedFrame(), Frames(n), Effects() (live effects), Coins(), Press() (on the vehicle a
// tap leaves unmerged; false when there is none) and Release().
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "IncomeBoard.h"
#include "PlainBoard.h"
#include "platform/Amount.h"

namespace evolve::bench {

template <class Step>
double TimedUs(Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

struct SceneSide {
    MainSceneWorld& w;
    Vec2 spot{0, 0};

    double TimedFrame() {
        return TimedUs([this] { w.engine.RunFrame(1.0 / 60); });
    }
    void Frames(int n) { w.Frames(n); }
    size_t Effects() const { return w.engine.CountByTag("particle"); }
    int64_t Coins() const { return GetAmount(w.engine.Prefs(), keys::kCoins); }
    bool Press() {
        const SceneObject* vehicle = TappableVehicle(w.engine);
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
        return TimedUs([this] { board.Frame(1.0 / 60); });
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

// Every frame of whole cycles: the mean, the frames with effects alive, the quiet ones, each
// cycle's slowest frame (the payment frame) and the frame where most of a burst's effects
// leave at once.
struct CycleTimes {
    std::vector<double> all, particles, quiet, slowest, effectsEnd;
    std::vector<size_t> effectsAfter;  // live effects after each frame

    // One cycle; returns its frames' total in microseconds.
    template <class Side>
    double Cycle(Side& side) {
        double slowestUs = 0, endUs = 0, total = 0;
        size_t effects = side.Effects(), mostEnded = 0;
        for (int i = 0; i < kFramesPerCycle; ++i) {
            const double us = side.TimedFrame();
            total += us;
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
        return total;
    }
    void Report(benchmark::State& state, const std::string& prefix) const {
        if (slowest.empty()) return;
        state.counters[prefix + "mean_us"] = Mean(all);
        state.counters[prefix + "particle_frames_us"] = Mean(particles);
        state.counters[prefix + "quiet_frames_us"] = Mean(quiet);
        // The median over cycles of each cycle's slowest frame: one frame taken by another
        // process on a shared machine does not set the figure.
        state.counters[prefix + "slowest_us"] = Median(slowest);
        state.counters[prefix + "effects_end_us"] = Median(effectsEnd);
        state.counters[prefix + "particle_frames_per_cycle"] =
            double(particles.size()) / double(slowest.size());
    }
};

// Taps on a vehicle, each at the same point of the cycle: the quiet frame just before the
// press, then the release, where every board object answers.
struct TapTimes {
    std::vector<double> quiet, release;
    std::vector<size_t> effectsAfter;  // live effects after each release
    bool answered = true;              // every release set off an effect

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
        side.Frames(kFramesPerCycle - 3);  // the next tap at the same point of the cycle
        return true;
    }
    void Report(benchmark::State& state, const std::string& prefix) const {
        if (release.empty()) return;
        const double quietUs = Median(quiet);
        state.counters[prefix + "median_us"] = Median(release);
        state.counters[prefix + "slowest_us"] = *std::max_element(release.begin(), release.end());
        state.counters[prefix + "quiet_frame_us"] = quietUs;
        state.counters[prefix + "over_quiet"] = quietUs > 0 ? Median(release) / quietUs : 0;
    }
};

}  // namespace evolve::bench
