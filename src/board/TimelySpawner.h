#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// Bubbles come on a timer: the fill indicator fills over "baseSpawnTime" seconds and, in the
// frame it is full, one bubble appears near the bubble template's spot in the first pool.
// Nothing happens (the fill freezes) while the first pool holds more than 14 children.
class TimelySpawner : public Component {
    EVOLVE_COMPONENT(TimelySpawner)
public:
    ObjectRef baseSpawnObj;           // the bubble template
    ObjectRef Pool1Objs;              // whose child count is the crowding test
    int32_t period = 10;              // seconds per bubble, from "baseSpawnTime"
    ObjectRef bubbleImageToBeFilled;  // Image: the progress toward the next bubble

    void OnFrame() override;

private:
    int32_t reportedPeriod = 1;        // the last unusable period that was logged
    bool reportedNoIndicator = false;  // LogOnce latches, cleared once the value is back
    bool reportedNoTemplate = false;
};

}  // namespace evolve
