/*
 * Turns a press on a bubble into a board object. Each frame copies the base level, the sound
 * switch and the highest level out of the store before it looks at the pointer, so a press works
 * on current values; finished effects are swept afterwards. The bubble is destroyed last, because
 * the new object and the effect are both spawned from it.
 */
#include "board/BubleTouch.h"

#include <string>

#include "board/Effects.h"
#include "engine/Engine.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {
constexpr const char* kBubbleTag = "Bubble";
}

void BubleTouch::OnCreate() {
    currentBase = Prefs().GetInt(keys::kCurrentBase);
}

void BubleTouch::OnFrame() {
    const PreferenceStore& prefs = Prefs();
    currentBase = prefs.GetInt(keys::kCurrentBase);
    soundOn = prefs.GetInt(keys::kSound);
    maxLevel = prefs.GetInt(keys::kMaxLevel);
    if (HasInput()) DragOrPickUp();
    SweepFinishedParticles(GetEngine());
}

Vec2 BubleTouch::CurrentTouchPosition() const {
    return PointerWorld(GetEngine());
}

bool BubleTouch::HasInput() const {
    return GetEngine().GetInput().Pressed();
}

void BubleTouch::DragOrPickUp() {
    Engine& engine = GetEngine();
    RaycastHit hit = engine.Physics().PointerRay(CurrentTouchPosition());
    if (!hit.object) return;
    touchedObject = hit.object;
    SceneObject* bubble = hit.object;
    if (bubble->Tag() != kBubbleTag) return;
    if (soundOn == 1) PlayOnce(soundHolder, createBreak);
    // Levels start at 1 and the array ends at 6; a base outside that range has no template, so the
    // bubble stays.
    if (currentBase < 1 || currentBase > kMaxBase) return;
    const SceneObject* original = lvlObj[size_t(currentBase)].Get();
    SceneObject* pool = PoolObject(engine, 1);
    if (!original || !pool) {
        Log::Error("BubleTouch: no template for level " + std::to_string(currentBase) +
                   " or no Pool1; the bubble stays");
        return;
    }

    SceneObject* made = engine.Spawn(original, bubble);
    made->SetParent(pool, true);
    lastMade = made;
    // Levels 3 to 6 keep the size they had under the bubble until their first income
    // animation brings them to the board size.
    if (currentBase <= 2) made->SetLocalScale(Vec3(0.6f, 0.6f, 1));

    SceneObject* effect = SpawnEffect(engine, particleSys, bubble, pool);

    // A highest level of -1 means that no object has been made yet. Storing 1 closes this branch
    // from the next frame's read on, so the first diamond and the popup are not given again with
    // the next bubble.
    if (currentBase == 1 && maxLevel == -1) {
        PreferenceStore& prefs = Prefs();
        prefs.SetInt(keys::kDiamonds, 1);
        prefs.SetInt(keys::kMaxLevel, 1);
        ShowUnlocked(unlockedMenu, unlockedImage, unlockedText, unlockedDescription, 1,
                     SpriteOf(original));
    }
    PlayEffect(effect);
    engine.Destroy(bubble);
}

}  // namespace evolve
