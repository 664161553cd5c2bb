/*
 * Finds which axis-aligned boxes a ray or point hits, by testing the registered colliders one
 * after another. Colliders join and leave that list as they are attached to and detached from
 * non-template objects. RayCastAll tests and sorts afresh on each call, while PointerRay keeps its
 * unsorted hits and repairs them from the objects reported through Touched since the last ray. The
 * repair relies on the hits staying in registration order and on Register and Unregister dropping
 * them.
 */
#include "engine/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/SpriteRenderer.h"

namespace evolve {

void BoxCollider2D::SetSize(Vec2 size) {
    size_ = size;
    // A collider that is not attached yet has no object to report, and OnAttached brings it in
    // later with its size already set.
    if (HasObject()) GetEngine().Physics().Touched(Object());
}

void BoxCollider2D::SetOffset(Vec2 offset) {
    offset_ = offset;
    if (HasObject()) GetEngine().Physics().Touched(Object());
}

void BoxCollider2D::Bounds(Vec2& min, Vec2& max) const {
    const SceneObject& o = Object();
    Vec3 scale = o.LossyScale();
    Vec3 centre = o.TransformPoint(Vec3(offset_, 0));
    // A mirrored object has a negative scale, which would put min above max and let nothing hit;
    // size 2 at scale -3 gives half 3. Rotation can move an offset centre but never tilts the box.
    Vec2 half(std::fabs(size_.x * scale.x) * 0.5f, std::fabs(size_.y * scale.y) * 0.5f);
    min = Vec2(centre) - half;
    max = Vec2(centre) + half;
}

bool BoxCollider2D::Contains(Vec2 p) const {
    Vec2 min, max;
    Bounds(min, max);
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

void BoxCollider2D::OnAttached() {
    if (!Object().IsTemplate()) GetEngine().Physics().Register(this);
}

void BoxCollider2D::OnDetached() {
    if (!Object().IsTemplate()) GetEngine().Physics().Unregister(this);
}

void BoxCollider2D::OnSwitched() {
    if (HasObject()) GetEngine().Physics().Touched(Object());
}

void Physics2D::Register(BoxCollider2D* c) {
    Forget();
    // Numbers only grow and new colliders go to the end, so colliders_ is in ascending
    // registration_ order, which PointerRay needs to put a hit back in its place.
    c->registration_ = ++registrations_;
    colliders_.push_back(c);
}

void Physics2D::Unregister(BoxCollider2D* c) {
    Forget();
    auto it = std::find(colliders_.begin(), colliders_.end(), c);
    if (it != colliders_.end()) colliders_.erase(it);
}

void Physics2D::Forget() const {
    watching_ = false;
    kept_.clear();
    touched_.clear();
}

void Physics2D::Touched(const SceneObject& o) const {
    if (!watching_) return;
    // Past this many, testing them again costs as much as a fresh cast.
    if (touched_.size() >= colliders_.size() + 16) {
        // With 100 colliders this happens once 116 entries are waiting. watching_ turns false, so
        // further touches return at once and the next PointerRay casts in full.
        Forget();
        return;
    }
    // The same object again (each answering object squashes the one tapped vehicle).
    if (!touched_.empty() && touched_.back() == &o) return;
    // Only the last entry is compared, so alternating touches can list an object twice. PointerRay
    // removes a collider's old hit before testing it, so a repeat adds no second hit.
    touched_.push_back(&o);
}

bool Physics2D::Hit(const BoxCollider2D& c, Vec2 origin, Vec2 dir, float distance,
                    bool pointTest, RaycastHit& out) {
    if (!c.Enabled()) return false;
    SceneObject& o = c.Object();
    if (o.IsDestroyed() || !o.ActiveInHierarchy()) return false;
    Vec2 min, max;
    c.Bounds(min, max);
    if (origin.x >= min.x && origin.x <= max.x && origin.y >= min.y && origin.y <= max.y) {
        out = {const_cast<BoxCollider2D*>(&c), &o, 0.0f, origin};
        return true;
    }
    if (pointTest) return false;
    // Slab test on the segment [0, distance].
    float tmin = 0.0f, tmax = distance;
    for (int axis = 0; axis < 2; ++axis) {
        float o0 = origin[axis], d = dir[axis];
        // Along this axis the ray stays put, so it is between the two edges all the way or misses;
        // dividing by such a d could give infinity or NaN.
        if (std::fabs(d) < 1e-12f) {
            if (o0 < min[axis] || o0 > max[axis]) return false;
            continue;
        }
        // These are the distances at which the ray crosses the two edges. From 0 in direction 1, a
        // box from 2 to 4 gives 2 and 4: with distance 3 the overlap is 2 to 3, a hit at 2; with
        // distance 1 it is empty, a miss.
        float t1 = (min[axis] - o0) / d, t2 = (max[axis] - o0) / d;
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    out = {const_cast<BoxCollider2D*>(&c), &o, tmin, origin + dir * tmin};
    return true;
}

namespace {

// Equal distances (typically several colliders containing the start point) go to what the
// player sees on top: the higher sprite sorting first, then the newer object. Sorting is read
// when the ray is asked for, so a vehicle lifted above the others wins at once.
bool Nearer(const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    const SpriteRenderer* sa = a.object->GetComponent<SpriteRenderer>();
    const SpriteRenderer* sb = b.object->GetComponent<SpriteRenderer>();
    // An object without a sprite ranks as layer 0, order 0, so a sprite on layer 1 beats it.
    int la = sa ? sa->sortingLayer : 0, lb = sb ? sb->sortingLayer : 0;
    if (la != lb) return la > lb;
    int oa = sa ? sa->order : 0, ob = sb ? sb->order : 0;
    if (oa != ob) return oa > ob;
    // Two colliders on one object tie even here, and the one registered first then wins in both
    // kinds of ray.
    return a.object->CreationId() > b.object->CreationId();
}

struct Segment {
    Vec2 dir{0, 0};
    bool pointTest = true;
};

// Scales the direction to length 1 so that Hit's parameters are world distances: (3, 4) becomes
// (0.6, 0.8). A zero length is caught before the division.
Segment SegmentOf(Vec2 direction, float distance) {
    float len = glm::length(direction);
    Segment s;
    s.pointTest = len == 0.0f || distance <= 0.0f;
    s.dir = s.pointTest ? Vec2(0, 0) : direction / len;
    return s;
}

constexpr float kPointerRayLength = 0.5f;

}  // namespace

std::vector<RaycastHit> Physics2D::RayCastAll(Vec2 origin, Vec2 direction,
                                              float distance) const {
    const Segment seg = SegmentOf(direction, distance);
    std::vector<RaycastHit> hits;
    RaycastHit hit;
    for (const BoxCollider2D* c : colliders_) {
        if (Hit(*c, origin, seg.dir, distance, seg.pointTest, hit)) hits.push_back(hit);
    }
    std::stable_sort(hits.begin(), hits.end(), Nearer);
    return hits;
}

RaycastHit Physics2D::PointerRay(Vec2 p) const {
    // The point serves as the direction too: (3, 4) casts to (3.3, 4.4), and (0, 0) becomes a
    // point test.
    const Segment seg = SegmentOf(p, kPointerRayLength);
    RaycastHit hit;
    if (!watching_ || p != keptPoint_) {
        Forget();
        for (const BoxCollider2D* c : colliders_) {
            if (Hit(*c, p, seg.dir, kPointerRayLength, seg.pointTest, hit)) kept_.push_back(hit);
        }
        keptPoint_ = p;
        watching_ = true;
    } else if (!touched_.empty()) {
        // Test again every collider on or below what was touched, keeping collider order.
        std::vector<const SceneObject*>& stack = walk_;
        for (const SceneObject* top : touched_) {
            stack.push_back(top);
            while (!stack.empty()) {
                const SceneObject* o = stack.back();
                stack.pop_back();
                // A child's bounds and activity depend on its ancestors, so a change to one object
                // can alter hits all the way down.
                stack.insert(stack.end(), o->Children().begin(), o->Children().end());
                for (const auto& component : o->Components()) {
                    if (component->Type() != TypeKeyOf<BoxCollider2D>()) continue;
                    const auto* c = static_cast<const BoxCollider2D*>(component.get());
                    // Template colliders are never registered, so a full cast would not find them
                    // either.
                    if (o->IsTemplate()) continue;
                    std::erase_if(kept_, [c](const RaycastHit& h) { return h.collider == c; });
                    if (!Hit(*c, p, seg.dir, kPointerRayLength, seg.pointTest, hit)) continue;
                    // Goes in before the first hit with a higher number: 7 lands between 5 and 9,
                    // just where a full cast would have put it.
                    auto at = std::find_if(kept_.begin(), kept_.end(), [c](const RaycastHit& h) {
                        return h.collider->registration_ > c->registration_;
                    });
                    kept_.insert(at, hit);
                }
            }
        }
        touched_.clear();
    }
    // The first of the nearest, as a stable sort would put it.
    const RaycastHit* best = nullptr;
    for (const RaycastHit& h : kept_) {
        if (!best || Nearer(h, *best)) best = &h;
    }
    return best ? *best : RaycastHit{};
}

}  // namespace evolve
