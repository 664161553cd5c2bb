/*
 * Each frame advances a fill timer, places an engineer when it is full and a pair exists, and then
 * moves any engineer's job on by one step. The job itself is not remembered in members:
 * MergeWithEngineer reads it back from the scene through the worker's tag and the level tags. Both
 * halves share the per-level lists, which FindLevels fills on demand and OnFrame empties at the
 * end. Finished merges go into the counter that DragAndDrop owns.
 */
#include "board/Engineer.h"

#include <string>

#include "board/DragAndDrop.h"
#include "board/Effects.h"
#include "board/PlayArea.h"
#include "economy/Levels.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {
constexpr const char* kEngineerTag = "engineer";

// A missing pool counts as crowded, so no engineer is sent for it. A pool holding exactly the
// limit still has room.
bool Crowded(const SceneObject* pool) {
    return !pool || pool->ChildCount() > size_t(kPoolCrowdingLimit);
}
}  // namespace

void Engineer::OnFrame() {
    Engine& engine = GetEngine();
    levelsFound = false;
    const PreferenceStore& prefs = Prefs();
    // Read again every frame, so a changed period alters the speed of a fill already under way
    // without resetting it. With 10 seconds and a frame of 0.02, the fill grows by 0.002.
    period = prefs.GetInt(keys::kEngineer);
    soundOn = prefs.GetInt(keys::kSound);
    float seconds = UsablePeriod(period, reportedPeriod, "Engineer", keys::kEngineer);

    if (auto* fill = engineerImageToBeFilled.Get<Image>()) {
        reportedNoIndicator = false;
        if (fill->Fill() < 1) {
            fill->SetFill(fill->Fill() + float(engine.Time().deltaTime) / seconds);
        }
        // The equality relies on SetFill capping the fraction at 1. Only SpawnEngineer empties the
        // indicator, so while there is no pair or no room it stays full and this block runs again
        // on each frame.
        if (fill->Fill() == 1) {
            int x = engine.Rand().Range(-4, 3);
            int y = engine.Rand().Range(-6, 5);
            FindLevels();
            bool lowPair = false;
            for (int level = 1; level < kTopLevel; ++level) {
                lowPair = lowPair || levels[size_t(level)].size() >= 2;
            }
            if (lowPair) {
                // Pairs of levels 1 to 5 merge into the first pool and a level 6 pair into the
                // second, so the pool tested is the one that receives the result. A low pair
                // facing a crowded first pool does not fall through to level 6, because LowestPair
                // would choose the low pair anyway.
                if (!Crowded(PoolObject(engine, 1))) SpawnEngineer(x, y);
            } else if (levels[kTopLevel].size() >= 2 && !Crowded(PoolObject(engine, 2))) {
                SpawnEngineer(x, y);
            }
        }
    } else {
        LogOnce(reportedNoIndicator, "Engineer: no fill indicator; no engineer comes");
    }
    MergeWithEngineer();
    for (auto& found : levels) found.clear();  // no pointer outlives the frame
    levelsFound = false;
}

// Found afresh every frame that needs them (a full indicator, an engineer at work), so objects
// destroyed earlier (this frame included) never take part. Nothing in the frame's hook
// changes the board before they are first asked for, so finding them then sees what the top
// of the hook would have seen; most frames need none of the thirty lists.
void Engineer::FindLevels() {
    if (levelsFound) return;
    const Engine& engine = GetEngine();
    for (int level = 1; level <= kTopLevel; ++level) {
        levels[size_t(level)] = engine.FindAllByTag(LevelTag(level));
    }
    levelsFound = true;
}

void Engineer::SpawnEngineer(int x, int y) {
    Engine& engine = GetEngine();
    const SceneObject* original = engineer.Get();
    SceneObject* pool = PoolObject(engine, 1);
    if (!original || !pool) {
        LogOnce(reportedNoEngineer,
                "Engineer: no engineer template or no Pool1; no engineer comes");
        return;
    }
    reportedNoEngineer = false;
    // Emptied only after the template and pool are known to exist; a failed attempt keeps the full
    // indicator and is tried again next frame.
    if (auto* fill = engineerImageToBeFilled.Get<Image>()) fill->SetFill(0);
    Vec3 base = original->Position();
    Vec2 spot = FitDrawn(Vec2(base) + Vec2(float(x), float(y)), kNextPoolRange,
                         VisiblePlayArea(engine), Vec2(base));
    SceneObject* copy = engine.Spawn(original, Vec3(spot, base.z), SpawnRotation());
    copy->SetParent(pool, false);
}

// The lowest level wins: with pairs at 2 and 5 this gives 2. 0 means no pair.
int Engineer::LowestPair() const {
    for (int level = 1; level <= kTopLevel; ++level) {
        if (levels[size_t(level)].size() >= 2) return level;
    }
    return 0;
}

void Engineer::MergeWithEngineer() {
    Engine& engine = GetEngine();
    SceneObject* worker = engine.FindFirstByTag(kEngineerTag);
    if (!worker) return;
    FindLevels();
    int level = LowestPair();
    if (level == 0) {
        // The pair can vanish while the engineer is at work, for instance through a merge by hand;
        // the engineer then leaves without a merge.
        engine.Destroy(worker);
        return;
    }
    auto* working = audioSource.Get<AudioSource>();
    // Started only when the source is silent, otherwise every frame would lay another copy of the
    // sound over the last.
    if (soundOn == 1 && working && !working->IsPlaying()) working->PlayOneShot(roboticRepair);

    SceneObject* a = levels[size_t(level)][0];
    SceneObject* b = levels[size_t(level)][1];
    Vec3 e = worker->Position();
    float dt = float(engine.Time().deltaTime);
    // Each frame covers the frame-time fraction of what is left. Pool 1 coincides with the
    // world frame, so world positions serve as local ones here.
    for (SceneObject* o : {a, b}) {
        Vec3 p = o->Position();
        // At distance 4 and a frame of 0.02 the step is 0.08. Steps shrink with the distance, so
        // the objects slow down as they near the engineer, and the test below asks for closeness
        // rather than arrival.
        o->SetLocalPosition(MoveTowards(p, e, glm::distance(p, e) * dt));
        // Without its collider the object can't be hit by the pointer ray and dragged away during
        // the pull.
        if (auto* collider = o->GetComponent<BoxCollider2D>()) collider->SetEnabled(false);
    }
    // A box test on each axis, not a radius: offsets of 0.9 on both axes pass although the
    // distance is about 1.27.
    auto close = [&](const SceneObject* o) {
        Vec3 p = o->LocalPosition();
        return p.x >= e.x - kCloseness && p.x <= e.x + kCloseness && p.y >= e.y - kCloseness &&
               p.y <= e.y + kCloseness;
    };
    if (!close(a) || !close(b)) return;

    const SceneObject* result = lvlObj[size_t(level + 1)].Get();
    SceneObject* parent = PoolObject(engine, level == kTopLevel ? 2 : 1);
    // Checked before anything is destroyed, so a missing template or pool never costs the player
    // the pair. The engineer stays too, and the merge is attempted again next frame.
    if (!result || !parent) {
        LogOnce(reportedNoResult, "Engineer: no template or pool for level " +
                                      std::to_string(level + 1) + "; the pair stays");
        return;
    }
    reportedNoResult = false;
    engine.Destroy(a);
    engine.Destroy(b);
    DragAndDrop::diamondEarnCount += 1;
    if (auto* img = diamondImageToBeFilled.Get<Image>()) {
        // Twenty steps of 0.05 fill the indicator, matching kMergesPerDiamond. The diamond itself
        // is not paid here.
        img->SetFill(img->Fill() + DragAndDrop::kIndicatorStep);
    }
    SceneObject* made = engine.Spawn(result, e, SpawnRotation());
    made->SetParent(parent, false);
    lastMade = made;
    engine.Destroy(worker);
    if (soundOn == 1) {
        // The repair sound is cut off first so that it does not run on under the merge sound.
        if (working && working->IsPlaying()) working->Stop();
        PlayOnce(soundHolder, merge);
    }
}

}  // namespace evolve
