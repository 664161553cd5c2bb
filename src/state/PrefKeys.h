#pragma once

#include <string>

namespace evolve::keys {

// Every stored key of the game. Integers unless marked; "coins" and "cps" are 64-bit
// amounts stored as decimal text.
inline constexpr const char* kCoins = "coins";  // text amount
inline constexpr const char* kCps = "cps";      // text amount
inline constexpr const char* kDiamonds = "diamonds";
inline constexpr const char* kMaxLevel = "maxLevel";
inline constexpr const char* kCurrentBase = "currentBase";
inline constexpr const char* kBaseSpawnTime = "baseSpawnTime";
inline constexpr const char* kEngineer = "engineer";
inline constexpr const char* kManager = "manager";
inline constexpr const char* kManagerWorked = "managerWorked";
inline constexpr const char* kQuitDt = "quitDt";  // text date-time
inline constexpr const char* kAdCounter = "adCounter";
inline constexpr const char* kSound = "sound";
inline constexpr const char* kMusic = "music";
inline constexpr const char* kBubbleCount = "BubbleCount";
inline constexpr const char* kTimeSpentInGame = "timeSpentInGame";
inline constexpr const char* kLastReportTime = "LastReportTime";  // text date-time
inline constexpr const char* kCurrentLevel = "currentLevel";
inline constexpr const char* kLevelCount = "levelcount";

inline std::string Cps(int level) {
    return "cps" + std::to_string(level);
}
inline std::string Purchased(int level) {
    return "purchased" + std::to_string(level);
}
inline std::string ObjectCount(int level) {
    return "objectCount" + std::to_string(level);
}

}  // namespace evolve::keys
