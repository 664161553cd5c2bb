#pragma once

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "platform/Clock.h"
#include "platform/CurlHttp.h"
#include "platform/PreferenceStore.h"
#include "platform/Settings.h"
#include "scenes/Scenes.h"

namespace evolve::bench {

// The real main scene over the given store, fetching its level feed from `levelHost` with the
// real HTTP client (whose answers come through the engine's queue).
struct FetchingMainScene {
    WallClock clock;
    Settings settings;
    Engine engine;
    std::unique_ptr<HttpClient> http;

    FetchingMainScene(PreferenceStore& prefs, const std::string& levelHost) : engine(prefs, 1) {
        settings.levelServer = levelHost;
        engine.SetService(&clock);
        engine.SetService(&settings);
        http = CreateCurlHttpClient(
            [this](std::function<void()> task) { engine.PostToMainThread(std::move(task)); });
        engine.SetService<HttpClient>(http.get());
        RegisterScenes(engine);
        engine.LoadScene(kMainSceneIndex);
    }
    // The client goes (its transfers aborted and joined) before the engine does.
    ~FetchingMainScene() {
        engine.SetService<HttpClient>(nullptr);
        http.reset();
        engine.Shutdown();
    }
};

}  // namespace evolve::bench
