#include "state/SceneLoader.h"

#include <cmath>
#include <memory>

#include "engine/Engine.h"
#include "state/Defaults.h"

namespace evolve {

void SceneLoader::OnCreate() {
    WriteFirstLaunchDefaults(Prefs());
    RepairMaxLevel(Prefs());
}

void SceneLoader::OnFrame() {
    Text* text = loadingText.Get<Text>();
    if (!loadScene) {
        loadScene = true;
        if (text) text->SetText("Loading...");
        StartRoutine(LoadNewScene());
    }
    if (text) {
        // Ping-pong of the game time with length 1: fades in over a second, out over the next.
        double u = std::fmod(GetEngine().Time().time, 2.0);
        Color c = text->GetColor();
        c.a = float(u <= 1.0 ? u : 2.0 - u);
        text->SetColor(c);
    }
}

Routine SceneLoader::LoadNewScene() {
    co_await WaitSeconds(3);
    std::shared_ptr<SceneLoad> load = GetEngine().LoadSceneAsync(scene);
    if (!load) co_return;  // no such scene: the loading screen stays up
    while (!load->done) co_await NextFrame{};
}

}  // namespace evolve
