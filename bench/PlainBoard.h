#pragma once

// The income cycle and the tap on a vehicle written as a plain program: the board's own work
// on plain data, with no engine, for the yardstick the real frames are measured against
// (bench/PlainCycle.cpp).
//
// What a frame does here, as the main scene's components do it on the same board:
// - Fixed steps of 0.02 s (at most five a frame): the coins-per-second total over the thirty
//   levels (count x rate) written to the store as decimal text, and its short text for the
//   rate caption unless an effect is alive under a reachable pool's anchor.
// - Every vehicle, in creation order: its wander (the shared 10-second schedule from 20 s
//   on, two whole-unit draws of the game's generator fitted into the visible area, the
//   glide at 10 units a second until within a unit), its working copy of the coin total,
//   and at a release its answer to the tap: the pointer's hit on the boxes (one pass over
//   the vehicles' and the bubbles' a frame, as the game's ray keeps its answer for the
//   frame), its own wander switched off, the hit vehicle's rate added, a squash of the hit
//   vehicle with its effect, the raised rate text formatted, the coin total written.
// - The first vehicle's sweep of finished effects (the game's later sweeps in the same frame
//   answer at once).
// - The HUD's texts a frame: the coin total's short text, the diamonds, the three bar
//   captions; each kept only when it changed, as a text is.
// - The board's counts a level, written to the store when they change.
// - The drag component: a press picks up the vehicle under the pointer, the release drops it
//   (the reach test against the vehicles of its level, the fit into the visible area and the
//   step aside from a vehicle or bubble it covers); the held vehicle is lifted and the others
//   of its level glow until the release; the map tiles' pulse and a look at each pool's best
//   level four times a second.
// - The income timers: each vehicle pays every 3 s at the same frames as in the game (its
//   level's rate added to the int64 total, the total written to the store as decimal text),
//   and starts its squash: the effect record (the coin effect's particle count, speed, size,
//   colour and half-second life, from the game's template) at the vehicle, and the three
//   scales 0.1 s apart (0.15 s at a tap).
// - Effects are records in a vector; finished ones leave it in one pass.
//
// What it leaves out: the engine's own work (input, UI events, routines, the object index,
// transforms, creation hooks), drawing (the burst's particles are drawn from the time since
// the start, so no frame moves them), sounds, and the scene's parts that do not touch the
// board's income or a tap on a vehicle: the bubble timer and the bubbles' own hooks (their
// boxes are here, for the hit test), the engineer, panels, buttons, hints, the shop, the
// map's buttons, ads and services, the unlock popup and a new vehicle's pop. A vehicle
// settling under one of the buttons over the board is not moved aside.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "board/PlayArea.h"
#include "economy/Levels.h"
#include "engine/Math.h"
#include "engine/Random.h"

namespace evolve {
class Engine;
}

namespace evolve::plain {

// What the board and the plain program start from: a copy of the real board's vehicles.
struct Vehicle {
    int level = 1;
    int pool = 1;
    Vec2 poolOrigin{0, 0};
    Vec2 local{0, 0};  // position in its pool
    Vec2 scale{0.6f, 0.6f};
    Vec2 boxSize{2.4f, 2.4f};
    // How it is drawn: larger while held, its partners glowing.
    float drawSize = 1;
    int order = 0;
    float glow = 1;
    // The wander.
    bool wanders = true;
    bool gliding = false;
    float nextWanderAt = 20;
    Vec2 target{0, 0};
    // The income.
    double payAt = 0;
    int64_t coins = 0;  // its working copy of the total

    Vec2 World() const { return poolOrigin + local; }
};

struct Effect {
    Vec2 at{0, 0};
    int pool = 1;
    double startedAt = 0;
    double duration = 0.5;
    int count = 10;
    float speed = 2.5f;
    float size = 0.18f;
    Color color{1, 1, 1, 1};
};

// A box on the board that is not a vehicle's (a bubble): it takes a tap over a vehicle.
struct Box {
    Vec2 lo{0, 0}, hi{0, 0};
    Vec2 Centre() const { return (lo + hi) * 0.5f; }
};

struct Squash {
    int vehicle = 0;
    int step = 0;
    double wait = 0.1;
    double nextAt = 0;
};

struct Start {
    std::vector<Vehicle> vehicles;
    std::vector<Box> others;  // drawn over the vehicles
    Random random;            // the game's generator as it stands, for the same wander draws
    double time = 0;
    Effect effect;  // the coin effect's template values
    PlayArea area;  // what the camera shows of a pool, inset by half a vehicle
    Vec2 eye{0, 0};  // the camera
    Vec2 viewMin{0, 0}, viewMax{0, 0};  // the view's world rectangle, 10 pixels in
    int64_t coins = 0, cps = 0;
    int diamonds = 0;
    int stage = 1;
    int32_t engineerPeriod = 0;
    bool pool1Crowded = false;
    int32_t rates[kLevelCount + 1] = {};
    int unpaid = 0;  // vehicles whose payment was not seen in the observed cycle
};

// The real board as it stands in `engine` (its payments one whole cycle observed), as plain
// data; the engine runs on through that cycle.
Start CopyBoard(Engine& engine, int framesPerCycle);

class Board {
public:
    explicit Board(const Start& start);

    void Frame(double frameTime);
    void Press(Vec2 at) {
        pointer_ = at;
        pressed_ = held_ = true;
    }
    void Release() {
        held_ = false;
        released_ = true;
    }

    size_t Effects() const { return effects_.size(); }
    const std::vector<Vehicle>& Vehicles() const { return vehicles_; }
    int64_t Coins() const { return coins_; }
    // The vehicle a tap leaves unmerged, as the real figure picks it; -1 if none.
    int TappableVehicle() const;
    bool UnderABubble(int index) const;
    bool StaysPutWhenDropped(int index) const;

private:
    void FixedStep();
    void Wander(Vehicle& v);
    void AnswerTap(Vehicle& v);
    int HitUnderPointer();
    void Pay(int index);
    void StartSquash(int index, double wait);
    void StepSquashes();
    void SweepEffects();
    void Drop();
    void Hud();
    void Feedback();
    void KeepCounts();
    void WriteAmount(std::string_view key, int64_t value);

    std::vector<Vehicle> vehicles_;
    std::vector<Box> others_;
    std::vector<std::vector<int>> byLevel_, byPool_;
    std::vector<Squash> squashes_;
    std::vector<Effect> effects_;
    int effectsInPool_[kPoolCount + 1] = {};
    Effect template_;
    PlayArea area_;
    Vec2 eye_, viewMin_, viewMax_;
    int32_t rates_[kLevelCount + 1] = {};
    int32_t storedCounts_[kLevelCount + 1] = {};

    std::map<std::string, std::string, std::less<>> store_;
    int64_t coins_ = 0, cps_ = 0;
    int diamonds_ = 0, stage_ = 1;
    int32_t engineerPeriod_ = 0;
    bool pool1Crowded_ = false;
    std::string coinsText_, cpsText_, diamondText_, bubbleCaption_, engineerCaption_,
        mergeCaption_;

    // The raised rate text of the last tap.
    int64_t raisedNumber_ = 0;
    std::string raisedText_;

    double time_ = 0, dt_ = 0, fixedLeft_ = 0;
    Random random_;
    Vec2 pointer_{0, 0};
    bool pressed_ = false, held_ = false, released_ = false;
    int dragged_ = -1;
    // The held vehicle lifted, with the others of its level it could merge with.
    int lifted_ = -1;
    std::vector<int> partners_;
    double nextPoolLook_ = 0;
    int bestInPool_[kPoolCount + 1] = {};
    double pulseUntil_[kPoolCount + 1] = {};
    float tileScale_[kPoolCount + 1] = {};
    Vec2 touchOffset_{0, 0};
    int hitFrameOf_ = -1, hit_ = -1;  // the pointer's vehicle, kept for its frame (-1: none)
    int frame_ = 0;
};

}  // namespace evolve::plain
