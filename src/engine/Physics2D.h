#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace evolve {

class SceneObject;

// An axis-aligned box collider in the xy plane, centred on its object (plus offset), sized
// by the object's world scale. Switched off (enabled false) it is never hit.
class BoxCollider2D : public Component {
    EVOLVE_COMPONENT(BoxCollider2D)
public:
    Vec2 size{1, 1};
    Vec2 offset{0, 0};

    // World-space bounds.
    void Bounds(Vec2& min, Vec2& max) const;
    bool Contains(Vec2 point) const;

protected:
    void OnAttached() override;
    void OnDetached() override;
};

struct RaycastHit {
    BoxCollider2D* collider = nullptr;
    SceneObject* object = nullptr;
    float distance = 0;
    Vec2 point{0, 0};
};

class Physics2D {
public:
    // Every collider that the segment from origin along direction (length distance) hits,
    // nearest first. A collider containing the origin is hit at distance 0; a zero
    // direction is a point test. Switched-off colliders and inactive objects are never hit.
    std::vector<RaycastHit> RayCastAll(Vec2 origin, Vec2 direction, float distance) const;

    // The pointer ray of the board: from the world point along its own position vector,
    // 0.5 units long; the nearest hit or an empty hit.
    RaycastHit PointerRay(Vec2 worldPoint) const;

    void Register(BoxCollider2D* c) { colliders_.push_back(c); }
    void Unregister(BoxCollider2D* c);
    size_t ColliderCount() const { return colliders_.size(); }

private:
    std::vector<BoxCollider2D*> colliders_;
};

}  // namespace evolve
