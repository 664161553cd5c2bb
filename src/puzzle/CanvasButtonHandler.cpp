/*
 * Turns button clicks into asynchronous scene loads; play and restart load the same scene, and
 * restart differs only in stepping the stored level back first.
 */
#include "puzzle/CanvasButtonHandler.h"

#include <algorithm>

#include "engine/Engine.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {

namespace {
constexpr int kHomeScene = 0;
constexpr int kPuzzleScene = 1;
}  // namespace

void CanvasButtonHandler::OnCreate() {
    currentLevel = Prefs().GetInt(keys::kCurrentLevel);
}

void CanvasButtonHandler::OnFrame() {
    currentLevel = Prefs().GetInt(keys::kCurrentLevel);
}

void CanvasButtonHandler::OnPlayClick() {
    GetEngine().LoadSceneAsync(kPuzzleScene);
}

void CanvasButtonHandler::OnHomeClick() {
    GetEngine().LoadSceneAsync(kHomeScene);
}

void CanvasButtonHandler::OnRestartClick() {
    PreferenceStore& prefs = Prefs();
    // Written before the load is requested: after level 4 is completed the store holds 5, and the
    // reloaded scene reads 4.
    prefs.SetInt(keys::kCurrentLevel, std::max(currentLevel - 1, 0));
    currentLevel = prefs.GetInt(keys::kCurrentLevel);
    GetEngine().LoadSceneAsync(kPuzzleScene);
}

}  // namespace evolve
