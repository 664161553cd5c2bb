/*
 * Builds a board by hand for tests that need its objects but not the whole main scene.
 * BuildBoardParts creates the fixed objects and the templates, and BoardWorld keeps the pointers
 * in parts, from which Put and PutBubble spawn copies into the pools. Levels and pools count from
 * 1, so slot 0 of the arrays stays null and must not be used.
 */
#include "BoardWorld.h"

#include <string>

#include "board/CoinScript.h"
#include "board/DragAndDrop.h"
#include "board/RandomMovement.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/ParticleSystem.h"
#include "engine/Physics2D.h"
#include "engine/SpriteRenderer.h"
#include "platform/Amount.h"
#include "state/Defaults.h"

namespace evolve::test {

BoardParts BuildBoardParts(Engine& engine) {
    BoardParts p;
    p.camera = engine.CreateObject("Main Camera");
    p.camera->SetTag("MainCamera");
    p.camera->SetLocalPosition(Vec3(0, 0, -10));
    p.camera->AddComponent<Camera>()->orthographicSize = 11;
    for (int k = 1; k <= kPoolCount; ++k) {
        p.pools[size_t(k)] = engine.CreateObject(PoolName(k));
        p.pools[size_t(k)]->SetLocalPosition(Vec3(PoolOffset(k), 0, 0));
        p.anchors[size_t(k)] = engine.CreateObject(ParticleAnchorName(k));
        p.anchors[size_t(k)]->SetLocalPosition(Vec3(PoolOffset(k), 0, 0));
    }
    // Made before the level templates, because each CoinScript below is given a pointer to it.
    p.effect = engine.CreateTemplate("Effect");
    p.effect->SetTag("particle");
    p.effect->AddComponent<ParticleSystem>()->duration = 0.5;
    for (int n = 1; n <= kLevelCount; ++n) {
        SceneObject* t = engine.CreateTemplate("Level" + std::to_string(n));
        t->SetTag(LevelTag(n));
        t->SetLocalScale(Vec3(0.6f, 0.6f, 1));
        t->AddComponent<SpriteRenderer>()->sprite = "level" + std::to_string(n);
        // The size is before scaling: 2 times the scale of 0.6 gives a box 1.2 units across.
        t->AddComponent<BoxCollider2D>()->SetSize(Vec2(2, 2));
        t->AddComponent<RandomMovement>();
        t->AddComponent<CoinScript>()->particleSys = p.effect;
        p.templates[size_t(n)] = t;
    }
    p.bubble = engine.CreateTemplate("Bubble");
    p.bubble->SetTag("Bubble");
    p.bubble->SetLocalScale(Vec3(2, 2, 0));
    // 0.8 times the scale of 2 gives 1.6 units across.
    p.bubble->AddComponent<BoxCollider2D>()->SetSize(Vec2(0.8f, 0.8f));
    p.engineer = engine.CreateTemplate("Engineer");
    p.engineer->SetTag("engineer");
    p.engineer->AddComponent<BoxCollider2D>()->SetSize(Vec2(1.2f, 1.2f));
    p.soundHolder = engine.CreateObject("SoundHolder");
    p.soundHolder->AddComponent<AudioSource>();
    p.cpsText = engine.CreateObject("CpsText");
    p.cpsText->AddComponent<Text>()->SetText("0");
    return p;
}

// The DragAndDrop and CoinScript values are static and outlive a world, so without the resets a
// test's result would depend on the tests run before it.
BoardWorld::BoardWorld(uint64_t seed) : TestWorld(seed) {
    WriteFirstLaunchDefaults(prefs);
    // Process-wide values start as at app start.
    DragAndDrop::diamondEarnCount = 0;
    DragAndDrop::increaseDiamondCountFromAd = false;
    CoinScript::clicked = 0;
    parts = BuildBoardParts(engine);
}

SceneObject* BoardWorld::Put(int level, Vec2 world, bool wander) {
    SceneObject* o = engine.Spawn(parts.templates[size_t(level)], Vec3(world, 0), SpawnRotation());
    // The true keeps the world position. Level 8 put at x = 13 stays there under the second pool
    // instead of being shifted by the pool's own offset.
    o->SetParent(parts.pools[size_t(PoolOfLevel(level))], true);
    // Components start on the next frame, so switching this one off now keeps the object from ever
    // wandering away from the given point.
    if (!wander) o->GetComponent<RandomMovement>()->SetEnabled(false);
    return o;
}

SceneObject* BoardWorld::PutBubble(Vec2 world) {
    SceneObject* o = engine.Spawn(parts.bubble, Vec3(world, 0), SpawnRotation());
    // The parent is the first pool whatever the position, so a bubble counts towards that pool's
    // children even when placed elsewhere.
    o->SetParent(parts.pools[1], true);
    return o;
}

void BoardWorld::Crowd(int pool, int children) {
    // Fillers come on top of the children already there: five bubbles and Crowd(1, 7) make twelve.
    // Having no collider, they take no presses.
    for (int i = 0; i < children; ++i) engine.CreateObject("filler", parts.pools[size_t(pool)]);
}

int64_t BoardWorld::Coins() const {
    return GetAmount(prefs, "coins");
}

UnlockPopup BoardWorld::MakeUnlockPopup() {
    UnlockPopup p;
    p.menu = engine.CreateObject("UnlockedMenu");
    p.image = engine.CreateObject("UnlockedImage", p.menu);
    p.image->AddComponent<Image>();
    p.rate = engine.CreateObject("UnlockedText", p.menu);
    p.rate->AddComponent<Text>();
    p.description = engine.CreateObject("UnlockedDescription", p.menu);
    p.description->AddComponent<Text>();
    // Hiding the menu hides its three children with it, as they are parented to it.
    p.menu->SetActive(false);
    return p;
}

}  // namespace evolve::test
