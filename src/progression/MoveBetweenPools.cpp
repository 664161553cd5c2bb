#include "progression/MoveBetweenPools.h"

#include "engine/Engine.h"
#include "platform/Log.h"

namespace evolve {

std::array<bool, kPoolCount + 1> MoveBetweenPools::map = {false, true, false, false, false, false};

void MoveBetweenPools::OnCreate() {
    for (int k = 1; k <= kPoolCount; ++k) map[size_t(k)] = k == 1;
}

void MoveBetweenPools::ToPool(int pool) {
    if (pool < 1 || pool > kPoolCount) return;
    SceneObject* cam = CameraObject();
    if (!cam) return;
    // Only an exact stop counts as being there: a tap mid-glide always registers.
    if (cam->Position().x == PoolOffset(pool)) return;
    to[size_t(pool)] = true;
    for (int k = 1; k <= kPoolCount; ++k) map[size_t(k)] = k == pool;
}

void MoveBetweenPools::OnFrame() {
    SceneObject* cam = CameraObject();
    if (!cam) return;
    // Pending moves are never dropped: the lowest pool goes first, the others follow.
    for (int k = 1; k <= kPoolCount; ++k) {
        if (!to[size_t(k)]) continue;
        float dt = float(GetEngine().Time().deltaTime);
        cam->SetPosition(SmoothDamp(cam->Position(), CameraStop(k), velocity, smoothTime, dt));
        break;
    }
    // Whatever the glide aims at, a pending pool within reach arrives and snaps.
    float x = cam->Position().x;
    for (int k = 1; k <= kPoolCount; ++k) {
        float stop = PoolOffset(k);
        if (x - kArrivalReach <= stop && x + kArrivalReach >= stop && to[size_t(k)]) {
            to[size_t(k)] = false;
            cam->SetPosition(CameraStop(k));
            break;
        }
    }
}

SceneObject* MoveBetweenPools::CameraObject() {
    SceneObject* cam = mainCam.Get();
    // A scene set up without its camera: said once, then the map buttons just do nothing.
    if (!cam && !cameraMissingLogged) {
        Log::Error("MoveBetweenPools: no main camera; the map buttons cannot move the view");
        cameraMissingLogged = true;
    }
    return cam;
}

}  // namespace evolve
