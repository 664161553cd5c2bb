#pragma once

#include <array>

#include "economy/Levels.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// Lays out the map in the bottom bar as the unlocking opens it: the row of pool buttons stays
// centred between the two round buttons whatever number of them is shown, and a frame sits
// behind the button of the pool in view (or being moved to), so a player can tell where the
// camera is. Lives on the row's group, which is always active.
class MapRowLayout : public Component {
    EVOLVE_COMPONENT(MapRowLayout)
public:
    std::array<ObjectRef, kPoolCount + 1> buttons;  // [1] .. [5], the map's pool buttons
    ObjectRef selection;                            // the frame behind the current pool's button
    float step = 66;                                // pixels from one button's centre to the next
    float padding = 6;                              // the row's width beyond the buttons' steps

    // The number of pool buttons shown, counted from pool 1 (they open in that order).
    int VisibleButtons() const;

    void OnFrame() override;
};

}  // namespace evolve
