/*
 * Copies a running engine's board into plain data, then replays the income cycle, wandering,
 * dragging and taps on that copy without the engine. CopyBoard runs the engine for a number of
 * frames to learn when each vehicle pays, and the Start it returns builds a Board. Press and
 * Release only set pointer state, and the next Frame acts on it, so input has to arrive before the
 * frame that should see it. Lists by level and pool, merge partners and squashes refer to vehicles
 * by index, so the order of vehicles_ must stay as built.
 */
#include "PlainBoard.h"

#include <algorithm>
#include <cmath>

#include "board/CoinScript.h"
#include "board/DragAndDrop.h"
#include "board/Effects.h"
#include "board/RandomMovement.h"
#include "economy/CoinFormat.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/ParticleSystem.h"
#include "engine/Physics2D.h"
#include "platform/Amount.h"
#include "platform/PreferenceStore.h"
#include "scenes/BarCaptions.h"
#include "scenes/BoardFeedback.h"
#include "state/PrefKeys.h"

namespace evolve::plain {
namespace {

constexpr double kFixedStep = 0.02;
constexpr int kMostFixedSteps = 5;
constexpr float kWanderSpeed = 10;
constexpr float kWanderPeriod = 10;
constexpr float kPointerRayLength = 0.5f;
// The board's own figures, from its components.
constexpr float kMergeReach = DragAndDrop::kMergeReach;
constexpr float kCoverDistance = DragAndDrop::kCoverDistance;
constexpr float kStepAside = DragAndDrop::kStepAside;
constexpr int kMergesPerDiamond = DragAndDrop::kMergesPerDiamond;
constexpr double kIncomePeriod = CoinScript::kIncomePeriod;
constexpr double kIncomeStepWait = CoinScript::kIncomeStepWait;
constexpr double kTapStepWait = CoinScript::kTapStepWait;
// Game time is a sum of frame times: a wait ends at the frame whose sum reaches it.
constexpr double kTimeSlack = 1e-9;

// Without the slack a rounded sum could miss its moment by a hair: six frames of 1/60 s may add up
// to just under 0.1, and the wait would then end one frame late.
bool Due(double now, double at) { return now >= at - kTimeSlack; }

// Returns the target itself once it is within reach, so a step never overshoots. From (0,0) to
// (3,4) with a step of 1 the distance is 5 and the result (0.6, 0.8). The zero test keeps the
// division below from a zero distance.
Vec2 GlideTowards(Vec2 from, Vec2 to, float most) {
    Vec2 d = to - from;
    float dist = std::sqrt(d.x * d.x + d.y * d.y);
    if (dist <= most || dist == 0.0f) return to;
    return from + d / dist * most;
}

// The text is built by the caller either way; only the assignment is saved when nothing changed.
void Keep(std::string& shown, std::string text) {
    if (shown != text) shown = std::move(text);
}

}  // namespace

// Advances the engine by framesPerCycle frames of 1/60 s. The run should span one income period,
// 180 frames for 3 s: a shorter one leaves vehicles unpaid, a much longer one puts the first payAt
// in the past. Objects are held by reference and looked up again each time, because one may be
// gone after a frame.
Start CopyBoard(Engine& engine, int framesPerCycle) {
    Start s;
    std::vector<ObjectRef> refs;
    for (SceneObject* o : engine.Objects()) {
        if (!o->ActiveInHierarchy() || o->IsDestroyed()) continue;
        // A vehicle needs both a level tag and a CoinScript; anything else with an enabled box
        // counts as lying over the vehicles. The order of refs becomes the order of vehicles,
        // which later settles ties in the hit test.
        if (LevelFromTag(o->Tag()) != 0 && o->GetComponent<CoinScript>()) {
            refs.push_back(o->Ref());
        } else if (const auto* box = o->GetComponent<BoxCollider2D>(); box && box->Enabled()) {
            Box b;
            box->Bounds(b.lo, b.hi);
            s.others.push_back(b);
        }
    }
    // Each vehicle's payment time, seen as the frame its squash starts.
    std::vector<double> paidAt(refs.size(), -1);
    // Starting at the resting height makes a vehicle found at 0.4 after the first frame count as
    // squashed in that frame.
    std::vector<float> lastY(refs.size(), 0.6f);
    for (int f = 0; f < framesPerCycle; ++f) {
        engine.RunFrame(1.0 / 60);
        for (size_t i = 0; i < refs.size(); ++i) {
            const SceneObject* o = refs[i].Get();
            if (!o) continue;
            float y = o->LocalScale().y;
            // Only the change to 0.4 counts, not the frames spent there, and only the first one is
            // kept.
            if (y == 0.4f && lastY[i] != 0.4f && paidAt[i] < 0) paidAt[i] = engine.Time().time;
            lastY[i] = y;
        }
    }
    // Time and generator are taken after the run, together with the vehicles below, so that the
    // copy goes on from one moment.
    s.time = engine.Time().time;
    s.random = engine.Rand();
    for (size_t i = 0; i < refs.size(); ++i) {
        const SceneObject* o = refs[i].Get();
        if (!o) continue;
        Vehicle v;
        v.level = LevelFromTag(o->Tag());
        v.pool = PoolOfLevel(v.level);
        v.poolOrigin = o->Parent() ? Vec2(o->Parent()->Position()) : Vec2(0, 0);
        v.local = Vec2(o->LocalPosition());
        v.scale = Vec2(o->LocalScale());
        if (const auto* box = o->GetComponent<BoxCollider2D>()) v.boxSize = box->Size();
        if (const auto* wander = o->GetComponent<RandomMovement>()) {
            v.wanders = wander->Enabled();
            v.gliding = wander->ShouldMove();
            v.target = wander->Target();
        }
        // Climbs from 20 in tens to the first turn not yet past: at time 47 it stops at 50.
        v.nextWanderAt = 20;
        while (double(v.nextWanderAt) < s.time) v.nextWanderAt += kWanderPeriod;
        // A vehicle whose payment was not seen is treated as paid now. With a 3 s period and a
        // copy made at 63, one paid at 61.5 pays next at 64.5, an unseen one at 66.
        if (paidAt[i] < 0) ++s.unpaid;
        v.payAt = (paidAt[i] < 0 ? s.time : paidAt[i]) + kIncomePeriod;
        s.vehicles.push_back(v);
    }
    // The first vehicle's effect serves for all. If any link on the way to its particle system is
    // null, Effect's default values stay.
    if (!refs.empty()) {
        const SceneObject* first = refs.front().Get();
        const auto* coin = first ? first->GetComponent<CoinScript>() : nullptr;
        const SceneObject* effect = coin ? coin->particleSys.Get() : nullptr;
        if (const auto* ps = effect ? effect->GetComponent<ParticleSystem>() : nullptr) {
            s.effect.duration = ps->duration;
            s.effect.count = ps->count;
            s.effect.speed = ps->speed;
            s.effect.size = ps->particleSize;
            s.effect.color = ps->color;
        }
    }
    s.area = VisiblePlayArea(engine);
    if (const Camera* camera = engine.MainCamera()) s.eye = Vec2(camera->Object().Position());
    const Vec2 screen = engine.ScreenSize();
    const Vec2 a = engine.ScreenToWorld(Vec2(10, 10));
    const Vec2 b = engine.ScreenToWorld(screen - Vec2(10, 10));
    // Sorts the corners on each axis, so the rectangle holds whichever way the screen axes map to
    // the world.
    s.viewMin = glm::min(a, b);
    s.viewMax = glm::max(a, b);
    const SceneObject* pool1 = PoolObject(engine, 1);
    s.pool1Crowded = pool1 && pool1->ChildCount() > size_t(kPoolCrowdingLimit);
    PreferenceStore& prefs = engine.Prefs();
    s.coins = GetAmount(prefs, keys::kCoins);
    s.cps = GetAmount(prefs, keys::kCps);
    s.diamonds = prefs.GetInt(keys::kDiamonds);
    s.engineerPeriod = prefs.GetInt(keys::kEngineer);
    s.stage = StageOfMaxLevel(prefs.GetInt(keys::kMaxLevel));
    for (int n = 1; n <= kLevelCount; ++n) s.rates[n] = prefs.GetInt(keys::Cps(n));
    return s;
}

Board::Board(const Start& start)
    : vehicles_(start.vehicles),
      others_(start.others),
      byLevel_(kLevelCount + 1),
      byPool_(kPoolCount + 2),
      template_(start.effect),
      area_(start.area),
      eye_(start.eye),
      viewMin_(start.viewMin),
      viewMax_(start.viewMax),
      coins_(start.coins),
      cps_(start.cps),
      diamonds_(start.diamonds),
      stage_(start.stage),
      engineerPeriod_(start.engineerPeriod),
      pool1Crowded_(start.pool1Crowded),
      time_(start.time),
      random_(start.random) {
    for (int n = 0; n <= kLevelCount; ++n) rates_[n] = start.rates[n];
    // Both tables are indexed directly by level and pool number, from 1. Each list holds vehicle
    // indices in ascending order, and nothing in Board changes them afterwards.
    for (size_t i = 0; i < vehicles_.size(); ++i) {
        byLevel_[size_t(vehicles_[i].level)].push_back(int(i));
        byPool_[size_t(vehicles_[i].pool)].push_back(int(i));
    }
    for (int n = 1; n <= kLevelCount; ++n) {
        // Recording the counts along with their stored text lets KeepCounts skip a level until its
        // count differs.
        storedCounts_[n] = int32_t(byLevel_[size_t(n)].size());
        store_[keys::ObjectCount(n)] = std::to_string(storedCounts_[n]);
    }
    WriteAmount(keys::kCoins, coins_);
    WriteAmount(keys::kCps, cps_);
    coinsText_ = FormatCoins(coins_);
    cpsText_ = FormatCoins(cps_);
}

// The order matters. A drag or drop moves its vehicle before the tap is tested, effects are swept
// before payments start new ones, and squashes step before new payments begin theirs. A long frame
// counts as at most 1/3 s of game time.
void Board::Frame(double frameTime) {
    dt_ = std::min(frameTime, 1.0 / 3);
    time_ += dt_;
    ++frame_;
    fixedLeft_ += dt_;
    // Steps beyond the limit are not lost but stay in fixedLeft_. A frame of 1/3 s is worth 16
    // steps: five run now, the rest in later frames.
    for (int steps = 0; fixedLeft_ >= kFixedStep && steps < kMostFixedSteps; ++steps) {
        FixedStep();
        fixedLeft_ -= kFixedStep;
    }

    KeepCounts();
    // The first frame only picks a vehicle up and notes where it was gripped; it follows the
    // pointer from the next frame on. While nothing is picked up the test repeats, so a held
    // pointer can still catch a vehicle that comes under it.
    if (held_) {
        if (dragged_ < 0) {
            dragged_ = HitUnderPointer();
            if (dragged_ >= 0) touchOffset_ = vehicles_[size_t(dragged_)].World() - pointer_;
        } else {
            Vehicle& d = vehicles_[size_t(dragged_)];
            d.local = pointer_ + touchOffset_ - d.poolOrigin;
        }
    } else if (dragged_ >= 0) {
        Drop();
    }
    Keep(diamondText_, std::to_string(diamonds_));
    Feedback();
    // Each vehicle copies the total before answering the tap, so it sees what the vehicles before
    // it have just added.
    for (Vehicle& v : vehicles_) {
        Wander(v);
        v.coins = coins_;
        if (released_) AnswerTap(v);
    }
    SweepEffects();
    Hud();

    StepSquashes();
    for (size_t i = 0; i < vehicles_.size(); ++i) {
        if (!Due(time_, vehicles_[i].payAt)) continue;
        Pay(int(i));
        // Counted from the due time, not from the frame that noticed it, so frame lengths cause no
        // drift.
        vehicles_[i].payAt += kIncomePeriod;
    }
    pressed_ = released_ = false;
}

// The total is summed in 64 bits, since a rate times a count may not fit in 32. The stored number
// is updated at each step, but the caption is left alone while an effect lives in a pool up to
// stage_, which keeps a tap's raised text on show.
void Board::FixedStep() {
    int64_t total = 0;
    for (int n = 1; n <= kLevelCount; ++n) {
        const size_t count = byLevel_[size_t(n)].size();
        if (count) total += int64_t(rates_[n]) * int64_t(count);
    }
    cps_ = total;
    WriteAmount(keys::kCps, cps_);
    for (int k = 1; k <= stage_; ++k) {
        if (effectsInPool_[k] > 0) return;
    }
    Keep(cpsText_, FormatCoins(cps_));
}

// The schedule moves on by a fixed period, and x is drawn before y; swapping the draws would
// change the positions a given generator state produces. A vehicle with wanders off takes no draws
// and stops mid-glide.
void Board::Wander(Vehicle& v) {
    if (!v.wanders) return;
    if (time_ > double(v.nextWanderAt)) {
        v.nextWanderAt += kWanderPeriod;
        const float x = float(random_.Range(kWanderRange.xLo, kWanderRange.xHi));
        const float y = float(random_.Range(kWanderRange.yLo, kWanderRange.yHi));
        v.target = FitDrawn(Vec2(x, y), kWanderRange, area_);
        v.gliding = true;
    } else if (!v.gliding) {
        return;
    }
    v.local = GlideTowards(v.local, v.target, kWanderSpeed * float(dt_));
    // Ends the glide within one unit on both axes, so a vehicle usually rests short of its target.
    if (std::abs(v.local.x - v.target.x) <= 1 && std::abs(v.local.y - v.target.y) <= 1)
        v.gliding = false;
}

namespace {

// The game's pointer ray against one box: 0 when the box holds the point, else where the
// half-unit segment along the point's direction enters it; negative for a miss.
float RayInto(Vec2 p, Vec2 dir, bool pointTest, Vec2 lo, Vec2 hi) {
    // Slab test: each axis narrows the stretch [tmin, tmax] of the segment that lies inside the
    // box, and an empty stretch is a miss. From (3,4) along (0.6,0.8), a box from (3.12,3) to
    // (4,5) gives x entry 0.2 and y entry -1.25, so the result is 0.2.
    if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y) return 0;
    if (pointTest) return -1;
    float tmin = 0, tmax = kPointerRayLength;
    for (int axis = 0; axis < 2; ++axis) {
        const float o = p[axis], d = dir[axis];
        // Almost parallel to this axis, so dividing would blow up; the start must already lie
        // between the two edges.
        if (std::fabs(d) < 1e-12f) {
            if (o < lo[axis] || o > hi[axis]) return -1;
            continue;
        }
        float t1 = (lo[axis] - o) / d, t2 = (hi[axis] - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return -1;
    }
    return tmin;
}

// The box follows the current scale, so a squash shrinks what can be hit: 2.4 high at scale 0.6 is
// 1.44, at 0.4 only 0.96.
void BoxOf(const Vehicle& v, Vec2& lo, Vec2& hi) {
    const Vec2 half(std::fabs(v.boxSize.x * v.scale.x) * 0.5f,
                    std::fabs(v.boxSize.y * v.scale.y) * 0.5f);
    lo = v.World() - half;
    hi = v.World() + half;
}

}  // namespace

int Board::HitUnderPointer() {
    // One answer serves the whole frame, a miss included. Vehicles that move after the first call
    // do not change it.
    if (hitFrameOf_ == frame_) return hit_;
    hitFrameOf_ = frame_;
    hit_ = -1;
    const Vec2 p = pointer_;
    const float len = std::sqrt(p.x * p.x + p.y * p.y);
    const bool pointTest = len == 0.0f;
    // The ray runs away from the world origin through the pointer. At the origin itself there is
    // no direction, so only boxes containing the point count.
    const Vec2 dir = pointTest ? Vec2(0, 0) : p / len;
    float best = 0;
    for (size_t i = 0; i < vehicles_.size(); ++i) {
        Vec2 lo, hi;
        BoxOf(vehicles_[i], lo, hi);
        const float at = RayInto(p, dir, pointTest, lo, hi);
        // Equal distances go to the newer vehicle, drawn on top.
        if (at >= 0 && (hit_ < 0 || at <= best)) {
            hit_ = int(i);
            best = at;
        }
    }
    // What is drawn over the vehicles takes the tap from them at the same distance.
    for (const Box& b : others_) {
        const float at = RayInto(p, dir, pointTest, b.lo, b.hi);
        if (at >= 0 && (hit_ < 0 || at <= best)) {
            hit_ = -1;
            best = at;
            break;
        }
    }
    return hit_;
}

// Runs for every vehicle on release, each adding the hit vehicle's rate. With five vehicles and a
// rate of 4 the total grows by 20, and the hit vehicle gets five squashes and five effects. The
// wander switched off is that of the answering vehicle, so a single hit stops them all.
void Board::AnswerTap(Vehicle& v) {
    const int hit = HitUnderPointer();
    if (hit < 0) return;
    v.wanders = false;
    const int32_t rate = rates_[vehicles_[size_t(hit)].level];
    coins_ = v.coins = AddSaturating(coins_, rate);
    StartSquash(hit, kTapStepWait);
    // Goes on from the last raise while it is still what the caption shows.
    const int64_t from = cpsText_ == raisedText_ ? raisedNumber_ : cps_;
    raisedNumber_ = AddSaturating(from, rate);
    raisedText_ = FormatCoins(raisedNumber_);
    Keep(cpsText_, raisedText_);
    WriteAmount(keys::kCoins, coins_);
}

// Pays the level table's figure, whereas a tap adds the rate copied from the preferences.
void Board::Pay(int index) {
    Vehicle& v = vehicles_[size_t(index)];
    coins_ = v.coins = AddSaturating(coins_, Level(v.level).coinsPerSecond);
    WriteAmount(keys::kCoins, coins_);
    StartSquash(index, kIncomeStepWait);
}

// The effect keeps the position of this moment and does not follow the vehicle. The pool count
// raised here is lowered by SweepEffects, and FixedStep relies on the two staying paired.
void Board::StartSquash(int index, double wait) {
    Vehicle& v = vehicles_[size_t(index)];
    Effect e = template_;
    e.at = v.World();
    e.pool = v.pool;
    e.startedAt = time_;
    effects_.push_back(e);
    ++effectsInPool_[v.pool];
    v.scale = Vec2(0.6f, 0.4f);
    squashes_.push_back(Squash{index, 1, wait, time_ + wait});
}

void Board::StepSquashes() {
    for (Squash& s : squashes_) {
        if (!Due(time_, s.nextAt)) continue;
        Vehicle& v = vehicles_[size_t(s.vehicle)];
        v.scale = Vec2(0.6f, s.step == 1 ? 0.5f : 0.6f);
        ++s.step;
        s.nextAt = time_ + s.wait;
    }
    std::erase_if(squashes_, [](const Squash& s) { return s.step > 2; });
}

// The predicate also lowers the pool count, which works because erase_if applies it exactly once
// to each element.
void Board::SweepEffects() {
    std::erase_if(effects_, [this](const Effect& e) {
        if (time_ - e.startedAt < e.duration) return false;
        --effectsInPool_[e.pool];
        return true;
    });
}

void Board::Drop() {
    const int index = dragged_;
    // Cleared first, so that every return below leaves nothing held.
    dragged_ = -1;
    Vehicle& d = vehicles_[size_t(index)];
    const Vec2 at = d.World();
    for (int j : byLevel_[size_t(d.level)]) {
        const Vehicle& c = vehicles_[size_t(j)];
        if (c.level < 1 || c.level >= kLevelCount) continue;
        if (c.level % kLevelsPerPool == 0) {
            // The results are thrown away, but the draws advance the generator and so shape later
            // wanders. They are also taken for the dropped vehicle itself, whose index is only
            // checked further down.
            random_.Range(-4, 3);
            random_.Range(-6, 5);
            if (c.pool < kPoolCount && byPool_[size_t(c.pool + 1)].size() > size_t(kPoolCrowdingLimit))
                continue;
        }
        const Vec2 p = c.World();
        const bool inReach = at.x >= p.x - kMergeReach && at.x <= p.x + kMergeReach &&
                             at.y >= p.y - kMergeReach && at.y <= p.y + kMergeReach;
        // The tap figures choose a vehicle that has no partner: a merge is not part of them.
        if (inReach && j != index) return;
    }
    // Settle: into the visible area around the camera, and a step aside from one it covers.
    auto keepInView = [this](Vehicle& v) {
        // Clamps in world space and converts back to the pool's own coordinates. std::clamp needs
        // left <= right and bottom <= top.
        const Vec2 w = v.World();
        const Vec2 kept(std::clamp(w.x, eye_.x + area_.left, eye_.x + area_.right),
                        std::clamp(w.y, eye_.y + area_.bottom, eye_.y + area_.top));
        v.local = kept - v.poolOrigin;
    };
    // Comes before the cover tests, because being pushed into view can place the vehicle on top of
    // another.
    keepInView(d);
    // A step aside from the first vehicle (or bubble) of its pool it covers.
    auto stepAsideFrom = [&](Vec2 other) {
        const Vec2 gap = d.World() - other;
        if (std::abs(gap.x) >= kCoverDistance || std::abs(gap.y) >= kCoverDistance) return false;
        // Steps towards the camera's side: a neighbour right of the camera sends the vehicle left,
        // any other sends it right. Only x changes. The first neighbour covered decides, and the
        // new place is not tested against the rest.
        const float side = other.x > eye_.x ? -1.0f : 1.0f;
        d.local.x = other.x + side * kStepAside - d.poolOrigin.x;
        keepInView(d);
        return true;
    };
    for (int j : byPool_[size_t(d.pool)]) {
        if (j != index && stepAsideFrom(vehicles_[size_t(j)].World())) return;
    }
    for (const Box& b : others_) {
        if (stepAsideFrom(b.Centre())) return;
    }
}

void Board::Hud() {
    Keep(coinsText_, FormatCoins(coins_));
    Keep(bubbleCaption_, pool1Crowded_ ? "pool 1 full"
                                       : "next bubble " + BarCaptions::Clock(0));
    Keep(engineerCaption_, "merges in " + BarCaptions::Clock(double(engineerPeriod_)));
    Keep(mergeCaption_, std::to_string(0) + "/" + std::to_string(kMergesPerDiamond) + " merges");
}

void Board::Feedback() {
    const int held = held_ ? dragged_ : -1;
    // While the same vehicle stays held, only its partners' glow moves, between 0.5 and 1. Any
    // change of held vehicle takes the other branch, which undoes the old lift before setting up
    // the new one.
    if (held >= 0 && held == lifted_) {
        const float glow = 0.75f + 0.25f * float(std::sin(time_ * 8.0));
        for (int p : partners_) vehicles_[size_t(p)].glow = glow;
    } else {
        if (lifted_ >= 0) {
            Vehicle& v = vehicles_[size_t(lifted_)];
            v.drawSize = 1;
            v.order = 0;
        }
        lifted_ = -1;
        // Must precede the clear, since partners_ is the only record of which vehicles were
        // glowing.
        for (int p : partners_) vehicles_[size_t(p)].glow = 1;
        partners_.clear();
        if (held >= 0) {
            Vehicle& v = vehicles_[size_t(held)];
            lifted_ = held;
            v.drawSize = BoardFeedback::kLift;
            v.order = BoardFeedback::kLiftedOrder;
            for (int p : byLevel_[size_t(v.level)]) {
                if (p != held) partners_.push_back(p);
            }
        }
    }
    if (time_ >= nextPoolLook_) {
        nextPoolLook_ = time_ + BoardFeedback::kTileCheck;
        for (int k = 1; k <= kPoolCount; ++k) {
            bestInPool_[k] = 0;
            // Pool k covers the kLevelsPerPool levels ending at k * kLevelsPerPool. Scanning down
            // makes the first level with a vehicle the best; 0 means the pool is empty.
            for (int n = k * kLevelsPerPool; n > (k - 1) * kLevelsPerPool; --n) {
                if (!byLevel_[size_t(n)].empty()) {
                    bestInPool_[k] = n;
                    break;
                }
            }
        }
    }
    const float wave = 0.5f + 0.5f * float(std::sin(time_ * 10.0));
    for (int k = 1; k <= kPoolCount; ++k)
        tileScale_[k] = pulseUntil_[k] > time_ ? 1.0f + 0.14f * wave : 1.0f;
}

void Board::KeepCounts() {
    for (int n = 1; n <= kLevelCount; ++n) {
        const int32_t count = int32_t(byLevel_[size_t(n)].size());
        if (count == storedCounts_[n]) continue;
        storedCounts_[n] = count;
        store_[keys::ObjectCount(n)] = std::to_string(count);
    }
}

void Board::WriteAmount(std::string_view key, int64_t value) {
    // The longest int64_t takes 20 characters with its sign. to_chars adds no terminator, so the
    // length comes from the end pointer.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    const std::string_view digits(text, size_t(end - text));
    auto it = store_.find(key);
    if (it == store_.end()) {
        store_.emplace(std::string(key), std::string(digits));
    } else if (it->second != digits) {
        // Overwrites in place, which can reuse the string's storage; the map's transparent
        // comparison likewise finds the key without building a string.
        it->second.assign(digits);
    }
}

// Tests the vehicle's centre, not its whole box.
bool Board::UnderABubble(int index) const {
    const Vec2 p = vehicles_[size_t(index)].World();
    auto holds = [p](Vec2 lo, Vec2 hi) {
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
    };
    for (const Box& b : others_) {
        if (holds(b.lo, b.hi)) return true;
    }
    return false;
}

// Applies the conditions under which Drop would move a vehicle, without moving it, so the two must
// change together. Within a pool local positions are compared, as its vehicles share an origin;
// boxes are compared in world space.
bool Board::StaysPutWhenDropped(int index) const {
    const Vehicle& v = vehicles_[size_t(index)];
    const Vec2 p = v.World();
    if (p.x < eye_.x + area_.left || p.x > eye_.x + area_.right || p.y < eye_.y + area_.bottom ||
        p.y > eye_.y + area_.top)
        return false;
    auto covers = [](Vec2 gap) {
        return std::abs(gap.x) < kCoverDistance && std::abs(gap.y) < kCoverDistance;
    };
    for (int j : byPool_[size_t(v.pool)]) {
        if (j != index && covers(v.local - vehicles_[size_t(j)].local)) return false;
    }
    for (const Box& b : others_) {
        if (covers(p - b.Centre())) return false;
    }
    return true;
}

int Board::TappableVehicle() const {
    // Half a unit beyond the merge reach, so a vehicle with a near neighbour of its level is
    // passed over too.
    const float reach = kMergeReach + 0.5f;
    for (int n = kLevelCount; n >= 1; --n) {
        const std::vector<int>& same = byLevel_[size_t(n)];
        for (int i : same) {
            const Vec2 p = vehicles_[size_t(i)].World();
            if (p.x < viewMin_.x || p.y < viewMin_.y || p.x > viewMax_.x || p.y > viewMax_.y)
                continue;
            if (UnderABubble(i) || !StaysPutWhenDropped(i)) continue;
            bool alone = true;
            for (int j : same) {
                const Vec2 q = vehicles_[size_t(j)].World();
                if (j != i && std::abs(p.x - q.x) <= reach && std::abs(p.y - q.y) <= reach)
                    alone = false;
            }
            // The highest level needs no distance from its equals, because Drop skips that level
            // when looking for a partner.
            if (alone || n == kLevelCount) return i;
        }
    }
    // Last resort: the first vehicle of the highest level, even if it is out of view or covered.
    return byLevel_[kLevelCount].empty() ? -1 : byLevel_[kLevelCount].front();
}

}  // namespace evolve::plain
