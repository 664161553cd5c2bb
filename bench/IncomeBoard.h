#pragma once

// The board the income cycle and tap figures run on, shared by the real main scene's
// benchmarks and the plain program they are measured against.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MainSceneWorld.h"
#include "board/DragAndDrop.h"
#include "economy/Levels.h"
#include "board/PlayArea.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/SpriteRenderer.h"
#include "platform/PreferenceStore.h"
#include "scenes/art/GameArt.h"
#include "state/PrefKeys.h"

namespace evolve::bench {

inline constexpr int kFramesPerCycle = 180;  // 3 s at 60 frames a second

// `objects` board objects spread over the thirty levels (the lower levels take the rest),
// bubbles, every level reached, the engineer too slow to come: the board stays the same.
inline void FillBoard(PreferenceStore& prefs, int objects) {
    prefs.SetInt(keys::kEngineer, 1000000000);
    for (int n = 1; n <= 30; ++n)
        prefs.SetInt(keys::ObjectCount(n), objects / 30 + (n <= objects % 30 ? 1 : 0));
    prefs.SetInt(keys::kBubbleCount, 4);
    prefs.SetString(keys::kCoins, "5000000000");
    prefs.SetInt(keys::kDiamonds, 50);
}

// A restored board fills each pool only so far: the rest are copies of a vehicle of the
// same pool (of the level itself where there is one, else retagged and redrawn as it) under
// that pool, as the board makes its own.
inline void TopUp(MainSceneWorld& w, int objects) {
    for (int n = 1; n <= 30; ++n) {
        size_t want = size_t(objects / 30 + (n <= objects % 30 ? 1 : 0));
        SceneObject* source = w.engine.FindFirstByTag(LevelTag(n));
        for (int other = 1; !source && other <= 30; ++other) {
            if (PoolOfLevel(other) == PoolOfLevel(n))
                source = w.engine.FindFirstByTag(LevelTag(other));
        }
        if (!source) continue;
        for (size_t have = w.engine.CountByTag(LevelTag(n)); have < want; ++have) {
            SceneObject* copy = w.engine.Spawn(source, source->Parent());
            copy->SetTag(LevelTag(n));
            if (auto* sr = copy->GetComponent<SpriteRenderer>()) sr->sprite = sprites::Level(n);
        }
    }
}

// The board topped up to `objects`, then past the start-up payments and into the steady
// 3-second rhythm.
inline void IntoTheRhythm(MainSceneWorld& w, int objects) {
    w.Frames(1);
    TopUp(w, objects);
    w.Frames(600);
}

// To the frame after a burst, then on past the end of its effects: where every tap figure
// starts, each tap then at the same point of the cycle.
inline void PastABurst(MainSceneWorld& w) {
    for (int i = 0; i < kFramesPerCycle && w.engine.CountByTag("particle") == 0; ++i)
        w.Frames(1);
    w.Frames(60);
}

// A box that is not a vehicle's (a bubble) holds the vehicle's place: a press there would
// break the bubble instead of reaching the vehicle.
inline bool UnderABubble(const Engine& engine, const SceneObject* vehicle) {
    const Vec2 p(vehicle->Position());
    for (const SceneObject* o : engine.Objects()) {
        if (LevelFromTag(o->Tag()) != 0 || !o->ActiveInHierarchy() || o->IsDestroyed()) continue;
        const auto* box = o->GetComponent<BoxCollider2D>();
        if (box && box->Enabled() && box->Contains(p)) return true;
    }
    return false;
}

// Let go where it was picked up, the vehicle stays there: inside the play area around the
// camera and covering no other vehicle of its pool (else it steps aside on the release, away
// from the finger, and the tap pays nothing).
inline bool StaysPutWhenDropped(const Engine& engine, const SceneObject* vehicle) {
    const Camera* camera = engine.MainCamera();
    const SceneObject* pool = vehicle->Parent();
    if (!camera || !pool) return false;
    const Vec3 eye = camera->Object().Position(), p = vehicle->Position();
    const PlayArea area = VisiblePlayArea(engine);
    if (p.x < eye.x + area.left || p.x > eye.x + area.right || p.y < eye.y + area.bottom ||
        p.y > eye.y + area.top)
        return false;
    for (const SceneObject* other : pool->Children()) {
        if (other == vehicle || !other->ActiveInHierarchy() || other->IsDestroyed()) continue;
        if (!other->GetComponent<BoxCollider2D>()) continue;
        const Vec3 d = vehicle->LocalPosition() - other->LocalPosition();
        if (std::abs(d.x) < DragAndDrop::kCoverDistance && std::abs(d.y) < DragAndDrop::kCoverDistance)
            return false;
    }
    return true;
}

// A vehicle in view, clear of the bubbles and staying put when let go, that a tap does not
// merge: one of the last level (nothing to merge into) or one with no other of its level in
// merge reach; else any of the last level.
inline SceneObject* TappableVehicle(const Engine& engine) {
    const Vec2 screen = engine.ScreenSize();
    const float reach = DragAndDrop::kMergeReach + 0.5f;
    for (int n = kLevelCount; n >= 1; --n) {
        const std::vector<SceneObject*> same = engine.FindAllByTag(LevelTag(n));
        for (SceneObject* o : same) {
            const Vec2 at = engine.WorldToScreen(o->Position());
            if (at.x < 10 || at.y < 10 || at.x > screen.x - 10 || at.y > screen.y - 10) continue;
            if (UnderABubble(engine, o) || !StaysPutWhenDropped(engine, o)) continue;
            const Vec3 p = o->Position();
            bool alone = true;
            for (const SceneObject* other : same) {
                const Vec3 q = other->Position();
                if (other != o && std::abs(p.x - q.x) <= reach && std::abs(p.y - q.y) <= reach)
                    alone = false;
            }
            if (alone || n == kLevelCount) return o;
        }
    }
    return engine.FindFirstByTag(LevelTag(kLevelCount));
}

inline double Mean(const std::vector<double>& v) {
    if (v.empty()) return 0;
    double s = 0;
    for (double x : v) s += x;
    return s / double(v.size());
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace evolve::bench
