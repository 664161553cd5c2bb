/*
 * Free helpers that the board components use for pointer and pool lookup, effect copies, sounds,
 * the unlock popup and saturating sums. An effect passes through three of them in order:
 * SpawnEffect makes the copy, PlayEffect starts it, and SweepFinishedParticles removes it in a
 * later call, once it has stopped. The name and anchor tables are built during static
 * initialisation; flags that limit logging belong to the callers and are passed in by reference.
 */
#include "board/Effects.h"

#include <array>
#include <limits>
#include <string_view>

#include "economy/Levels.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/FindMemo.h"
#include "platform/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"
#include "platform/PreferenceStore.h"

namespace evolve {
namespace {

// Built once: these names are looked up many times a frame.
const std::array<std::string, kPoolCount + 1> kPoolNames = [] {
    std::array<std::string, kPoolCount + 1> names;
    for (int k = 1; k <= kPoolCount; ++k) names[size_t(k)] = PoolName(k);
    return names;
}();
// Every effect of a burst asks for its pool's anchor.
const std::array<FindMemo, kPoolCount + 1> kAnchors = [] {
    std::array<FindMemo, kPoolCount + 1> anchors;
    for (int k = 1; k <= kPoolCount; ++k)
        anchors[size_t(k)] = FindMemo(FindMemo::Index::Name, ParticleAnchorName(k));
    return anchors;
}();

constexpr std::string_view kParticleTag = "particle";

}  // namespace

Vec2 PointerWorld(const Engine& engine) {
    return engine.ScreenToWorld(engine.GetInput().ScreenPosition());
}

SceneObject* PoolObject(const Engine& engine, int pool) {
    // Guards the array index below; slot 0 exists only so that a pool number can index the table
    // directly.
    if (pool < 1 || pool > kPoolCount) return nullptr;
    return engine.Find(kPoolNames[size_t(pool)]);
}

SceneObject* ParticleAnchorOfTag(const Engine& engine, std::string_view tag) {
    int level = LevelFromTag(tag);
    if (level == 0) return nullptr;
    // Two mappings in a row, tag to level and level to pool. Level 0 has to leave above, since it
    // belongs to no pool.
    return kAnchors[size_t(PoolOfLevel(level))].First(engine);
}

SceneObject* SpawnEffect(Engine& engine, const ObjectRef& effect, SceneObject* at,
                         SceneObject* parent) {
    const SceneObject* original = effect.Get();
    if (!original) return nullptr;
    return engine.SpawnMoved(original, at, parent, Vec3(1, 1, 1));
}

void PlayEffect(SceneObject* effect) {
    // Null is accepted so that the result of SpawnEffect can be passed straight in; a missing
    // template then simply shows nothing.
    if (!effect) return;
    if (auto* ps = effect->GetComponent<ParticleSystem>()) ps->Play();
}

void SweepFinishedParticles(Engine& engine) {
    engine.DestroyStoppedEffects(kParticleTag);
}

void PlayOnce(const ObjectRef& holder, const AudioClip& clip) {
    if (auto* source = holder.Get<AudioSource>()) source->PlayOneShot(clip);
}

void ShowUnlocked(const ObjectRef& menu, const ObjectRef& image, const ObjectRef& rateText,
                  const ObjectRef& description, int level, const std::string& sprite) {
    const LevelInfo& info = Level(level);
    if (SceneObject* m = menu.Get()) m->SetActive(true);
    if (auto* img = image.Get<Image>()) img->sprite = sprite;
    if (auto* t = description.Get<Text>()) t->SetText(info.flavour);
    if (auto* t = rateText.Get<Text>()) t->SetText(info.rateLine);
}

std::string SpriteOf(const SceneObject* object) {
    const auto* sr = object ? object->GetComponent<SpriteRenderer>() : nullptr;
    return sr ? sr->sprite : std::string();
}

void AddToStoredInt(PreferenceStore& prefs, std::string_view key, int32_t n) {
    // Added in 64 bits, so the clamps see the true sum: 2147483647 + 1 becomes 2147483648 here and
    // is stored as 2147483647.
    int64_t sum = int64_t(prefs.GetInt(key)) + n;
    if (sum > std::numeric_limits<int32_t>::max()) sum = std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) sum = std::numeric_limits<int32_t>::min();
    prefs.SetInt(key, int32_t(sum));
}

int64_t AddSaturating(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) {
        // Overflow needs two operands of the same sign, so the sign of b alone tells which end was
        // passed.
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return r;
}

void LogOnce(bool& reported, const std::string& line) {
    if (reported) return;
    reported = true;
    Log::Error(line);
}

float UsablePeriod(int32_t period, int32_t& reported, const char* who, const char* key) {
    if (period > 0) return float(period);
    // `reported` holds the last bad value: 0 on every frame logs once, and a change to -5 logs
    // again. A good period in between does not reset it, so 0, 10, 0 also logs once.
    if (period != reported) {
        reported = period;
        Log::Warn(std::string(who) + ": \"" + key + "\" is " + std::to_string(period) +
                  "; timing it as 1 second");
    }
    return 1.0f;
}

}  // namespace evolve
