#include "scenes/Scenes.h"

#include "board/Autoplay.h"
#include "engine/Engine.h"
#include "engine/Runner.h"
#include "puzzle/PuzzleAutoplay.h"
#include "scenes/HouseAdsView.h"

namespace evolve {

void RegisterScenes(Engine& engine) {
    engine.RegisterScene(kLoadingSceneIndex, "LoadingScene", BuildLoadingScene);
    engine.RegisterScene(kPuzzleSceneIndex, "PuzzleScene", BuildPuzzleScene);
    engine.RegisterScene(kMainSceneIndex, "MainScene", BuildMainScene);
}

void InstallGame(Engine& engine, Runner& runner, const GameOptions& options) {
    if (options.autoplay) {
        // Popups, panels and purchases come first: they answer only when there is something
        // to collect or buy, and an open panel would leave the board planner nothing to reach.
        std::vector<std::unique_ptr<AutoplayPlanner>> planners;
        planners.push_back(MakeHouseAdsPlanner());
        planners.push_back(MakeProgressionPlanner());
        planners.push_back(MakeBoardPlanner());
        InstallAutoplay(engine, runner, std::move(planners));
        InstallPuzzleAutoplay(runner);
    }
}

}  // namespace evolve
