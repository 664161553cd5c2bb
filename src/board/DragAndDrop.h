#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "economy/Levels.h"
#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace evolve {

// Picks up whatever collider the pointer presses, moves it with the pointer and, on release,
// merges it with the first object of the same level (in find order) within 3 units on both
// axes into one object of the next level. The first object of a level opens the unlock popup
// and pays a diamond; every 20 merges (the engineer's too) pay one more; a rewarded video can
// add 3.
class DragAndDrop : public Component {
    EVOLVE_COMPONENT(DragAndDrop)
public:
    static constexpr float kMergeReach = 3.0f;
    static constexpr int32_t kMergesPerDiamond = 20;
    static constexpr float kIndicatorStep = 0.05f;
    // A drop whose centre lies this close to another object's (both axes) would hide it ...
    static constexpr float kCoverDistance = 0.9f;
    // ... so the dropped one moves this far beside it.
    static constexpr float kStepAside = 1.8f;

    std::array<ObjectRef, kLevelCount + 1> lvlObj;  // [2] .. [30]: the result of merging N - 1
    ObjectRef unlockedMenu;
    ObjectRef unlockedImage;         // Image
    ObjectRef unlockedText;          // Text: the rate line
    ObjectRef unlockedDescription;   // Text: the flavour line
    ObjectRef diamondEarnIndicator;  // Image: 0.05 per merge
    ObjectRef diamondTxt;            // Text
    // The merge counter: merges since the last diamond it paid. Lives for the whole process.
    static inline int32_t diamondEarnCount = 0;
    ObjectRef particleSys;  // the merge effect template
    ObjectRef soundHolder;  // carries the AudioSource
    AudioClip merge;
    // Set when a rewarded video for diamonds has paid out; consumed here.
    static inline bool increaseDiamondCountFromAd = false;

    void OnCreate() override;
    void OnFrame() override;

    void DragOrPickUp();
    void DropItem();

    Vec2 CurrentTouchPosition() const;
    bool HasInput() const;
    static int32_t DiamondEarnCount() { return diamondEarnCount; }
    static void SetDiamondEarnCount(int32_t count) { diamondEarnCount = count; }
    // A second name of the same counter.
    static int32_t DiamondEarnCount1() { return diamondEarnCount; }
    static void SetDiamondEarnCount1(int32_t count) { diamondEarnCount = count; }

    // The newest vehicle a merge made (the board's feedback pops it in).
    const ObjectRef& LastMade() const { return lastMade; }

    bool DraggingItem() const { return draggingItem; }
    const ObjectRef& DraggedObject() const { return draggedObject; }

private:
    void Merge(SceneObject* dragged, SceneObject* partner, int level, int rx, int ry);
    void Settle(SceneObject& dropped);

    bool draggingItem = false;
    ObjectRef draggedObject;
    Vec2 touchOffset{0, 0};
    std::vector<ObjectRef> objectsInScene;  // the candidates of the last drop
    int32_t soundOn = 1;
    int32_t diamonds = 0;
    ObjectRef lastMade;
};

}  // namespace evolve
