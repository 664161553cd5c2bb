// Evolve: command line -> engine + front end + scenes.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <iostream>
#include <random>

#include "OptionChecks.h"
#include "engine/Art.h"
#include "engine/Engine.h"
#include "platform/InstanceLock.h"
#include "platform/Log.h"
#include "platform/NumberText.h"
#include "platform/QuitSignals.h"
#include "engine/Runner.h"
#include "engine/Script.h"
#include "engine/sdl/SdlFrontend.h"
#include "engine/sdl/SdlPngCodec.h"
#include "platform/BeastWebSocket.h"
#include "platform/Clock.h"
#include "platform/CrashCapture.h"
#include "platform/CrashReportFolder.h"
#include "platform/CurlHttp.h"
#include "platform/HouseAds.h"
#include "platform/Picture.h"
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

// Exit statuses (also in --help and the README).
constexpr int kExitAlreadyRunning = 4;

int main(int argc, char** argv) {
    using namespace evolve;
    // Before any thread exists, so that every thread inherits it (see QuitSignals).
    QuitSignals::Block();
    CLI::App app{"Evolve: an idle merge-and-evolve game. Drag two equal vehicles together to make "
                 "the next level; everything earns coins."};
    app.set_version_flag("--version", std::string("evolve ") + settings::kVersion);
    app.footer(
        "Exit status: 0 clean quit (also on SIGTERM, SIGINT or SIGHUP, which save first), "
        "1 no display or front end, 2 bad arguments, 3 a script command failed, 4 the game is "
        "already running with this data folder. A crash ends the run by its signal and leaves a "
        "report in DATA_DIR/crashes/ for the next run.");
    Settings cfg;
    bool headless = false;
    double seconds = -1;
    double frameTime = 1.0 / 60.0;
    std::string scriptPath, logPath;
    std::string seedText;
    bool autoplay = false;
    HouseAdsOptions adsOptions;
    bool reminders = false;
    app.add_option("--data-dir", cfg.dataDir,
                   "Folder of the saved game (default $XDG_DATA_HOME/evolve or "
                   "~/.local/share/evolve)")
        ->check(CLI::Validator(
            [](std::string& dir) -> std::string {
                return dir.empty() ? "the folder name is empty" : "";
            },
            "DIR"));
    app.add_flag("--headless", headless,
                 "No window and no audio device; frames advance at --frame-time as fast as the "
                 "machine allows");
    app.add_option("--seconds", seconds, "Run this many seconds of game time, then quit")
        ->check(NumberIn(0, kMaxRunSeconds, "a number of seconds"));
    app.add_option("--frame-time", frameTime, "Seconds per frame when headless (default 1/60)")
        ->check(NumberIn(0.0001, 1.0, "a frame time in seconds"));
    app.add_option("--script", scriptPath, "Run an automation script, then quit")
        ->check(CLI::ExistingFile);
    app.add_option("--seed", seedText, "Seed of the random generator")->check(SeedCheck());
    app.add_option("--level-server", cfg.levelServer, "Puzzle level server HOST[:PORT]");
    app.add_option("--promo-server", cfg.promoServer, "Promotion server HOST[:PORT]");
    app.add_option("--image-base", cfg.imageBase, "Base address of promoted pictures");
    app.add_option("--ads-delay", adsOptions.loadDelay,
                   "Seconds of game time until an ad load finishes (default 1)")
        ->check(CLI::Range(0.0, 3600.0));
    app.add_option("--ads-fill", adsOptions.fillRate,
                   "Share of ad loads that fill, 0 to 1 (default 1; 0: every load fails)")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--ads-app-id", cfg.adsAppId, "Ads service app id (a build setting)");
    app.add_option("--ads-banner-id", cfg.adsBannerId, "Banner ad unit id (a build setting)");
    app.add_option("--ads-interstitial-id", cfg.adsInterstitialId,
                   "Interstitial ad unit id (a build setting)");
    app.add_option("--ads-rewarded-id", cfg.adsRewardedId,
                   "Rewarded video ad unit id (a build setting)");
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
    if (cfg.dataDir.empty()) cfg.dataDir = DefaultDataDir();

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

    InstanceLock instance;
    if (instance.Acquire(cfg.dataDir) == InstanceLock::Result::HeldElsewhere) {
        std::cerr << "evolve: the game is already running with the data folder " << cfg.dataDir
                  << "; close it first, or start this one with another --data-dir" << std::endl;
        return kExitAlreadyRunning;
    }
    // Early, so that a crash anywhere after this leaves a report for the next run; after the
    // lock, so that a second start leaves the folder as it found it.
    CrashCapture::Install(cfg.dataDir, std::string("evolve ") + settings::kVersion);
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

    uint64_t actualSeed = seedText.empty() ? std::random_device{}() : *ParseSeed(seedText);
    PreferenceStore prefs(cfg.dataDir);
    WallClock clock;
    Engine engine(prefs, actualSeed);
    engine.SetService(&clock);
    engine.SetService(&cfg);
    engine.SetService(&art);
    // The house ads: their logic lives here, their view in the main scene.
    adsOptions.seed = actualSeed;
    HouseAds houseAds(adsOptions);
    engine.SetService<ads::AdsService>(&houseAds);
    engine.SetService(&houseAds);
    // Picture decoding and the picture cache, off the main thread.
    SdlPngCodec pngCodec;
    PictureWorker pictures(pngCodec, [&engine](std::function<void()> task) {
        engine.PostToMainThread(std::move(task));
    });
    engine.SetService(&pictures);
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
    // Declared after the engine so it goes first: its io thread posts to the engine's queue.
    BeastWebSocketClient webSockets(
        [&engine](std::function<void()> task) { engine.PostToMainThread(std::move(task)); });
    engine.SetService<WebSocketClient>(&webSockets);
    CrashReportFolder crashReports(cfg.dataDir);
    engine.SetService<CrashReportStore>(&crashReports);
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
    QuitSignals signals([&engine](int signal) {
        engine.PostToMainThread([&engine, signal] {
            Log::Info(std::string("received ") + QuitSignals::Name(signal) +
                      ": saving and quitting");
            engine.RequestQuit();
        });
    });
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
