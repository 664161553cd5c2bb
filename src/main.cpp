// Evolve: command line -> engine + front end + scenes.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <iostream>
#include <random>

#include "engine/Art.h"
#include "engine/Engine.h"
#include "platform/Log.h"
#include "engine/Runner.h"
#include "engine/Script.h"
#include "engine/sdl/SdlFrontend.h"
#include "platform/Clock.h"
#include "platform/CurlHttp.h"
#include "platform/PosixProcess.h"
#include "platform/PreferenceStore.h"
#include "platform/ReminderFile.h"
#include "platform/SystemdNotifications.h"
#include "platform/Settings.h"
#include "platform/XdgUrlOpener.h"
#include "scenes/Scenes.h"
#include "scenes/art/GameArt.h"

namespace {

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (std::filesystem::path(xdg) / "evolve").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (std::filesystem::path(home) / ".local/share/evolve").string();
    return "evolve-data";
}

// `evolve --reminders`: what is scheduled, one line each, from the schedule file alone.
int ListReminders(const std::string& dataDir) {
    evolve::ReminderFile file;
    std::string error;
    if (!file.Load(evolve::ReminderFile::PathIn(dataDir), error)) {
        std::cerr << "evolve: " << error << std::endl;
        return 1;
    }
    if (file.reminders.empty()) std::cerr << "evolve: no reminders scheduled" << std::endl;
    for (const std::string& line : file.Lines()) std::cout << line << "\n";
    return 0;
}

// The player's own folder keeps the plain unit names; any other folder (a developer's copy)
// gets its own, so its reminders never replace the player's.
std::string ReminderUnitPrefix(const std::string& dataDir) {
    if (dataDir == DefaultDataDir()) return "evolve-reminder-";
    char hash[17];
    std::snprintf(hash, sizeof hash, "%08zx", std::hash<std::string>{}(dataDir) & 0xffffffffu);
    return std::string("evolve-") + hash + "-reminder-";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace evolve;
    CLI::App app{"Evolve: an idle merge-and-evolve game. Drag two equal vehicles together to make "
                 "the next level; everything earns coins."};
    app.set_version_flag("--version", std::string("evolve ") + settings::kVersion);
    Settings cfg;
    bool headless = false;
    double seconds = -1;
    double frameTime = 1.0 / 60.0;
    std::string scriptPath, logPath;
    int64_t seed = -1;
    bool autoplay = false;
    bool reminders = false;
    app.add_option("--data-dir", cfg.dataDir,
                   "Folder of the saved game (default $XDG_DATA_HOME/evolve or "
                   "~/.local/share/evolve)");
    app.add_flag("--headless", headless,
                 "No window and no audio device; frames advance at --frame-time as fast as the "
                 "machine allows");
    app.add_option("--seconds", seconds, "Run this many seconds of game time, then quit")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--frame-time", frameTime, "Seconds per frame when headless (default 1/60)")
        ->check(CLI::Range(0.0001, 1.0));
    app.add_option("--script", scriptPath, "Run an automation script, then quit")
        ->check(CLI::ExistingFile);
    app.add_option("--seed", seed, "Seed of the random generator")->check(CLI::NonNegativeNumber);
    app.add_option("--level-server", cfg.levelServer, "Puzzle level server HOST[:PORT]");
    app.add_option("--promo-server", cfg.promoServer, "Promotion server HOST[:PORT]");
    app.add_option("--image-base", cfg.imageBase, "Base address of promoted pictures");
    app.add_option("--log", logPath, "Also write every log line to this file");
    app.add_flag("--autoplay", autoplay,
                 "A built-in player for soak and balance runs (through the real input path)");
    app.add_flag("--reminders", reminders,
                 "List the scheduled daily reminders (id, local fire time, title) and exit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    if (reminders) return ListReminders(cfg.dataDir.empty() ? DefaultDataDir() : cfg.dataDir);
    if (!logPath.empty() && !Log::OpenFile(logPath)) {
        std::cerr << "evolve: cannot open log file " << logPath << std::endl;
        return 2;
    }
    if (!headless && !DisplayAvailable()) {
        std::cerr << "evolve: no display found (DISPLAY and WAYLAND_DISPLAY are unset); run with "
                     "--headless to play without a window"
                  << std::endl;
        return 1;
    }

    Script script;
    if (!scriptPath.empty()) {
        std::string error;
        if (!script.Load(scriptPath, error)) {
            std::cerr << "evolve: " << error << std::endl;
            return 3;
        }
    }

    if (cfg.dataDir.empty()) cfg.dataDir = DefaultDataDir();
    // Before the front end, which may make its sounds from it on a thread until it goes.
    ArtLibrary art;
    FillGameArt(art);
    SdlOptions sdl;
    sdl.headless = headless;
    std::string error;
    std::unique_ptr<SdlFrontend> frontend = CreateSdlFrontend(sdl, error);
    if (!frontend) {
        std::cerr << "evolve: " << error << std::endl;
        return 1;
    }

    uint64_t actualSeed = seed >= 0 ? uint64_t(seed) : std::random_device{}();
    PreferenceStore prefs(cfg.dataDir);
    WallClock clock;
    Engine engine(prefs, actualSeed);
    engine.SetService(&clock);
    engine.SetService(&cfg);
    engine.SetService(&art);
    // Downloads land through the engine's queue; the client goes (its transfers aborted and
    // joined) before the engine does.
    std::unique_ptr<HttpClient> http =
        CreateCurlHttpClient([&engine](std::function<void()> task) {
            engine.PostToMainThread(std::move(task));
        });
    engine.SetService<HttpClient>(http.get());
    PosixProcessLauncher launcher;
    XdgUrlOpener urlOpener(launcher);
    engine.SetService<ProcessLauncher>(&launcher);
    engine.SetService<UrlOpener>(&urlOpener);
    frontend->Connect(engine);
    SystemdNotificationOptions reminderOptions;
    reminderOptions.dataDir = cfg.dataDir;
    reminderOptions.unitPrefix = ReminderUnitPrefix(cfg.dataDir);
    reminderOptions.now = [&clock] { return clock.Now(); };
    // Test and balance runs must not put reminders on the desktop of whoever runs them.
    reminderOptions.timers = !headless;
    std::string iconPath = (std::filesystem::path(cfg.dataDir) / "icon.png").string();
    if (frontend->WriteSpritePng(engine, sprites::kIcon, 128, iconPath, error))
        reminderOptions.iconPath = iconPath;
    SystemdNotifications notifications(
        launcher, [&engine](std::function<void()> task) { engine.PostToMainThread(std::move(task)); },
        reminderOptions);
    engine.SetService<NotificationService>(&notifications);
    GameOptions game;
    game.autoplay = autoplay;
    RegisterScenes(engine);

    RunOptions run;
    run.seconds = seconds;
    run.frameTime = frameTime;
    run.script = scriptPath.empty() ? nullptr : &script;
    Runner runner(engine, *frontend, prefs, clock, run);
    InstallGame(engine, runner, game);
    engine.LoadScene(kLoadingSceneIndex);
    int code = runner.Run();
    engine.Shutdown();
    engine.SetService<HttpClient>(nullptr);
    http.reset();
    prefs.Save();
    Log::CloseFile();
    return code;
}
