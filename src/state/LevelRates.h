#pragma once

#include <array>
#include <cstdint>

namespace evolve {

// The thirty object levels and what each earns per second at first launch ("cps" + N). The
// store's first-launch defaults need them, and the economy builds its level table on them.
inline constexpr int kLevelCount = 30;
inline constexpr std::array<int32_t, kLevelCount> kFirstLaunchCps{
    1,        2,        5,        10,        20,        40,        80,      150,
    300,      600,      1200,     2500,      5000,      10000,     20000,   40000,
    80000,    160000,   300000,   600000,    1000000,   2000000,   4000000, 8000000,
    15000000, 30000000, 60000000, 120000000, 250000000, 500000000,
};

}  // namespace evolve
