// The whole process: from exec of the `evolve` binary to the end of its first frame, headless
// (the libraries mapped and relocated, static set-up, the store, the art, the loading scene's
// first frame), against exec to exit of a program that only links SDL2. A first launch starts
// from an empty data folder; a later launch finds the store the first one left.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

#include "FrameTimes.h"

namespace evolve {
namespace {

// Runs the program to its end with its output thrown away. The wall time in ms from the
// exec to the first byte it writes on stdout (to its end when it writes none), or -1.
double RunToFirstOutput(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    char buf[4096];
    ssize_t n = read(out[0], buf, sizeof buf);
    auto first = std::chrono::steady_clock::now();
    while (n > 0) n = read(out[0], buf, sizeof buf);
    close(out[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(first - start).count();
}

std::filesystem::path DataDir() {
    return std::filesystem::temp_directory_path() /
           ("evolve-bench-process-" + std::to_string(getpid()));
}

// One frame, then the state snapshot on stdout: its first byte marks the end of the first
// frame (the snapshot is built just before it, a fraction of a millisecond).
std::vector<std::string> OneFrame(const std::filesystem::path& dir) {
    const std::filesystem::path script = dir.string() + ".script";
    if (!std::filesystem::exists(script)) std::ofstream(script) << "frames 1\ndump -\n";
    return {EVOLVE_BINARY, "--headless", "--script", script.string(), "--data-dir", dir.string()};
}

void TimeRuns(benchmark::State& state, const std::vector<std::string>& args, bool fresh,
              const std::filesystem::path& dir) {
    std::vector<double> times;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            std::filesystem::remove_all(dir);
            state.ResumeTiming();
        }
        double ms = RunToFirstOutput(args);
        if (ms < 0) {
            state.SkipWithError((args[0] + " did not run to a clean end").c_str());
            break;
        }
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    // The mean of twenty launches moves with one launch that another process delayed; the
    // median of them does not.
    if (!times.empty()) {
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        state.counters["median_ms"] = times[times.size() / 2];
    }
}

// A first launch starts each run from an empty data folder; a later one from the folder a
// first launch left.
void LaunchToFirstFrame(benchmark::State& state, bool firstLaunch) {
    const auto dir = DataDir();
    std::filesystem::remove_all(dir);
    if (!firstLaunch && RunToFirstOutput(OneFrame(dir)) < 0)
        state.SkipWithError("the first launch did not run");
    TimeRuns(state, OneFrame(dir), firstLaunch, dir);
    std::filesystem::remove_all(dir);
    std::filesystem::remove(dir.string() + ".script");
}

void BM_WholeProcessSdlOnlyProgram(benchmark::State& state) {
    TimeRuns(state, {EVOLVE_SDL_ONLY}, false, {});
}
void BM_WholeProcessFirstLaunchToFirstFrame(benchmark::State& state) {
    LaunchToFirstFrame(state, true);
}
void BM_WholeProcessLaterLaunchToFirstFrame(benchmark::State& state) {
    LaunchToFirstFrame(state, false);
}
// Each the same way: twenty runs, three times over.
BENCHMARK(BM_WholeProcessSdlOnlyProgram)->Apply(bench::TwentyRunsThreeTimes);
BENCHMARK(BM_WholeProcessFirstLaunchToFirstFrame)->Apply(bench::TwentyRunsThreeTimes);
BENCHMARK(BM_WholeProcessLaterLaunchToFirstFrame)->Apply(bench::TwentyRunsThreeTimes);

}  // namespace
}  // namespace evolve
