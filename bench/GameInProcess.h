#pragma once

#include <memory>
#include <string>

#include "engine/Art.h"
#include "engine/Engine.h"
#include "engine/Runner.h"
#include "engine/sdl/SdlFrontend.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "platform/Settings.h"
#include "scenes/Scenes.h"
#include "scenes/art/GameArt.h"

namespace evolve::bench {

// The game put together as `evolve` does it, in the same order, on a data folder: the front
// end, the store, the services, the scenes and the main loop. The loading scene is not
// loaded yet, so that a figure may add services first. `frontend` is null (with the reason
// in `error`) where SDL could not start, and then nothing else is set up.
struct GameInProcess {
    GameInProcess(const std::string& dataDir, bool headless, std::string& error)
        : frontend(Frontend(headless, error)), prefs(dataDir), engine(prefs, 7) {
        if (!frontend) return;
        FillGameArt(art);
        engine.SetService(&clock);
        engine.SetService(&settings);
        engine.SetService(&art);
        frontend->Connect(engine);
        RegisterScenes(engine);
        runner = std::make_unique<Runner>(engine, *frontend, prefs, clock, RunOptions{});
        InstallGame(engine, *runner, GameOptions{});
    }
    ~GameInProcess() {
        engine.Shutdown();
        frontend.reset();
    }
    GameInProcess(const GameInProcess&) = delete;
    GameInProcess& operator=(const GameInProcess&) = delete;

    std::unique_ptr<SdlFrontend> frontend;
    PreferenceStore prefs;
    WallClock clock;
    Settings settings;
    ArtLibrary art;
    Engine engine;
    std::unique_ptr<Runner> runner;

private:
    static std::unique_ptr<SdlFrontend> Frontend(bool headless, std::string& error) {
        SdlOptions sdl;
        sdl.headless = headless;
        return CreateSdlFrontend(sdl, error);
    }
};

}  // namespace evolve::bench
