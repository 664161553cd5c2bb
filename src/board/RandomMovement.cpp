#include "board/RandomMovement.h"

#include "board/PlayArea.h"
#include "engine/Engine.h"

namespace evolve {

void RandomMovement::OnFrame() {
    Engine& engine = GetEngine();
    double t = engine.Time().time;
    if (t > nextActionTime) {
        nextActionTime += period;
        randX = float(engine.Rand().Range(kWanderRange.xLo, kWanderRange.xHi));
        randY = float(engine.Rand().Range(kWanderRange.yLo, kWanderRange.yHi));
        // The drawn rows -8 and 7 lie under the bars: the spot is squeezed into view.
        target = FitDrawn(Vec2(randX, randY), kWanderRange, VisiblePlayArea(engine));
        shouldMove = true;
    } else if (!shouldMove) {
        SleepFramesUntil(nextActionTime);  // the test above is all it would do until then
        return;
    }
    SceneObject& o = Object();
    Vec3 p = MoveTowards(o.LocalPosition(), Vec3(target, 0), speed * float(engine.Time().deltaTime));
    o.SetLocalPosition(p);
    if (p.x >= target.x - 1 && p.x <= target.x + 1 && p.y >= target.y - 1 &&
        p.y <= target.y + 1) {
        shouldMove = false;
        SleepFramesUntil(nextActionTime);
    }
}

}  // namespace evolve
