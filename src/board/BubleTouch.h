#pragma once

#include <array>
#include <cstdint>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace evolve {

// A press on a bubble breaks it into an object of the base level ("currentBase") with a sound
// and an effect; the very first object of the game also pays the first diamond and opens the
// unlock popup for level 1. Also sweeps finished effects away every frame.
class BubleTouch : public Component {
    EVOLVE_COMPONENT(BubleTouch)
public:
    static constexpr int kMaxBase = 6;

    std::array<ObjectRef, kMaxBase + 1> lvlObj;  // [1] .. [6]: the level templates
    int32_t currentBase = 1;
    ObjectRef touchedObject;  // the bubble being broken
    ObjectRef particleSys;    // the break effect template
    ObjectRef soundHolder;    // carries the AudioSource
    AudioClip createBreak;
    int32_t soundOn = 1;
    int32_t maxLevel = -1;
    ObjectRef unlockedMenu;
    ObjectRef unlockedImage;        // Image
    ObjectRef unlockedText;         // Text: the rate line
    ObjectRef unlockedDescription;  // Text: the flavour line
    ObjectRef lastMade;             // the newest vehicle out of a bubble

    void OnCreate() override;
    void OnFrame() override;

    // The press handling: breaks the bubble under the pointer, if the first hit is one.
    void DragOrPickUp();
    Vec2 CurrentTouchPosition() const;
    bool HasInput() const;
};

}  // namespace evolve
