#pragma once

#include <cstdint>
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
    Vec2 Size() const { return size_; }
    void SetSize(Vec2 size);
    Vec2 Offset() const { return offset_; }
    void SetOffset(Vec2 offset);

    // World-space bounds.
    void Bounds(Vec2& min, Vec2& max) const;
    bool Contains(Vec2 point) const;

protected:
    void OnAttached() override;
    void OnDetached() override;
    void OnSwitched() override;

private:
    friend class Physics2D;
    Vec2 size_{1, 1};
    Vec2 offset_{0, 0};
    uint64_t registration_ = 0;  // order of registration with Physics2D (scene objects only)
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
    //
    // A release has every board object cast this same ray, with other objects' hooks moving
    // things in between. So the last ray's hits are kept, and the next ray from the same
    // point tests again only the colliders of what was touched since (moved, switched,
    // reparented, destroyed): one full cast per point instead of one per caller.
    RaycastHit PointerRay(Vec2 worldPoint) const;

    void Register(BoxCollider2D* c);
    void Unregister(BoxCollider2D* c);
    size_t ColliderCount() const { return colliders_.size(); }

    // Something about this object or what lies below it may have changed what a ray hits.
    // Cheap to call while no ray is kept (SceneObject checks Watching() first).
    void Touched(const SceneObject& o) const;
    // Drops the kept ray: an object is about to be freed, or the collider list changes.
    void Forget() const;
    const bool* Watching() const { return &watching_; }

private:
    static bool Hit(const BoxCollider2D& c, Vec2 origin, Vec2 dir, float distance,
                    bool pointTest, RaycastHit& out);

    std::vector<BoxCollider2D*> colliders_;
    uint64_t registrations_ = 0;
    // The kept pointer ray: its point, its hits in collider order (not yet sorted), and the
    // objects touched since.
    mutable bool watching_ = false;
    mutable Vec2 keptPoint_{0, 0};
    mutable std::vector<RaycastHit> kept_;
    mutable std::vector<const SceneObject*> touched_;
    mutable std::vector<const SceneObject*> walk_;  // the re-test's own room, kept
};

}  // namespace evolve
