// The whole process: from exec of the `evolve` binary to the end of a headless run of one
// frame (the libraries mapped and relocated, static set-up, the store, the art, the first
// frame, then the quit), against the same for a program that only links SDL2. A first launch
// starts from an empty data folder; a later launch finds the store the first one left.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace evolve {
namespace {

// Runs the program to its end with output thrown away; its wall time in ms, or -1.
double RunToEnd(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::filesystem::path DataDir() {
    return std::filesystem::temp_directory_path() /
           ("evolve-bench-process-" + std::to_string(getpid()));
}

std::vector<std::string> OneFrame(const std::filesystem::path& dir) {
    // With frames of 1/60 s, 0.01 s of game time is one frame.
    return {EVOLVE_BINARY, "--headless", "--seconds", "0.01", "--data-dir", dir.string()};
}

void TimeRuns(benchmark::State& state, const std::vector<std::string>& args, bool fresh,
              const std::filesystem::path& dir) {
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            std::filesystem::remove_all(dir);
            state.ResumeTiming();
        }
        double ms = RunToEnd(args);
        if (ms < 0) {
            state.SkipWithError((args[0] + " did not run to a clean end").c_str());
            break;
        }
        state.SetIterationTime(ms / 1000);
    }
}

void BM_WholeProcessSdlOnlyProgram(benchmark::State& state) {
    TimeRuns(state, {EVOLVE_SDL_ONLY}, false, {});
}
BENCHMARK(BM_WholeProcessSdlOnlyProgram)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WholeProcessFirstLaunchToFirstFrame(benchmark::State& state) {
    const auto dir = DataDir();
    TimeRuns(state, OneFrame(dir), true, dir);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WholeProcessFirstLaunchToFirstFrame)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WholeProcessLaterLaunchToFirstFrame(benchmark::State& state) {
    const auto dir = DataDir();
    std::filesystem::remove_all(dir);
    if (RunToEnd(OneFrame(dir)) < 0) state.SkipWithError("the first launch did not run");
    TimeRuns(state, OneFrame(dir), false, dir);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WholeProcessLaterLaunchToFirstFrame)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace evolve
