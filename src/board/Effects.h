#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace evolve {

class Engine;
class PreferenceStore;
class SceneObject;
struct AudioClip;

// What the board components share: the pointer's world point, the pools, effect copies, the
// sweep of finished effects, one-shot sounds and the unlock popup.

// The pointer's screen position through the main camera, z dropped.
Vec2 PointerWorld(const Engine& engine);

// "Pool1" .. "Pool5" (null when absent or inactive).
SceneObject* PoolObject(const Engine& engine, int pool);
// "particlesParentPool1" .. "5" for the pool of a level tag; null for any other tag.
SceneObject* ParticleAnchorOfTag(const Engine& engine, std::string_view tag);

// A copy of the effect template as a child of `at` (so it starts where `at` is), moved under
// `parent` keeping its world placement (left under `at` when parent is null), at local scale
// 1. Not started yet. Null when the template is missing.
SceneObject* SpawnEffect(Engine& engine, const ObjectRef& effect, SceneObject* at,
                         SceneObject* parent);
void PlayEffect(SceneObject* effect);
// Removes every active "particle" object whose effect has stopped playing.
void SweepFinishedParticles(Engine& engine);

// Plays the clip once on the AudioSource of `holder` (overlapping what is playing).
void PlayOnce(const ObjectRef& holder, const AudioClip& clip);

// Shows the unlock popup with the level's picture and its two texts.
void ShowUnlocked(const ObjectRef& menu, const ObjectRef& image, const ObjectRef& rateText,
                  const ObjectRef& description, int level, const std::string& sprite);
// The sprite of the template's SpriteRenderer ("" without one).
std::string SpriteOf(const SceneObject* object);

// Reads the stored integer, adds n and writes the sum back (saturating at the 32-bit ends).
void AddToStoredInt(PreferenceStore& prefs, std::string_view key, int32_t n);
// a + b, stopping at the 64-bit ends instead of wrapping (an edited store can hold anything).
int64_t AddSaturating(int64_t a, int64_t b);

// Logs the line unless `reported` is already set, and sets it: components that retry every
// frame report a lasting fault once instead of sixty times a second. Clear the flag when the
// fault is gone.
void LogOnce(bool& reported, const std::string& line);

// A timer period of 0 or less would fill the indicator at once (or never); such a stored
// value counts as one second, logged once per new value.
float UsablePeriod(int32_t period, int32_t& reported, const char* who, const char* key);

}  // namespace evolve
