#pragma once

#include <array>

#include "economy/Levels.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace evolve {

// Moves the main camera from pool to pool on the map's pool buttons: a critically damped
// glide that snaps onto the pool's exact position on arrival. It also keeps the process-wide
// current-pool flags that tell the shop which pool's buy scroll to show.
class MoveBetweenPools : public Component {
    EVOLVE_COMPONENT(MoveBetweenPools)
public:
    static constexpr float kCameraZ = -10.0f;
    static constexpr float kArrivalReach = 0.5f;

    ObjectRef mainCam;     // the main camera's object; only its position is used
    float smoothTime = 1;  // seconds
    // [1] .. [5]: the pool buttons (the scene binds them; not read here).
    std::array<ObjectRef, kPoolCount + 1> havuzBtn;
    // [1] .. [5]: map[K] names the pool in view or being moved to. Process-wide, pool 1 at
    // program start and again whenever this component is created.
    static std::array<bool, kPoolCount + 1> map;

    void OnCreate() override;
    void OnFrame() override;

    // Bound to the pool buttons 1 .. 5.
    void ToPool(int pool);

    static Vec3 CameraStop(int pool) { return Vec3(PoolOffset(pool), 0, kCameraZ); }
    bool Pending(int pool) const { return to[size_t(pool)]; }

private:
    SceneObject* CameraObject();

    Vec3 velocity{0, 0, 0};  // carried from glide to glide, never reset
    std::array<bool, kPoolCount + 1> to{};
    bool cameraMissingLogged = false;
};

}  // namespace evolve
