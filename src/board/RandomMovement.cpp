#include "board/RandomMovement.h"

#include "engine/Engine.h"

namespace evolve {

void RandomMovement::OnFrame() {
    Engine& engine = GetEngine();
    double t = engine.Time().time;
    if (t > nextActionTime) {
        nextActionTime += period;
        randX = float(engine.Rand().Range(-4, 3));
        randY = float(engine.Rand().Range(-8, 7));
        shouldMove = true;
    } else if (!shouldMove) {
        return;
    }
    SceneObject& o = Object();
    Vec3 p = MoveTowards(o.LocalPosition(), Vec3(randX, randY, 0),
                         speed * float(engine.Time().deltaTime));
    o.SetLocalPosition(p);
    if (p.x >= randX - 1 && p.x <= randX + 1 && p.y >= randY - 1 && p.y <= randY + 1) {
        shouldMove = false;
    }
}

}  // namespace evolve
