// Evolve in the browser: the page's query (as command-line options) -> the same engine, front
// end, services and scenes as main.cpp; the frames come from the browser's animation callback
// through the desktop's own Runner::Frame.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>

#include "OptionChecks.h"
#include "engine/Art.h"
#include "engine/Engine.h"
#include "engine/Runner.h"
#include "engine/Script.h"
#include "engine/Snapshot.h"
#include "engine/sdl/SdlFrontend.h"
#include "engine/sdl/SdlPngCodec.h"
#include "platform/Clock.h"
#include "platform/CrashCapture.h"
#include "platform/CrashReportFolder.h"
#include "platform/HouseAds.h"
#include "platform/Log.h"
#include "platform/NumberText.h"
#include "platform/Picture.h"
#include "platform/PreferenceStore.h"
#include "platform/Settings.h"
#include "platform/web/BrowserNotifications.h"
#include "platform/web/BrowserWebSocket.h"
#include "platform/web/WebHttp.h"
#include "platform/web/WebUrlOpener.h"
#include "scenes/Scenes.h"
#include "scenes/art/GameArt.h"

namespace evolve {
namespace {

// clang-format off
// The save folder goes to IndexedDB whole after every save; one write at a time, and a save
// made while one runs is written right after it. A refused or full store says so once.
EM_JS(void, evolve_store_sync, (), {
    const s = Module.evolveStore || (Module.evolveStore = { busy: false, again: false });
    if (Module.evolveStoreBlocked) return;  // the save could not be read: never overwrite it
    if (s.busy) { s.again = true; return; }
    s.busy = true;
    FS.syncfs(false, (err) => {
        s.busy = false;
        if (err) {
            if (!s.failed) console.error("evolve: store: the save could not be written to the browser's storage (" +
                                         (err.message || err.name || err) + "); progress is kept in this tab only");
            s.failed = true;
            Module.evolveStoreError = String(err.message || err.name || err);
        } else if (s.failed) {
            s.failed = false;
            Module.evolveStoreError = "";
            console.log("evolve: store: the browser's storage takes the save again");
        }
        if (s.again) { s.again = false; _evolve_store_sync_again(); }
    });
});

// After a trap or an abort the game's memory may be anything: no frame runs again.
EM_JS(int, evolve_has_crashed, (), {
    return Module.evolveCrash && Module.evolveCrash.written ? 1 : 0;
});

EM_JS(void, evolve_page_state, (int state), {
    if (Module.evolveState) Module.evolveState(state);
});
// clang-format on

// A front end whose frames take a fixed time (the page's frame-time): the same frames as a
// headless run of the desktop with that frame time, drawn in the canvas.
class PageFrontend : public Frontend {
public:
    PageFrontend(SdlFrontend& sdl, bool fixedFrames) : sdl_(sdl), fixed_(fixedFrames) {}
    void PumpEvents(Engine& engine) override { sdl_.PumpEvents(engine); }
    void Render(Engine& engine) override { sdl_.Render(engine); }
    bool Screenshot(Engine& engine, const std::string& path, std::string& error) override {
        return sdl_.Screenshot(engine, path, error);
    }
    bool RealTime() const override { return !fixed_ && sdl_.RealTime(); }
    double Seconds() const override { return sdl_.Seconds(); }

private:
    SdlFrontend& sdl_;
    bool fixed_;
};

struct Game {
    Settings cfg;
    HouseAdsOptions adsOptions;
    std::unique_ptr<SdlFrontend> sdl;
    std::unique_ptr<PageFrontend> frontend;
    ArtLibrary art;
    std::unique_ptr<PreferenceStore> prefs;
    WallClock clock;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HouseAds> houseAds;
    SdlPngCodec pngCodec;
    std::unique_ptr<PictureWorker> pictures;
    std::unique_ptr<HttpClient> http;
    WebUrlOpener urlOpener;
    std::unique_ptr<BrowserWebSocketClient> webSockets;
    std::unique_ptr<CrashReportFolder> crashReports;
    std::unique_ptr<BrowserNotifications> notifications;
    Script script;  // the page's script: the query's script file, then the lines of run()
    std::unique_ptr<Runner> runner;
    uint64_t syncedRows = 0;
    size_t crashReportsSeen = 0;
    bool finished = false;
};

Game* gGame = nullptr;

MainThreadPost PostTo(Engine& engine) {
    return [&engine](std::function<void()> task) { engine.PostToMainThread(std::move(task)); };
}

void SyncWhenSaved(Game& g) {
    const uint64_t rows = g.prefs->RowsWritten();
    const size_t reports = g.crashReports->Reports().size();
    if (rows == g.syncedRows && reports == g.crashReportsSeen) return;
    g.syncedRows = rows;
    g.crashReportsSeen = reports;
    evolve_store_sync();
}

void Tick() {
    Game& g = *gGame;
    if (g.finished) return;
    if (evolve_has_crashed()) {
        g.finished = true;
        emscripten_cancel_main_loop();
        return;
    }
    if (!g.runner->Frame()) {
        g.finished = true;
        g.runner->Finish();
        g.engine->Shutdown();
        g.prefs->Save();
        evolve_store_sync();
        emscripten_cancel_main_loop();
        Log::Info("the game has quit; reload the page to play again");
        evolve_page_state(2);
        return;
    }
    SyncWhenSaved(g);
}

// A hidden tab gets no animation frames: the pause (and everything the game stores on it) is
// delivered at once, in a frame of its own, like a minimised window's.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    Game& g = *gGame;
    if (g.finished) return EM_FALSE;
    // Through the window's own once-per-change rule: the browser's blur and focus reach the
    // game through SDL as well, and each change must arrive once.
    const bool hidden = e->hidden != 0;
    if (hidden) {
        g.sdl->SetFocused(*g.engine, false);
        g.sdl->SetMinimized(*g.engine, true);
    } else {
        g.sdl->SetMinimized(*g.engine, false);
        g.sdl->SetFocused(*g.engine, true);
    }
    if (hidden) {
        Tick();
        g.prefs->Save();
        SyncWhenSaved(g);
    }
    return EM_FALSE;
}

const char* OnBeforeUnload(int, const void*, void*) {
    Game& g = *gGame;
    if (!g.finished) {
        g.prefs->Save();
        SyncWhenSaved(g);
    }
    return nullptr;  // no question to the player
}

}  // namespace
}  // namespace evolve

extern "C" {

// From src/platform/web/library.js: pulls in the JS that SDL's audio calls by name.
void evolve_web_library_deps();

EMSCRIPTEN_KEEPALIVE void evolve_store_sync_again() {
    evolve::evolve_store_sync();
}

// The page's run(): parses the lines into the page's script. Null when they parse, else the
// message (the caller frees it).
EMSCRIPTEN_KEEPALIVE char* evolve_run(const char* lines) {
    if (!evolve::gGame) return strdup("the game has not started");
    if (evolve::gGame->finished) return strdup("the game has quit");
    std::string error;
    if (!evolve::gGame->script.Parse(lines, error)) return strdup(error.c_str());
    return nullptr;
}

// 1 while the page's script still has commands (or frames, waits) to run.
EMSCRIPTEN_KEEPALIVE int evolve_script_busy() {
    if (!evolve::gGame || evolve::gGame->finished) return 0;
    return evolve::gGame->runner->ScriptIdle() ? 0 : 1;
}

// The last failure of a line, taken ("" when none); the caller frees it.
EMSCRIPTEN_KEEPALIVE char* evolve_script_error() {
    if (!evolve::gGame) return strdup("");
    return strdup(evolve::gGame->runner->TakeScriptError().c_str());
}

// The snapshot of the desktop's `dump`, as JSON; the caller frees it.
EMSCRIPTEN_KEEPALIVE char* evolve_snapshot() {
    if (!evolve::gGame) return strdup("{}");
    return strdup(evolve::Snapshot(*evolve::gGame->engine).c_str());
}

// Speed in the page: the mean milliseconds of a logic frame (Engine::RunFrame at 1/60 s) and of
// drawing the frame into the canvas, over `frames` of each, on the game as it stands.
EMSCRIPTEN_KEEPALIVE double evolve_bench(int frames, int draw) {
    if (!evolve::gGame || evolve::gGame->finished || frames <= 0) return -1;
    evolve::Game& g = *evolve::gGame;
    const double start = emscripten_get_now();
    for (int i = 0; i < frames; ++i) {
        if (draw)
            g.frontend->Render(*g.engine);
        else
            g.engine->RunFrame(1.0 / 60.0);
    }
    return (emscripten_get_now() - start) / frames;
}

}  // extern "C"

int main(int argc, char** argv) {
    using namespace evolve;
    evolve_web_library_deps();
    auto* game = new Game;  // lives as long as the page: the loop outlives main
    Game& g = *game;
    CLI::App app{"Evolve in the browser: the page address's query parameters are these options"};
    double seconds = -1;
    double frameTime = 0;
    std::string scriptPath, seedText;
    bool autoplay = false;
    g.cfg.dataDir = "/evolve";
    g.cfg.remindersNote = "Reminders show only while this tab is open";
    app.add_option("--data-dir", g.cfg.dataDir, "Folder of the saved game (kept in IndexedDB)");
    app.add_option("--seconds", seconds, "Run this many seconds of game time, then quit")
        ->check(NumberIn(0, kMaxRunSeconds, "a number of seconds"));
    app.add_option("--frame-time", frameTime,
                   "Seconds per frame, whatever the real time (default: real time)")
        ->check(NumberIn(0.0001, 1.0, "a frame time in seconds"));
    app.add_option("--script", scriptPath, "Run an automation script (a file the page fetched)");
    app.add_option("--seed", seedText, "Seed of the random generator")->check(SeedCheck());
    app.add_option("--level-server", g.cfg.levelServer, "Puzzle level server HOST[:PORT]");
    app.add_option("--promo-server", g.cfg.promoServer, "Promotion server HOST[:PORT]");
    app.add_option("--image-base", g.cfg.imageBase, "Base address of promoted pictures");
    app.add_option("--privacy-url", g.cfg.privacyUrl, "The privacy policy page (empty: no link)");
    app.add_option("--more-games-url", g.cfg.moreGamesUrl, "The more-games page (empty: no link)");
    AddAdsOptions(app, g.adsOptions, g.cfg);
    double downloadTimeout = 0;
    AddDownloadOptions(app, downloadTimeout);
    app.add_flag("--autoplay", autoplay, "A built-in player (through the real input path)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::cerr << "evolve: " << e.what() << std::endl;
        evolve_page_state(3);
        return 2;
    }

    if (!scriptPath.empty()) {
        std::string error;
        if (!g.script.Load(scriptPath, error)) {
            std::cerr << "evolve: " << error << std::endl;
            evolve_page_state(3);
            return 3;
        }
    }
    CrashCapture::Install(g.cfg.dataDir, std::string("evolve ") + settings::kVersion);
    FillGameArt(g.art);
    SdlOptions sdl;
    sdl.fitScreen = false;  // the page scales the canvas to the screen
    std::string error;
    g.sdl = CreateSdlFrontend(sdl, error);
    if (!g.sdl) {
        std::cerr << "evolve: " << error << std::endl;
        evolve_page_state(3);
        return 1;
    }
    g.frontend = std::make_unique<PageFrontend>(*g.sdl, frameTime > 0);

    uint64_t seed = seedText.empty() ? std::random_device{}() : *ParseSeed(seedText);
    g.prefs = std::make_unique<PreferenceStore>(g.cfg.dataDir);
    g.engine = std::make_unique<Engine>(*g.prefs, seed);
    Engine& engine = *g.engine;
    engine.SetService(&g.clock);
    engine.SetService(&g.cfg);
    engine.SetService(&g.art);
    g.adsOptions.seed = seed;
    // As on the desktop: a load's delay counts from its request.
    g.adsOptions.gameTime = [&engine] { return engine.Time().time; };
    g.houseAds = std::make_unique<HouseAds>(g.adsOptions);
    engine.SetService<ads::AdsService>(g.houseAds.get());
    engine.SetService(g.houseAds.get());
    g.pictures = std::make_unique<PictureWorker>(g.pngCodec, PostTo(engine));
    engine.SetService(g.pictures.get());
    g.http = CreateWebHttpClient(PostTo(engine), std::lround(downloadTimeout * 1000));
    engine.SetService<HttpClient>(g.http.get());
    engine.SetService<UrlOpener>(&g.urlOpener);
    g.webSockets = std::make_unique<BrowserWebSocketClient>(PostTo(engine));
    engine.SetService<WebSocketClient>(g.webSockets.get());
    g.crashReports = std::make_unique<CrashReportFolder>(g.cfg.dataDir);
    g.crashReportsSeen = g.crashReports->Reports().size();
    engine.SetService<CrashReportStore>(g.crashReports.get());
    g.sdl->Connect(engine);
    SystemdNotificationOptions reminders;
    reminders.dataDir = g.cfg.dataDir;
    reminders.now = [&g] { return g.clock.Now(); };
    g.notifications = std::make_unique<BrowserNotifications>(PostTo(engine), reminders);
    engine.SetService<NotificationService>(g.notifications.get());
    RegisterScenes(engine);

    RunOptions run;
    run.seconds = seconds;
    run.frameTime = frameTime > 0 ? frameTime : 1.0 / 60.0;
    run.script = &g.script;
    run.quitWhenScriptEnds = false;
    g.runner = std::make_unique<Runner>(engine, *g.frontend, *g.prefs, g.clock, run);
    GameOptions options;
    options.autoplay = autoplay;
    InstallGame(engine, *g.runner, options);
    engine.LoadScene(kLoadingSceneIndex);
    g.syncedRows = g.prefs->RowsWritten();

    gGame = game;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    emscripten_set_beforeunload_callback(nullptr, OnBeforeUnload);
    evolve_page_state(1);
    // 0: the browser's animation rate; false: main returns, the loop goes on.
    emscripten_set_main_loop(Tick, 0, false);
    return 0;
}
