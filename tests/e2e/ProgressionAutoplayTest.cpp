// An hour of the built-in player, upgrades and shop included, through the real binary.
#include <gtest/gtest.h>

#include <regex>

#include "E2E.h"

namespace evolve::e2e {
namespace {

TEST(ProgressionAutoplay, AnHourOfPlayReachesLevelTwelveAtAPersonsPace) {
    DataDir dir;
    Result r = RunEvolve("--headless --autoplay --seconds 3600 --seed 7 --data-dir " + dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    std::regex summary(
        "autoplay summary: 3600 s, highest level (\\d+), coins -?\\d+, merges (\\d+), bubbles "
        "broken (\\d+), taps (\\d+), clicks (\\d+)");
    ASSERT_TRUE(std::regex_search(r.out, m, summary)) << r.out;
    EXPECT_GE(std::stoi(m[1]), 12) << r.out;
    long actions = std::stol(m[2]) + std::stol(m[3]) + std::stol(m[4]) + std::stol(m[5]);
    EXPECT_LE(actions, 4 * 3600);
    // Upgrades and shop items were bought along the way.
    auto prefs = ReadPrefs(dir);
    EXPECT_LT(std::get<long long>(prefs.at("baseSpawnTime")), 10);
    EXPECT_GT(std::get<long long>(prefs.at("currentBase")), 1);
    long long bought = 0;
    for (int n = 1; n <= 28; ++n)
        bought += std::get<long long>(prefs.at("purchased" + std::to_string(n)));
    EXPECT_GT(bought, 0);
}

}  // namespace
}  // namespace evolve::e2e
