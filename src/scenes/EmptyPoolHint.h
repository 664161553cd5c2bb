#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// A pool the player has just opened is an empty backdrop until its first vehicle arrives; a
// short caption says which levels live there and how the first one gets in, so the empty
// view does not look broken. Pool 1 is left to the first-launch hints and its bubbles. Lives
// on an object that stays active.
class EmptyPoolHint : public Component {
    EVOLVE_COMPONENT(EmptyPoolHint)
public:
    ObjectRef hint;     // the caption's group, shown and hidden as a whole
    ObjectRef title;    // UI text: the pool's levels
    ObjectRef details;  // UI text: where its first vehicle comes from

    // The pool in view or being moved to (1 .. 5).
    static int CurrentPool();
    // Vehicles (level-tagged children) in the pool; bubbles and the engineer do not count.
    int VehiclesIn(int pool) const;

    void OnFrame() override;

private:
    int shownPool_ = 0;
};

}  // namespace evolve
