/*
 * Charges the fill image a little each frame and, once it is full, empties it and places one copy
 * of the bubble template in the first pool. The image itself holds the timer's progress. The
 * crowding test comes first, so a full pool pauses the charge without losing it.
 */
#include "board/TimelySpawner.h"

#include "board/Effects.h"
#include "board/PlayArea.h"
#include "economy/Levels.h"
#include "engine/Engine.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {

void TimelySpawner::OnFrame() {
    const SceneObject* container = Pool1Objs.Get();
    if (container && container->ChildCount() > size_t(kPoolCrowdingLimit)) return;
    period = Prefs().GetInt(keys::kBaseSpawnTime);
    float seconds = UsablePeriod(period, reportedPeriod, "TimelySpawner", keys::kBaseSpawnTime);
    auto* fill = bubbleImageToBeFilled.Get<Image>();
    if (!fill) {
        LogOnce(reportedNoIndicator, "TimelySpawner: no fill indicator; no bubbles come");
        return;
    }
    reportedNoIndicator = false;
    Engine& engine = GetEngine();
    if (fill->Fill() < 1) {
        fill->SetFill(fill->Fill() + (1.0f / seconds) * float(engine.Time().deltaTime));
    }
    // An exact test that relies on the fill stopping at 1: a value beyond it would neither grow
    // nor spawn.
    if (fill->Fill() != 1) return;
    // Emptied before the template and pool are looked up, so a missing one costs a whole period
    // instead of a retry every frame.
    fill->SetFill(0);
    int x = engine.Rand().Range(kBubbleSpawnRange.xLo, kBubbleSpawnRange.xHi);
    int y = engine.Rand().Range(kBubbleSpawnRange.yLo, kBubbleSpawnRange.yHi);
    const SceneObject* original = baseSpawnObj.Get();
    SceneObject* pool = PoolObject(engine, 1);
    if (!original || !pool) {
        LogOnce(reportedNoTemplate,
                "TimelySpawner: no bubble template or no Pool1; bubble skipped");
        return;
    }
    reportedNoTemplate = false;
    Vec3 base = original->Position();
    Vec2 spot = FitDrawn(Vec2(base) + Vec2(float(x), float(y)), kBubbleSpawnRange,
                         VisiblePlayArea(engine), Vec2(base));
    SceneObject* copy = engine.Spawn(original, Vec3(spot, base.z), SpawnRotation());
    copy->SetLocalScale(Vec3(2, 2, 0));
    copy->SetParent(pool, false);
}

}  // namespace evolve
