#include "engine/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/SpriteRenderer.h"

namespace evolve {

void BoxCollider2D::Bounds(Vec2& min, Vec2& max) const {
    const SceneObject& o = Object();
    Vec3 scale = o.LossyScale();
    Vec3 centre = o.TransformPoint(Vec3(offset, 0));
    Vec2 half(std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f);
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

void Physics2D::Unregister(BoxCollider2D* c) {
    auto it = std::find(colliders_.begin(), colliders_.end(), c);
    if (it != colliders_.end()) colliders_.erase(it);
}

std::vector<RaycastHit> Physics2D::RayCastAll(Vec2 origin, Vec2 direction,
                                              float distance) const {
    std::vector<RaycastHit> hits;
    float len = glm::length(direction);
    bool pointTest = len == 0.0f || distance <= 0.0f;
    Vec2 dir = pointTest ? Vec2(0, 0) : direction / len;
    for (BoxCollider2D* c : colliders_) {
        if (!c->Enabled()) continue;
        SceneObject& o = c->Object();
        if (o.IsDestroyed() || !o.ActiveInHierarchy()) continue;
        Vec2 min, max;
        c->Bounds(min, max);
        if (origin.x >= min.x && origin.x <= max.x && origin.y >= min.y && origin.y <= max.y) {
            hits.push_back({c, &o, 0.0f, origin});
            continue;
        }
        if (pointTest) continue;
        // Slab test on the segment [0, distance].
        float tmin = 0.0f, tmax = distance;
        bool miss = false;
        for (int axis = 0; axis < 2 && !miss; ++axis) {
            float o0 = origin[axis], d = dir[axis];
            if (std::fabs(d) < 1e-12f) {
                if (o0 < min[axis] || o0 > max[axis]) miss = true;
                continue;
            }
            float t1 = (min[axis] - o0) / d, t2 = (max[axis] - o0) / d;
            if (t1 > t2) std::swap(t1, t2);
            tmin = std::max(tmin, t1);
            tmax = std::min(tmax, t2);
            if (tmin > tmax) miss = true;
        }
        if (!miss) hits.push_back({c, &o, tmin, origin + dir * tmin});
    }
    // Equal distances (typically several colliders containing the start point) go to what the
    // player sees on top: the higher sprite sorting first, then the newer object.
    auto drawnAbove = [](const SceneObject* a, const SceneObject* b) {
        const SpriteRenderer* sa = a->GetComponent<SpriteRenderer>();
        const SpriteRenderer* sb = b->GetComponent<SpriteRenderer>();
        int la = sa ? sa->sortingLayer : 0, lb = sb ? sb->sortingLayer : 0;
        if (la != lb) return la > lb;
        int oa = sa ? sa->order : 0, ob = sb ? sb->order : 0;
        if (oa != ob) return oa > ob;
        return a->CreationId() > b->CreationId();
    };
    std::stable_sort(hits.begin(), hits.end(), [&](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return drawnAbove(a.object, b.object);
    });
    return hits;
}

RaycastHit Physics2D::PointerRay(Vec2 p) const {
    auto hits = RayCastAll(p, p, 0.5f);
    return hits.empty() ? RaycastHit{} : hits.front();
}

}  // namespace evolve
