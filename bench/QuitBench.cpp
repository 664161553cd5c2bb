// The quit frame of a headless run: the frame that delivers focus lost, pause and quit, where
// the reminders of the coming week are cancelled and made again and the schedule is written
// to the data folder. A later launch: the folder already holds the last session's week.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "FrameTimes.h"
#include "GameInProcess.h"
#include "platform/Log.h"
#include "platform/PosixProcess.h"
#include "platform/SystemdNotifications.h"

namespace evolve {
namespace {

// One headless session on `dir`, into the board and out again: the quit frame's milliseconds
// (negative where SDL could not start).
double SessionQuitFrame(const std::filesystem::path& dir, std::string& error) {
    bench::GameInProcess game(dir.string(), true, error);
    if (!game.frontend) return -1;
    PosixProcessLauncher launcher;
    SystemdNotificationOptions reminders;
    reminders.dataDir = dir.string();
    reminders.timers = false;  // as a headless run: recorded only
    reminders.now = [&game] { return game.clock.Now(); };
    Engine& engine = game.engine;
    SystemdNotifications notifications(
        launcher,
        [&engine](std::function<void()> task) { engine.PostToMainThread(std::move(task)); },
        reminders);
    engine.SetService<NotificationService>(&notifications);
    engine.LoadScene(kLoadingSceneIndex);
    // Past the loading screen, into the board.
    for (int i = 0; i < 240; ++i) game.runner->Frame();
    engine.RequestQuit();
    auto start = std::chrono::steady_clock::now();
    game.runner->Frame();
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    game.runner->Finish();
    engine.Shutdown();  // before the service goes
    return ms;
}

void BM_HeadlessQuitFrameLaterLaunch(benchmark::State& state) {
    Log::SetQuiet(true);
    auto dir = std::filesystem::temp_directory_path() / "evolve-bench-quit";
    std::filesystem::remove_all(dir);
    std::string error;
    // The first session leaves a week of reminders, as a player's last one did.
    if (SessionQuitFrame(dir, error) < 0) state.SkipWithError(error.c_str());
    for (auto _ : state) {
        double ms = SessionQuitFrame(dir, error);
        if (ms < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(ms / 1000);
    }
    std::filesystem::remove_all(dir);
    Log::SetQuiet(false);
}
BENCHMARK(BM_HeadlessQuitFrameLaterLaunch)->Apply(bench::TwentyRunsThreeTimes);

}  // namespace
}  // namespace evolve
