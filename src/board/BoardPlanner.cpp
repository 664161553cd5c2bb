// The board's part of the built-in player: close the unlock popup, break bubbles, merge the
// lowest visible pair, visit the pool that has work (through the map's pool buttons, when the
// scene has them) and now and then tap the best object in view for its payout.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "board/Autoplay.h"
#include "economy/Levels.h"
#include "engine/Camera.h"
#include "engine/Engine.h"

namespace evolve {
namespace {

constexpr double kTapEvery = 5.0;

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
    // Something to do in the view of `pool` with the camera now at `here`.
    bool PoolHasWork(Engine& engine, int pool, int here) const;
    std::optional<AutoAction> WorkInView(Engine& engine) const;
    std::optional<AutoAction> Click(Engine& engine, const std::string& name) const;

    double nextTapAt = kTapEvery;
    Vec3 lastCamera{0, 0, 0};
    bool sawCamera = false;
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
    Vec2 size = engine.ScreenSize();
    Vec2 centre(o->Position());
    // The centre first; an object half under the HUD can still be pressed on its other half.
    for (float dy : {0.0f, -0.5f, 0.5f}) {
        Vec2 world = centre + Vec2(0, dy);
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

bool BoardPlanner::PoolHasWork(Engine& engine, int pool, int here) const {
    float shift = kPoolSpacing * float(pool - here);
    if (pool == 1) {
        for (SceneObject* bubble : engine.FindAllByTag("Bubble")) {
            if (Aim(engine, bubble, shift)) return true;
        }
    }
    for (int level = (pool - 1) * kLevelsPerPool + 1;
         level <= pool * kLevelsPerPool && level < kLevelCount; ++level) {
        if (engine.CountByTag(LevelTag(level)) < 2 || MergeBlocked(engine, level)) continue;
        if (Aimed(engine, LevelTag(level), shift).size() >= 2) return true;
    }
    return false;
}

std::optional<AutoAction> BoardPlanner::WorkInView(Engine& engine) const {
    for (SceneObject* bubble : engine.FindAllByTag("Bubble")) {
        if (std::optional<Vec2> p = Aim(engine, bubble, 0)) return TapAt(*p);
    }
    for (int level = 1; level < kLevelCount; ++level) {
        if (engine.CountByTag(LevelTag(level)) < 2 || MergeBlocked(engine, level)) continue;
        auto pair = Aimed(engine, LevelTag(level), 0);
        if (pair.size() < 2) continue;
        AutoAction drag;
        drag.kind = AutoAction::Kind::Drag;
        drag.from = pair[0].second;
        drag.to = pair[1].second;
        return drag;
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

    if (auto work = WorkInView(engine)) return work;

    int here = std::clamp(int(std::lround(at.x / kPoolSpacing)) + 1, 1, kPoolCount);
    for (int pool = 1; pool <= kPoolCount; ++pool) {
        if (pool == here || !PoolHasWork(engine, pool, here)) continue;
        if (auto go = Click(engine, "MapButton" + std::to_string(pool))) return go;
    }

    double t = engine.Time().time;
    if (t < nextTapAt) return std::nullopt;
    nextTapAt = t + kTapEvery;
    for (int level = kLevelCount; level >= 1; --level) {
        if (engine.CountByTag(LevelTag(level)) == 0) continue;
        auto found = Aimed(engine, LevelTag(level), 0);
        if (!found.empty()) return TapAt(found.front().second);
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<AutoplayPlanner> MakeBoardPlanner() {
    return std::make_unique<BoardPlanner>();
}

}  // namespace evolve
