/*
 * Moves the object under a held pointer and, on release, merges it with a partner of the same tag
 * or settles it where it can be reached. The flag draggingItem carries the state between frames: a
 * held frame without a dragged object tries to pick one up, later held frames move it, and the
 * first frame without a hold drops it. The drop searches for a partner in reach and calls Merge,
 * or Settle if no merge is tried. Merge raises the merge counter, and OnFrame pays the diamond for
 * it after the drop, in the same frame.
 */
#include "board/DragAndDrop.h"

#include <cmath>
#include <string>

#include "board/Effects.h"
#include "board/PlayArea.h"
#include "board/RandomMovement.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {

void DragAndDrop::OnCreate() {
    increaseDiamondCountFromAd = false;
}

void DragAndDrop::OnFrame() {
    if (HasInput()) {
        DragOrPickUp();
    } else if (draggingItem) {
        DropItem();
    }

    PreferenceStore& prefs = Prefs();
    diamonds = prefs.GetInt(keys::kDiamonds);
    // At 20 or more, not at exactly 20: an engineer merge and a player merge in one frame
    // would otherwise step over 20 and never pay again.
    if (diamondEarnCount >= kMergesPerDiamond) {
        // Subtracting keeps the surplus: at 21 one diamond is paid, and 1 stays on the counter and
        // as one step on the indicator.
        diamondEarnCount -= kMergesPerDiamond;
        if (auto* img = diamondEarnIndicator.Get<Image>()) {
            img->SetFill(float(diamondEarnCount) * kIndicatorStep);
        }
        AddToStoredInt(prefs, keys::kDiamonds, 1);
    }
    if (auto* text = diamondTxt.Get<Text>()) {
        // Reads the store again, so a diamond paid just above already shows in this frame.
        text->SetText(std::to_string(prefs.GetInt(keys::kDiamonds)));
    }
    // A one-shot request: lowered as it is served, so raising it once pays 3 diamonds once. The
    // text above was already written and shows them from the next frame.
    if (increaseDiamondCountFromAd) {
        increaseDiamondCountFromAd = false;
        AddToStoredInt(prefs, keys::kDiamonds, 3);
    }
    soundOn = prefs.GetInt(keys::kSound);
}

Vec2 DragAndDrop::CurrentTouchPosition() const {
    return PointerWorld(GetEngine());
}

bool DragAndDrop::HasInput() const {
    return GetEngine().GetInput().Held();
}

void DragAndDrop::DragOrPickUp() {
    Vec2 p = CurrentTouchPosition();
    if (!draggingItem) {
        RaycastHit hit = GetEngine().Physics().PointerRay(p);
        // Nothing is marked as dragged, so the next held frame tries again: a pointer that slides
        // onto an object picks it up.
        if (!hit.object) return;
        draggingItem = true;
        draggedObject = hit.object;
        // Keeps the point of grip: an object at x = 2 gripped at 1.5 gets an offset of 0.5, so its
        // centre does not jump to the pointer.
        touchOffset = Vec2(hit.object->Position()) - p;
        return;
    }
    if (SceneObject* dragged = draggedObject.Get()) {
        dragged->SetPosition(Vec3(p + touchOffset, 0));
    }
}

void DragAndDrop::DropItem() {
    draggingItem = false;
    // A dragged object that another part destroyed (or marked for it) is gone: no merge.
    SceneObject* dragged = draggedObject.Get();
    if (!dragged) return;
    Engine& engine = GetEngine();
    objectsInScene.clear();
    for (SceneObject* c : engine.FindAllByTag(dragged->Tag())) objectsInScene.push_back(c);
    Vec3 d = dragged->Position();
    for (const ObjectRef& ref : objectsInScene) {
        SceneObject* c = ref.Get();
        if (!c) continue;
        int level = LevelFromTag(c->Tag());
        // The top level has no next one to merge into.
        if (level < 1 || level >= kLevelCount) continue;
        int rx = 0, ry = 0;
        // Only a pool's last level moves on to the next pool, so only there are a random spot and
        // a test for room needed. If that pool is too full, the pair stays and the dragged object
        // is settled like any other.
        if (level % kLevelsPerPool == 0) {
            rx = engine.Rand().Range(-4, 3);
            ry = engine.Rand().Range(-6, 5);
            const SceneObject* next = PoolObject(engine, PoolOfLevel(level) + 1);
            if (next && next->ChildCount() > size_t(kPoolCrowdingLimit)) continue;
        }
        Vec3 p = c->Position();
        // The reach is a square around the candidate, edges included. The first candidate inside
        // it is taken, not the nearest. The dragged object is in the list too, since it carries
        // the same tag, and has to be ruled out.
        bool inReach = d.x >= p.x - kMergeReach && d.x <= p.x + kMergeReach &&
                       d.y >= p.y - kMergeReach && d.y <= p.y + kMergeReach;
        if (inReach && c != dragged) {
            Merge(dragged, c, level, rx, ry);
            return;
        }
    }
    Settle(*dragged);
}

// A vehicle let go on a bar would sit under it, out of reach (a press there goes to the bar's
// buttons), and one let go exactly on another hides it: it is moved to the nearest spot in
// view, and a step aside from what it covers.
void DragAndDrop::Settle(SceneObject& dropped) {
    const Engine& engine = GetEngine();
    SceneObject* pool = dropped.Parent();
    if (!pool) return;
    KeepInPlayArea(engine, dropped);
    for (const SceneObject* other : pool->Children()) {
        if (other == &dropped || !other->ActiveInHierarchy() || other->IsDestroyed()) continue;
        if (!other->GetComponent<BoxCollider2D>()) continue;
        // Both are children of the same pool, so their local positions can be compared directly.
        Vec3 d = dropped.LocalPosition() - other->LocalPosition();
        // Both axes must be close for one to hide the other; enough distance on either one leaves
        // the object where it is.
        if (std::abs(d.x) >= kCoverDistance || std::abs(d.y) >= kCoverDistance) continue;
        // Step towards the middle of the view, where there is room.
        const Camera* camera = engine.MainCamera();
        float middle = camera ? camera->Object().Position().x : pool->Position().x;
        float side = other->Position().x > middle ? -1.0f : 1.0f;
        Vec3 p = dropped.Position();
        // Only x changes, measured from the covered object; the height stays. The play area is
        // applied again because the step may have led out of it, and the search ends after this
        // one step.
        dropped.SetPosition(Vec3(other->Position().x + side * kStepAside, p.y, p.z));
        KeepInPlayArea(engine, dropped);
        break;
    }
}

// Expects a level below the top one, as DropItem ensures, since the template of the next level is
// looked up. The offsets rx and ry matter only when the level is the last of its pool. Template
// and pool are checked before anything is spawned or destroyed, so a failure leaves the pair
// untouched.
void DragAndDrop::Merge(SceneObject* dragged, SceneObject* partner, int level, int rx, int ry) {
    Engine& engine = GetEngine();
    int next = level + 1;
    const SceneObject* result = lvlObj[size_t(next)].Get();
    int pool = PoolOfLevel(level);
    SceneObject* home = PoolObject(engine, pool);
    bool crosses = level % kLevelsPerPool == 0;
    SceneObject* target = crosses ? PoolObject(engine, pool + 1) : home;
    if (!result || !target) {
        Log::Error("DragAndDrop: no template or pool for level " + std::to_string(next) +
                   "; the pair stays");
        return;
    }

    SceneObject* made;
    if (!crosses) {
        made = engine.Spawn(result, dragged);
        made->SetParent(target, true);
        if (level == 1) made->SetLocalScale(Vec3(0.6f, 0.6f, 1));
        // A pair merged next to a bar would put the result under it.
        KeepInPlayArea(engine, *made);
    } else {
        Vec2 base(result->Position());
        // The random spot is fitted around the template's own position first; the offset of the
        // next pool is added afterwards, so the fitting works without it.
        Vec2 spot = FitDrawn(base + Vec2(float(rx), float(ry)), kNextPoolRange,
                             VisiblePlayArea(engine), base);
        Vec3 at = Vec3(spot, result->Position().z) + Vec3(PoolOffset(pool + 1), 0, 0);
        made = engine.Spawn(result, at, SpawnRotation());
        made->SetParent(target, true);
    }
    if (auto* wander = made->GetComponent<RandomMovement>()) wander->SetEnabled(false);
    lastMade = made;

    PlayEffect(SpawnEffect(engine, particleSys, dragged, home));
    if (soundOn == 1) PlayOnce(soundHolder, merge);

    // Only now, because the spawn and the effect above still use the dragged object.
    engine.Destroy(partner);
    engine.Destroy(dragged);

    diamondEarnCount += 1;
    if (auto* img = diamondEarnIndicator.Get<Image>()) img->SetFill(img->Fill() + kIndicatorStep);

    PreferenceStore& prefs = Prefs();
    // Only a pair of the highest level reached so far unlocks something. With 3 stored, merging
    // two of level 3 stores 4, adds a diamond and opens the popup; merging two of level 2 does
    // none of that.
    if (prefs.GetInt(keys::kMaxLevel) == level) {
        AddToStoredInt(prefs, keys::kDiamonds, 1);
        prefs.SetInt(keys::kMaxLevel, next);
        ShowUnlocked(unlockedMenu, unlockedImage, unlockedText, unlockedDescription, next,
                     SpriteOf(result));
    }
}

}  // namespace evolve
