/*
 * Fills an empty preference store with starting values and mends a stored top level that would
 * block play. Both functions look before they write, so they can run at every start; SceneLoader
 * calls the defaults first and the repair second.
 */
#include "state/Defaults.h"

#include <string>

#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "state/LevelRates.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

void DefaultInt(PreferenceStore& s, const std::string& key, int32_t value) {
    if (!s.HasKey(key)) s.SetInt(key, value);
}

void DefaultString(PreferenceStore& s, const std::string& key, const char* value) {
    if (!s.HasKey(key)) s.SetString(key, value);
}

}  // namespace

void WriteFirstLaunchDefaults(PreferenceStore& s) {
    DefaultInt(s, keys::kBaseSpawnTime, 10);
    DefaultString(s, keys::kCoins, "0");
    DefaultString(s, keys::kCps, "0");
    DefaultInt(s, keys::kCurrentBase, 1);
    DefaultInt(s, keys::kEngineer, 10);
    DefaultInt(s, keys::kManager, 1);
    DefaultInt(s, keys::kDiamonds, 0);
    DefaultInt(s, keys::kMaxLevel, -1);
    DefaultInt(s, keys::kAdCounter, 1);
    DefaultInt(s, keys::kSound, 1);
    DefaultInt(s, keys::kMusic, 1);
    for (int n = 1; n <= 28; ++n) DefaultInt(s, keys::Purchased(n), 0);
    // Levels count from 1 and the table from 0, so level 4 takes entry 3, a rate of 10.
    for (int n = 1; n <= kLevelCount; ++n)
        DefaultInt(s, keys::Cps(n), kFirstLaunchCps[size_t(n - 1)]);
    DefaultInt(s, keys::kManagerWorked, 1);
}

void RepairMaxLevel(PreferenceStore& s) {
    if (!s.HasKey(keys::kMaxLevel)) return;
    const int32_t stored = s.GetInt(keys::kMaxLevel);
    // The first-launch value -1 and every real level pass unchanged.
    if (stored == -1 || stored >= 1) return;
    int32_t highest = 1;
    // Searches from the top, so the first level with objects is the highest: with objects on
    // levels 3 and 5 the result is 5. Level 1 needs no look, being the fallback.
    for (int n = kLevelCount; n > 1; --n) {
        if (s.GetInt(keys::ObjectCount(n)) > 0) {
            highest = n;
            break;
        }
    }
    Log::Warn("preference 'maxLevel' holds " +
              (stored == 0 ? std::string("no level") : std::to_string(stored)) +
              ", which would stop every unlock; set to " + std::to_string(highest) +
              ", the highest level on the board");
    s.SetInt(keys::kMaxLevel, highest);
}

}  // namespace evolve
