#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/LevelRates.h"

namespace evolve {

// The thirty object levels: a board object's level is its tag ("1" .. "30"); level N lies in
// pool ceil(N / 6) ("Pool1" .. "Pool5"), and pool K sits at x = 13 * (K - 1).
struct LevelInfo {
    int level;
    int32_t coinsPerSecond;  // also the first-launch value of "cps" + N
    const char* flavour;     // the unlock popup's description line
    const char* rateLine;    // the unlock popup's rate line (fixed text)
    const char* vehicle;     // what the level's picture shows
};

inline constexpr int kPoolCount = 5;
inline constexpr int kLevelsPerPool = 6;
inline constexpr float kPoolSpacing = 13.0f;
inline constexpr int kPoolCrowdingLimit = 14;  // a pool with more children takes no more

const LevelInfo& Level(int level);  // 1 .. 30
const std::array<LevelInfo, kLevelCount>& Levels();

inline int PoolOfLevel(int level) { return (level + kLevelsPerPool - 1) / kLevelsPerPool; }
inline float PoolOffset(int pool) { return kPoolSpacing * float(pool - 1); }
std::string PoolName(int pool);                 // "Pool3"
std::string ParticleAnchorName(int pool);       // "particlesParentPool3"
const std::string& LevelTag(int level);         // "7"
// The level written in a tag, or 0 for anything that is not "1" .. "30".
int LevelFromTag(std::string_view tag);
// Pools the player can reach for a "maxLevel": 1 up to 6 (also -1), 2 for 7 .. 12, ...
int StageOfMaxLevel(int maxLevel);

}  // namespace evolve
