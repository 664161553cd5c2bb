#pragma once

#include <array>
#include <vector>

#include "economy/Levels.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace evolve {

// What the board shows around the player's moves, without touching the game's state: the
// held vehicle is lifted (drawn larger, above the others) and its same-level partners glow
// while it is dragged; each map tile shows the best vehicle of its pool; and a vehicle that
// arrives in a pool out of view (a merge across pools) makes that tile pulse with a short
// notice.
class BoardFeedback : public Component {
    EVOLVE_COMPONENT(BoardFeedback)
public:
    static constexpr float kLift = 1.18f;          // the held vehicle's size
    static constexpr int kLiftedOrder = 10;        // drawn above the board
    static constexpr double kTileCheck = 0.25;     // seconds between looks at the pools
    static constexpr double kPulseSeconds = 2.5;   // how long a tile pulses and the notice stays

    ObjectRef board;                                 // the object with DragAndDrop
    std::array<ObjectRef, kPoolCount + 1> tiles;     // [1] .. [5]: the map buttons
    std::array<ObjectRef, kPoolCount + 1> tileVehicles;  // [1] .. [5]: the image on each tile
    ObjectRef notice;                                // a Text
    ObjectRef noticeHolder;                          // shown while the notice is

    void OnFrame() override;

    // The highest level with a vehicle in the pool, 0 for none.
    int BestInPool(int pool) const;
    bool Pulsing(int pool) const { return pulseUntil[size_t(pool)] > now; }

private:
    void Lift();
    void Drop();
    void LookAtPools();

    ObjectRef lifted;
    Vec2 liftedSize{0, 0};
    int liftedOrder = 0;
    std::vector<ObjectRef> partners;
    std::array<int, kPoolCount + 1> best{};
    std::array<double, kPoolCount + 1> pulseUntil{};
    std::array<Vec2, kPoolCount + 1> tileSize{};
    bool seenPools = false;
    double nextCheck = 0;
    double noticeUntil = 0;
    double now = 0;
};

}  // namespace evolve
