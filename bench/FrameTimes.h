#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace evolve::bench {

// Runs timed by hand in milliseconds, twenty to a set, three sets (the starts and the quit):
// `BENCHMARK(BM_X)->Apply(TwentyRunsThreeTimes)`.
inline void TwentyRunsThreeTimes(benchmark::internal::Benchmark* b) {
    b->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(
        benchmark::kMillisecond);
}

// Runs `frame` once per benchmark iteration, timing each call, and reports the slowest frame
// beside the mean (`mean_us`, `slowest_us`): a mean alone hides the frame a player sees stutter.
template <class Frame>
void TimeFrames(benchmark::State& state, Frame&& frame) {
    using Clock = std::chrono::steady_clock;
    double total = 0, slowest = 0;
    size_t frames = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        frame();
        double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        total += us;
        slowest = std::max(slowest, us);
        ++frames;
    }
    state.counters["mean_us"] = frames ? total / double(frames) : 0;
    state.counters["slowest_us"] = slowest;
}

}  // namespace evolve::bench
