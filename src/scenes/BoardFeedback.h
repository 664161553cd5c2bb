#pragma once

#include <array>
#include <vector>

#include "economy/Levels.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace evolve {

// What the board shows around the player's moves, without touching the game's state: a new
// vehicle pops in (small, overshooting, settling); the unlock popup waits until that pop has
// been seen, then fades in; the held vehicle is lifted (drawn larger, above the others) and
// its same-level partners glow while it is dragged; each map tile shows the best vehicle of
// its pool; and a vehicle that arrives in a pool out of view (a merge across pools) makes
// that tile pulse with a short notice.
class BoardFeedback : public Component {
    EVOLVE_COMPONENT(BoardFeedback)
public:
    static constexpr float kLift = 1.18f;          // the held vehicle's size
    static constexpr int kLiftedOrder = 10;        // drawn above the board
    static constexpr double kTileCheck = 0.25;     // seconds between looks at the pools
    static constexpr double kPulseSeconds = 2.5;   // how long a tile pulses and the notice stays
    static constexpr double kPopSeconds = 0.32;    // a new vehicle's pop
    static constexpr double kPopupDelay = 0.5;     // the unlock popup waits this long ...
    static constexpr double kPopupFade = 0.15;     // ... and fades in over this

    ObjectRef board;      // the object with DragAndDrop and BubleTouch
    ObjectRef engineer;   // the object with Engineer
    ObjectRef unlockedMenu;  // the unlock popup; carries a UiFade
    std::array<ObjectRef, kPoolCount + 1> tiles;     // [1] .. [5]: the map buttons
    std::array<ObjectRef, kPoolCount + 1> tileVehicles;  // [1] .. [5]: the image on each tile
    ObjectRef notice;                                // a Text
    ObjectRef noticeHolder;                          // shown while the notice is

    void OnFrame() override;

    // The highest level with a vehicle in the pool, 0 for none.
    int BestInPool(int pool) const;
    bool Pulsing(int pool) const { return pulseUntil[size_t(pool)] > now; }
    // The size factor of a pop `t` seconds after it started: small, past 1, then 1 for good.
    static float PopScale(double t);
    // The popup's opacity `t` seconds after it opened.
    static float PopupAlpha(double t);

private:
    struct Pop {
        ObjectRef object;
        Vec2 size;
        double start;
    };

    void WatchArrivals();
    void StartPop(const ObjectRef& made);
    void StepPops();
    void FinishPop(const SceneObject* object);
    void StepPopup();
    void Lift();
    void Drop();
    void LookAtPools();

    std::array<ObjectRef, 3> seenMade;  // the last vehicle seen from each maker
    std::vector<Pop> pops;
    bool popupShown = false;
    double popupSince = 0;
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
