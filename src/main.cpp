// Evolve: command line -> engine + front end + scenes.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <iostream>
#include <random>
#include <utility>
#include <vector>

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
#include "platform/DataFolder.h"
#include "platform/HouseAds.h"
#include "platform/Picture.h"
#include "platform/PosixProcess.h"
#include "platform/PreferenceStore.h"
#include "platform/ReminderFile.h"
#include "platform/SystemdNotifications.h"
#include "platform/Settings.h"
#include "platform/SettingsFile.h"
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
    // The services' addresses and the links: build values, then the settings file, then these.
    Settings fromCommandLine;
    std::vector<std::pair<const SettingKey*, CLI::Option*>> settingOptions;
    for (const SettingKey& key : SettingKeys()) {
        const std::string& built = cfg.*key.field;
        CLI::Option* option = app.add_option(
            std::string("--") + key.name, fromCommandLine.*key.field,
            std::string("The ") + key.what + " (" + (key.address ? "URL" : "HOST[:PORT]") +
                "; empty: off; default " + (built.empty() ? "off" : "'" + built + "'") +
                " or the settings file's " + key.name + ")");
        settingOptions.emplace_back(&key, option);
    }
    std::string settingsPath = SettingsFilePath();
    CLI::Option* settingsOption =
        app.add_option("--settings", settingsPath,
                       "The settings file (default $XDG_CONFIG_HOME/evolve/settings.ini or "
                       "~/.config/evolve/settings.ini): 'key = value' lines with the keys "
                       "level-server, promo-server, image-base, privacy-url, more-games-url");
    bool verbose = false;
    app.add_flag("--verbose", verbose,
                 "In a window run, show every log line on the terminal, not only warnings and "
                 "errors (headless runs and --log always get every line)");
    AddAdsOptions(app, adsOptions, cfg);
    double downloadTimeout = 0;
    AddDownloadOptions(app, downloadTimeout);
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
    // A player at a window wants the game, not its chatter; the log file keeps it all.
    Log::SetTerminalProblemsOnly(!headless && !verbose);
    // The default file is there only once a player writes it; one named on the command line
    // was meant to be read.
    std::error_code missing;
    if (settingsOption->count() > 0 && !std::filesystem::exists(settingsPath, missing))
        Log::Warn("settings: " + settingsPath + " does not exist; the defaults stand");
    for (const std::string& problem : ApplySettingsFile(cfg, settingsPath))
        Log::Warn("settings: " + problem);
    for (const auto& [key, option] : settingOptions)
        if (option->count() > 0) cfg.*key->field = fromCommandLine.*key->field;
    for (const std::string& line : SwitchedOffLines(cfg)) Log::Info(line);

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
    adsOptions.gameTime = [&engine] { return engine.Time().time; };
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
    std::unique_ptr<HttpClient> http = CreateCurlHttpClient(
        [&engine](std::function<void()> task) { engine.PostToMainThread(std::move(task)); },
        std::lround(downloadTimeout * 1000));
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
    // Names and paths that leave the game (timer units, the icon the desktop shows) come from
    // the folder's one absolute spelling.
    const std::string canonicalDir = DataFolder::Canonical(cfg.dataDir);
    reminderOptions.unitPrefix =
        SystemdNotifications::UnitPrefixFor(canonicalDir, DefaultDataDir());
    reminderOptions.now = [&clock] { return clock.Now(); };
    // Test and balance runs must not put reminders on the desktop of whoever runs them.
    reminderOptions.timers = !headless;
    if (std::string png; frontend->SpritePng(engine, sprites::kIcon, 128, png, error)) {
        DataFolder folder = DataFolder::Open(canonicalDir, true, error);
        // Drawn alike at every start: a file that holds it already is left as it is.
        if (folder.IsOpen() &&
            (folder.Holds("icon.png", png) || folder.Write("icon.png", png, error)))
            reminderOptions.iconPath = folder.PathOf("icon.png");
        else
            Log::Warn("the reminders' icon is not written: " + error);
    }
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
