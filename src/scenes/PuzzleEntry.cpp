// The main scene's way into the puzzle: the level feed's download and the play button.
#include "engine/Engine.h"
#include "puzzle/CanvasButtonHandler.h"
#include "puzzle/LevelInfoFetcher.h"
#include "scenes/MainSceneParts.h"
#include "scenes/UiFactory.h"
#include "scenes/art/GameArt.h"

namespace evolve {

void BuildPuzzleEntry(Engine& engine, MainSceneContext& ctx) {
    engine.CreateObject("LevelInfoFetcher")->AddComponent<LevelInfoFetcher>();

    SceneObject* holder = engine.CreateObject("PuzzleButtons");
    holder->AddComponent<CanvasButtonHandler>();
    ObjectRef ref = holder;
    // On the right under the settings button, outside the area where vehicles wander, clear
    // of the first-steps hints and the bottom bar.
    SceneObject* play =
        ui::Button(engine, ctx.hudCanvas, "PlayButton", {{1, 0}, {-50, 300}, {80, 80}},
                   sprites::kIconPuzzle, "", [ref] {
                       if (auto* c = ref.Get<CanvasButtonHandler>()) c->OnPlayClick();
                   });
    SceneObject* label = ui::Text(engine, play, "PlayButtonLabel", {{0.5f, 1}, {0, 14}, {100, 28}},
                                  "Puzzle", 22);
    label->GetComponent<Text>()->SetBold(true);
}

}  // namespace evolve
