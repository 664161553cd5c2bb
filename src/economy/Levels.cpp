/*
 * Holds the fixed table of levels and converts between level numbers, tags, pool names and the
 * stage a player has reached. Numbers out of range are brought to a defined result instead of
 * reaching the arrays unchecked: Level clamps, while LevelTag and LevelFromTag use 0 for "no
 * level". The table is indexed by level - 1, but the tags by the level itself, with slot 0 for
 * that "no level" case.
 */
#include "economy/Levels.h"

namespace evolve {
namespace {

// The rates come from the first-launch table, so that a level's rate and its starting "cps" + N
// cannot drift apart.
constexpr std::array<LevelInfo, kLevelCount> kLevels{{
    {1, kFirstLaunchCps[0], "look i just invented something", "1 coins per second", "stone wheel"},
    {2, kFirstLaunchCps[1], "Welcome to the wild west", "2 coins per second", "wagon"},
    {3, kFirstLaunchCps[2], "they see my stone rollin'", "5 coins per second", "stone cart"},
    {4, kFirstLaunchCps[3], "Age of the gladiators", "10 coins per second", "chariot"},
    {5, kFirstLaunchCps[4], "Double the Horse Power", "20 coins per second", "carriage"},
    {6, kFirstLaunchCps[5], "Maybe triple wheel is better", "40 coins per second", "tricycle"},
    {7, kFirstLaunchCps[6], "Horse Power became Arm Power", "80 coins per second", "bicycle"},
    {8, kFirstLaunchCps[7], "Got a spare wheel?", "150 coins per second", "scooter"},
    {9, kFirstLaunchCps[8], "Noot! Noot!", "300 coins per second", "moped"},
    {10, kFirstLaunchCps[9], "Right Side of the road", "600 coins per second", "motorbike"},
    {11, kFirstLaunchCps[10], "Ready to become kingpin", "1.2K coins per second", "old car"},
    {12, kFirstLaunchCps[11], "I love my yellow cab", "2.5K coins per second", "taxi"},
    {13, kFirstLaunchCps[12], "gettin' sporty", "5K coins per second", "coupe"},
    {14, kFirstLaunchCps[13], "Purple my ride", "10K coins per second", "sedan"},
    {15, kFirstLaunchCps[14], "it's getting hotter", "20K coins per second", "hot rod"},
    {16, kFirstLaunchCps[15], "wind in my hair", "40K coins per second", "convertible"},
    {17, kFirstLaunchCps[16], "it's all about style", "80K coins per second", "classic"},
    {18, kFirstLaunchCps[17], "king of its time", "160K coins per second", "limousine"},
    {19, kFirstLaunchCps[18], "...and business is good", "300K coins per second", "van"},
    {20, kFirstLaunchCps[19], "Modern wind in my hair", "600K coins per second", "roadster"},
    {21, kFirstLaunchCps[20], "ride the lightning", "1M  coins per second", "electric car"},
    {22, kFirstLaunchCps[21], "Who's the boss", "2M coins per second", "SUV"},
    {23, kFirstLaunchCps[22], "Need adrenaline", "4M coins per second", "race car"},
    {24, kFirstLaunchCps[23], "It's about breaking the record", "8M coins per second", "supercar"},
    {25, kFirstLaunchCps[24], "is this come in black?", "15M coins per second", "armoured car"},
    {26, kFirstLaunchCps[25], "Future is now", "30M coins per second", "hover car"},
    {27, kFirstLaunchCps[26], "where do i sit?", "60M coins per second", "pod car"},
    {28, kFirstLaunchCps[27], "is this for babies?", "120M coins per second", "mini pod"},
    {29, kFirstLaunchCps[28], "up and beyond", "250M coins per second", "flying car"},
    {30, kFirstLaunchCps[29], "No need for gas!", "500M coins per second", "rocket"},
}};

// Built during static initialization, so another file's static initializer must not rely on
// LevelTag. PoolName and ParticleAnchorName make their strings on each call and do not depend on
// this array.
const std::array<std::string, kLevelCount + 1> kTags = [] {
    std::array<std::string, kLevelCount + 1> t;
    for (int i = 0; i <= kLevelCount; ++i) t[size_t(i)] = std::to_string(i);
    return t;
}();

}  // namespace

// Clamps to the nearest end: 0 gives level 1 and 31 gives level 30. A 0 from LevelFromTag must
// therefore be tested before it is passed here, or it reads as level 1.
const LevelInfo& Level(int level) {
    if (level < 1) level = 1;
    if (level > kLevelCount) level = kLevelCount;
    return kLevels[size_t(level - 1)];
}

const std::array<LevelInfo, kLevelCount>& Levels() { return kLevels; }

std::string PoolName(int pool) { return "Pool" + std::to_string(pool); }
std::string ParticleAnchorName(int pool) { return "particlesParentPool" + std::to_string(pool); }

// Returns a reference into the prebuilt tags, so calls in per-frame loops build no string. Any
// level out of range gets "0", which LevelFromTag turns back into 0.
const std::string& LevelTag(int level) {
    if (level < 0 || level > kLevelCount) level = 0;
    return kTags[size_t(level)];
}

int LevelFromTag(std::string_view tag) {
    // Refusing a leading zero leaves one spelling per level: "7" is accepted, "07" is not. The
    // two-character limit keeps the value at 99 or less, so the sum below cannot overflow.
    if (tag.empty() || tag.size() > 2 || tag[0] == '0') return 0;
    int v = 0;
    for (char c : tag) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v >= 1 && v <= kLevelCount ? v : 0;
}

// The limits are multiples of kLevelsPerPool written out, so they must change with it. The result
// stays within 1 to kPoolCount even for a maxLevel above 30, which lets UpdateValues index its
// anchors by it.
int StageOfMaxLevel(int maxLevel) {
    if (maxLevel <= 6) return 1;
    if (maxLevel <= 12) return 2;
    if (maxLevel <= 18) return 3;
    if (maxLevel <= 24) return 4;
    return 5;
}

}  // namespace evolve
