#pragma once

#include <array>

#include "economy/Levels.h"

namespace evolve {

class Engine;
class SceneObject;

// What the main scene's builders share: the skeleton builds the camera, pools, anchors and the
// canvases; the board content adds templates, HUD and board components; the progression content
// adds the panels and their components. Pointers are valid while the scene is being built.
struct MainSceneContext {
    SceneObject* camera = nullptr;
    std::array<SceneObject*, kPoolCount + 1> pools{};    // [1] .. [5]
    std::array<SceneObject*, kPoolCount + 1> anchors{};  // particle anchors [1] .. [5]
    SceneObject* hudCanvas = nullptr;    // sort order 0: HUD, fill indicators, buttons
    SceneObject* panelCanvas = nullptr;  // sort order 10: upgrades, shop, map, settings
    SceneObject* popupCanvas = nullptr;  // sort order 20: unlock popup, offline earnings
    // The one object holding Engineer, Manager, MapAndUpgradesOpener (and the ads controller).
    SceneObject* gameController = nullptr;

    // Filled by the board content.
    std::array<SceneObject*, kLevelCount + 1> levelTemplates{};  // [1] .. [30]
    SceneObject* bubbleTemplate = nullptr;
    SceneObject* engineerTemplate = nullptr;
    SceneObject* particleTemplate = nullptr;
    SceneObject* soundHolder = nullptr;
};

void BuildBoardContent(Engine& engine, MainSceneContext& ctx);
void BuildProgressionContent(Engine& engine, MainSceneContext& ctx);
// The level feed's download and the puzzle's play button.
void BuildPuzzleEntry(Engine& engine, MainSceneContext& ctx);
void BuildSettingsContent(Engine& engine, MainSceneContext& ctx);
// The house ads' view, the limited-time ad button, the promotion panel, the crash reporter.
void BuildServicesContent(Engine& engine, MainSceneContext& ctx);

}  // namespace evolve
