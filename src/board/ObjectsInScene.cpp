#include "board/ObjectsInScene.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "board/Effects.h"
#include "board/PlayArea.h"
#include "engine/Engine.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {
constexpr const char* kBubbleTag = "Bubble";

// Written at the end of every frame: the names are built once.
const std::array<std::string, kLevelCount + 1>& CountKeys() {
    static const auto keys = [] {
        std::array<std::string, kLevelCount + 1> k;
        for (int n = 1; n <= kLevelCount; ++n) k[size_t(n)] = keys::ObjectCount(n);
        return k;
    }();
    return keys;
}
}  // namespace

void ObjectsInScene::OnCreate() {
    PreferenceStore& prefs = Prefs();
    std::array<int32_t, kPoolCount + 1> room;
    room.fill(kMaxRestorePerPool);
    std::array<int32_t, kLevelCount + 1> restore{};
    // The room of a pool goes to its highest levels first; then the objects are made in
    // level order, so an uncut board comes back as it always did.
    for (int n = kLevelCount; n >= 1; --n) {
        const std::string& key = CountKeys()[size_t(n)];
        if (!prefs.HasKey(key)) continue;
        objCounts[size_t(n)] = prefs.GetInt(key);
        int32_t& left = room[size_t(PoolOfLevel(n))];
        restore[size_t(n)] = Capped(key, objCounts[size_t(n)], left);
        if (restore[size_t(n)] > 0) left -= restore[size_t(n)];
        heldBack[size_t(n)] = std::max(0, objCounts[size_t(n)] - std::max(0, restore[size_t(n)]));
    }
    for (int n = 1; n <= kLevelCount; ++n)
        for (int32_t i = 0; i < restore[size_t(n)]; ++i) DrawObjectsInScene(n);
    // One bubble more than saved, so a board that was never saved starts with one.
    const int32_t saved = prefs.GetInt(keys::kBubbleCount);
    int32_t bubbles = Capped(keys::kBubbleCount, saved, kMaxRestoredBubbles);
    heldBack[0] = std::max(0, saved - std::max(0, bubbles));
    for (int32_t i = 0; i <= bubbles; ++i) PlaceBubble();
    StartRoutine(KeepCountsCurrent());
}

int32_t ObjectsInScene::StoredCount(int n, size_t inScene) const {
    const int64_t total = int64_t(inScene) + heldBack[size_t(n)];
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}

Routine ObjectsInScene::KeepCountsCurrent() {
    // After everything this frame did (merges, purchases, broken bubbles), before the
    // autosave that follows the frame: the counts and the coins reach the file together.
    for (;;) {
        co_await EndOfFrame{};
        WriteCounts();
    }
}

void ObjectsInScene::WriteCounts() {
    const Engine& engine = GetEngine();
    PreferenceStore& prefs = Prefs();
    const bool storeAsLeft = prefs.IntReadsVersion() == readsWritten;
    if (storeAsLeft && engine.CountsVersion() == countsWritten) return;
    // Every frame, so most counts are what the store already holds: a read from its cache
    // is far cheaper than a write that changes nothing.
    auto keep = [&](int n, std::string_view key, int32_t value) {
        const int32_t held = storeAsLeft ? written[size_t(n)] : prefs.GetInt(key);
        if (held != value || (value == 0 && !countStored[size_t(n)] && !prefs.HasKey(key)))
            prefs.SetInt(key, value);
        countStored[size_t(n)] = true;
        written[size_t(n)] = value;
    };
    for (int n = 1; n <= kLevelCount; ++n)
        keep(n, CountKeys()[size_t(n)], StoredCount(n, engine.CountByTag(LevelTag(n))));
    keep(0, keys::kBubbleCount, StoredCount(0, engine.CountByTag(kBubbleTag)));
    countsWritten = engine.CountsVersion();
    readsWritten = prefs.IntReadsVersion();
}

void ObjectsInScene::OnPause(bool /*paused*/) {
    CheckSceneObjects();
}

void ObjectsInScene::OnQuit() {
    CheckSceneObjects();
}

// Loading another scene (the puzzle) would otherwise forget every change since the last pause.
void ObjectsInScene::OnDestroy() {
    CheckSceneObjects();
}

void ObjectsInScene::CheckSceneObjects() {
    const Engine& engine = GetEngine();
    PreferenceStore& prefs = Prefs();
    for (int n = 1; n <= kLevelCount; ++n) {
        prefs.SetInt(CountKeys()[size_t(n)], StoredCount(n, engine.CountByTag(LevelTag(n))));
        prefs.Save();
    }
    prefs.SetInt(keys::kBubbleCount, StoredCount(0, engine.CountByTag(kBubbleTag)));
    prefs.Save();
}

void ObjectsInScene::DrawObjectsInScene(int32_t tag) {
    Engine& engine = GetEngine();
    randX = float(engine.Rand().Range(kRestoreRange.xLo, kRestoreRange.xHi));
    randY = float(engine.Rand().Range(kRestoreRange.yLo, kRestoreRange.yHi));
    if (tag < 1 || tag > kLevelCount) return;
    const SceneObject* original = lvlObj[size_t(tag)].Get();
    SceneObject* pool = PoolObject(engine, PoolOfLevel(tag));
    if (!original || !pool) {
        Log::Error("ObjectsInScene: no template or pool for level " + std::to_string(tag) +
                   "; its saved objects stay in the store");
        return;
    }
    SceneObject* copy = engine.Spawn(original, pool->Position() + InView(randX, randY), SpawnRotation());
    copy->SetParent(pool, true);
    copy->SetLocalScale(Vec3(1, 1, 1));
}

void ObjectsInScene::PlaceBubble() {
    Engine& engine = GetEngine();
    randX = float(engine.Rand().Range(kRestoreRange.xLo, kRestoreRange.xHi));
    randY = float(engine.Rand().Range(kRestoreRange.yLo, kRestoreRange.yHi));
    const SceneObject* original = bubble.Get();
    SceneObject* pool = PoolObject(engine, 1);
    if (!original || !pool) {
        Log::Error("ObjectsInScene: no bubble template or no Pool1; bubble not placed");
        return;
    }
    SceneObject* copy = engine.Spawn(original, pool->Position() + InView(randX, randY), SpawnRotation());
    copy->SetParent(pool, true);
}

// The drawn spot, squeezed into what the player sees: the drawn rows -8 and 7 lie under the
// bars.
Vec3 ObjectsInScene::InView(float x, float y) const {
    return Vec3(FitDrawn(Vec2(x, y), kRestoreRange, VisiblePlayArea(GetEngine())), 0);
}

int32_t ObjectsInScene::Capped(const std::string& what, int32_t count, int32_t room) const {
    if (count <= room) return count;
    Log::Warn("ObjectsInScene: stored " + what + " = " + std::to_string(count) +
              " is more than play can reach (at most " + std::to_string(kMaxRestorePerPool) +
              " are restored per pool, the highest levels first); restoring " +
              std::to_string(room) + ", the store keeps " + std::to_string(count));
    return room;
}

}  // namespace evolve
