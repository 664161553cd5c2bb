// The board's part of the built-in player: close the unlock popup, break bubbles, merge pairs,
// and otherwise stand in the pool of the best object and tap it.
//
// A tap pays the tapped object's rate once for every object on the board, so tapping the best
// object is by far the richest use of a spare action, and the player spends most of its time
// in the pool that holds it. The first pool is visited when it is about to fill up (the bubble
// spawner and the engineer stop at 15 children): then every bubble is broken and every pair
// merged in one go; in between, the engineer merges its pairs.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "board/Autoplay.h"
#include "economy/Levels.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"

namespace evolve {
namespace {

// Two places short of the crowding limit: a camera glide takes about three seconds, less than
// the two bubbles that still fit take to come.
constexpr size_t kFirstPoolBusy = size_t(kPoolCrowdingLimit) - 1;
// A visit that found nothing it could reach (everything covered) is not repeated at once.
constexpr double kRevisitAfter = 30;

class BoardPlanner : public AutoplayPlanner {
public:
    std::optional<AutoAction> Next(Engine& engine) override;

private:
    // A point of the object that is on screen (with the camera `shift` units further along
    // x), under no UI, and where the pointer ray meets this object first.
    std::optional<Vec2> Aim(Engine& engine, const SceneObject* o, float shift) const;
    std::vector<std::pair<SceneObject*, Vec2>> Aimed(Engine& engine, std::string_view tag,
                                                     float shift) const;
    bool MergeBlocked(Engine& engine, int level) const;
    // The pair to merge in the view of `pool` (camera `shift` units away), if any.
    std::optional<AutoAction> MergeIn(Engine& engine, int pool, float shift) const;
    std::optional<AutoAction> BubbleInView(Engine& engine) const;
    bool FirstPoolBusy(const Engine& engine) const;
    // The pool to stand in when nothing in view needs doing.
    int Destination(Engine& engine, int here) const;
    std::optional<AutoAction> TapBest(Engine& engine) const;
    std::optional<AutoAction> Click(Engine& engine, const std::string& name) const;

    Vec3 lastCamera{0, 0, 0};
    bool sawCamera = false;
    double firstPoolStuckUntil = -1;
};

AutoAction TapAt(Vec2 point) {
    AutoAction a;
    a.kind = AutoAction::Kind::Tap;
    a.from = point;
    return a;
}

std::optional<AutoAction> BoardPlanner::Click(Engine& engine, const std::string& name) const {
    const SceneObject* o = engine.Find(name);
    const Button* b = o ? o->GetComponent<Button>() : nullptr;
    if (!b || !b->CanClick()) return std::nullopt;
    AutoAction a;
    a.kind = AutoAction::Kind::Click;
    a.button = name;
    return a;
}

std::optional<Vec2> BoardPlanner::Aim(Engine& engine, const SceneObject* o, float shift) const {
    const auto* box = o->GetComponent<BoxCollider2D>();
    if (!box || !box->Enabled()) return std::nullopt;
    Vec2 min, max;
    box->Bounds(min, max);
    Vec2 centre = (min + max) * 0.5f;
    Vec2 half = (max - min) * 0.5f;
    // The centre first, then further out: an object half under the HUD, or a bubble that came
    // down on an older object (the older one takes a press on both), can still be pressed on
    // its free part.
    static constexpr float kTries[][2] = {
        {0, 0},          {0, -0.5f},      {0, 0.5f},       {-0.5f, 0},  {0.5f, 0},
        {0.95f, 0},      {-0.95f, 0},     {0, 0.95f},      {0, -0.95f}, {0.95f, 0.95f},
        {-0.95f, 0.95f}, {0.95f, -0.95f}, {-0.95f, -0.95f}};
    Vec2 size = engine.ScreenSize();
    for (const auto& t : kTries) {
        Vec2 world = centre + Vec2(half.x * t[0], half.y * t[1]);
        Vec2 screen = engine.WorldToScreen(Vec3(world.x - shift, world.y, 0));
        if (screen.x < 0 || screen.y < 0 || screen.x > size.x || screen.y > size.y) continue;
        if (engine.Ui().HitTest(screen)) continue;
        if (engine.Physics().PointerRay(world).object == o) return world;
    }
    return std::nullopt;
}

std::vector<std::pair<SceneObject*, Vec2>> BoardPlanner::Aimed(Engine& engine, std::string_view tag,
                                                               float shift) const {
    std::vector<std::pair<SceneObject*, Vec2>> out;
    for (SceneObject* o : engine.FindAllByTag(tag)) {
        if (std::optional<Vec2> p = Aim(engine, o, shift)) out.push_back({o, *p});
    }
    return out;
}

// The last level of a pool only merges while the next pool has room.
bool BoardPlanner::MergeBlocked(Engine& engine, int level) const {
    if (level % kLevelsPerPool != 0) return false;
    const SceneObject* next = engine.Find(PoolName(PoolOfLevel(level) + 1));
    return !next || next->ChildCount() > size_t(kPoolCrowdingLimit);
}

std::optional<AutoAction> BoardPlanner::MergeIn(Engine& engine, int pool, float shift) const {
    int first = (pool - 1) * kLevelsPerPool + 1;
    int last = std::min(pool * kLevelsPerPool, kLevelCount - 1);
    // The pool's last level first: that pair leaves for the next pool and frees two places
    // here at once. Then the lowest pair, whose result is the likeliest to find a partner.
    std::vector<int> order{last};
    for (int level = first; level < last; ++level) order.push_back(level);
    for (int level : order) {
        if (engine.CountByTag(LevelTag(level)) < 2 || MergeBlocked(engine, level)) continue;
        auto pair = Aimed(engine, LevelTag(level), shift);
        if (pair.size() < 2) continue;
        AutoAction drag;
        drag.kind = AutoAction::Kind::Drag;
        drag.from = pair[0].second;
        drag.to = pair[1].second;
        return drag;
    }
    return std::nullopt;
}

std::optional<AutoAction> BoardPlanner::BubbleInView(Engine& engine) const {
    for (SceneObject* bubble : engine.FindAllByTag("Bubble")) {
        if (std::optional<Vec2> p = Aim(engine, bubble, 0)) return TapAt(*p);
    }
    return std::nullopt;
}

bool BoardPlanner::FirstPoolBusy(const Engine& engine) const {
    const SceneObject* pool = engine.Find(PoolName(1));
    return pool && pool->ChildCount() >= kFirstPoolBusy;
}

int BoardPlanner::Destination(Engine& engine, int here) const {
    if (here != 1 && FirstPoolBusy(engine) && engine.Time().time >= firstPoolStuckUntil) return 1;
    // Pairs above the first pool merge only by hand; the first pool's own pairs are the
    // engineer's while we are away.
    for (int pool = 2; pool <= kPoolCount; ++pool) {
        if (pool == here) continue;
        if (MergeIn(engine, pool, kPoolSpacing * float(pool - here))) return pool;
    }
    for (int level = kLevelCount; level >= 1; --level) {
        if (engine.CountByTag(LevelTag(level)) > 0) return PoolOfLevel(level);
    }
    return here;
}

std::optional<AutoAction> BoardPlanner::TapBest(Engine& engine) const {
    for (int level = kLevelCount; level >= 1; --level) {
        if (engine.CountByTag(LevelTag(level)) == 0) continue;
        auto found = Aimed(engine, LevelTag(level), 0);
        if (!found.empty()) return TapAt(found.front().second);
    }
    return std::nullopt;
}

std::optional<AutoAction> BoardPlanner::Next(Engine& engine) {
    // The popup covers the board: nothing else can be reached while it is open.
    if (auto close = Click(engine, "CloseUnlocked")) return close;

    const Camera* cam = engine.MainCamera();
    if (!cam) return std::nullopt;
    Vec3 at = cam->Object().Position();
    bool settled = sawCamera && glm::distance(at, lastCamera) < 1e-3f;
    lastCamera = at;
    sawCamera = true;
    if (!settled) return std::nullopt;  // wait for a camera glide to end

    int here = std::clamp(int(std::lround(at.x / kPoolSpacing)) + 1, 1, kPoolCount);
    if (auto bubble = BubbleInView(engine)) return bubble;
    if (auto merge = MergeIn(engine, here, 0)) return merge;
    if (here == 1 && FirstPoolBusy(engine)) {
        firstPoolStuckUntil = engine.Time().time + kRevisitAfter;
    }

    int there = Destination(engine, here);
    if (there != here) {
        if (auto go = Click(engine, "MapButton" + std::to_string(there))) return go;
    }
    return TapBest(engine);
}

}  // namespace

std::unique_ptr<AutoplayPlanner> MakeBoardPlanner() {
    return std::make_unique<BoardPlanner>();
}

}  // namespace evolve
