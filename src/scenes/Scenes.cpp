#include "scenes/Scenes.h"

#include "engine/Engine.h"
#include "engine/Runner.h"

namespace evolve {

void RegisterScenes(Engine& engine) {
    engine.RegisterScene(kLoadingSceneIndex, "LoadingScene", BuildLoadingScene);
    engine.RegisterScene(kPuzzleSceneIndex, "PuzzleScene", BuildPuzzleScene);
    engine.RegisterScene(kMainSceneIndex, "MainScene", BuildMainScene);
}

void InstallGame(Engine& /*engine*/, Runner& /*runner*/, const GameOptions& /*options*/) {}

}  // namespace evolve
