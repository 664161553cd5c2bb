/*
 * Shows a caption while the pool in view is pool 2 or above and holds no active vehicle,
 * recounting every frame but rewriting the texts only when a different pool needs them.
 */
#include "scenes/EmptyPoolHint.h"

#include <string>

#include "economy/Levels.h"
#include "engine/Engine.h"
#include "engine/ui/Ui.h"
#include "progression/MoveBetweenPools.h"

namespace evolve {

int EmptyPoolHint::CurrentPool() {
    for (int k = 1; k <= kPoolCount; ++k) {
        if (MoveBetweenPools::map[size_t(k)]) return k;
    }
    return 1;
}

int EmptyPoolHint::VehiclesIn(int pool) const {
    const SceneObject* p = GetEngine().Find(PoolName(pool));
    // A pool object that cannot be found counts as empty, so the caption can show for it too.
    if (!p) return 0;
    int count = 0;
    for (const SceneObject* child : p->Children()) {
        if (!child->IsDestroyed() && child->ActiveSelf() && LevelFromTag(child->Tag()) > 0) {
            ++count;
        }
    }
    return count;
}

void EmptyPoolHint::OnFrame() {
    SceneObject* group = hint.Get();
    if (!group) return;
    int pool = CurrentPool();
    bool show = pool >= 2 && VehiclesIn(pool) == 0;
    if (group->ActiveSelf() != show) group->SetActive(show);
    if (!show || pool == shownPool_) return;
    // The texts change only with the pool, not every frame.
    shownPool_ = pool;
    // With L levels per pool, pool 2 gives L + 1 to 2L, and the details line names level L, the
    // top level of the pool below.
    int first = kLevelsPerPool * (pool - 1) + 1;
    if (Text* t = title.Get<Text>()) {
        t->SetText("Levels " + std::to_string(first) + " to " +
                   std::to_string(first + kLevelsPerPool - 1) + " live here");
    }
    if (Text* t = details.Get<Text>()) {
        t->SetText("Merge two level " + std::to_string(first - 1) + " vehicles to send one here");
    }
}

}  // namespace evolve
