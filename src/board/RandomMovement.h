#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace evolve {

// Makes a board object drift about its pool: every ten seconds of game time (from 20 s on,
// the same schedule for every object) it picks a whole-unit spot of the pool and glides
// there until it is within one unit on both axes. Merges, purchases and taps switch it off
// for good.
class RandomMovement : public Component {
    EVOLVE_COMPONENT(RandomMovement)
public:
    float speed = 10;  // top speed, units per second

    void OnFrame() override;

    bool ShouldMove() const { return shouldMove; }
    float RandX() const { return randX; }
    float RandY() const { return randY; }
    // Where it glides: the drawn spot, fitted into the visible part of the pool.
    Vec2 Target() const { return target; }

private:
    float nextActionTime = 20;  // game time after which the next target is picked
    float period = 10;
    bool shouldMove = false;
    float randX = 0;  // the target, a local position in the pool
    float randY = 0;
    Vec2 target{0, 0};
};

}  // namespace evolve
