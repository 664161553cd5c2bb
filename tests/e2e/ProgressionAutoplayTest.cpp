// An hour of the built-in player, upgrades and shop included, through the real binary.
#include <gtest/gtest.h>

#include <regex>

#include "E2E.h"

namespace evolve::e2e {
namespace {

// Level 12 by three quarters of the hour, and further by its end.
TEST(ProgressionAutoplay, AnHourOfPlayPassesLevelTwelveWellInTimeAtAPersonsPace) {
    DataDir dir;
    Result r = RunEvolve("--headless --autoplay --seconds 3600 --seed 7 --data-dir " + dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::regex progress(R"(autoplay: (\d+) s, highest level (-?\d+),)");
    int twelveAt = -1;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), progress);
         it != std::sregex_iterator() && twelveAt < 0; ++it) {
        if (std::stoi((*it)[2]) >= 12) twelveAt = std::stoi((*it)[1]);
    }
    EXPECT_GE(twelveAt, 0) << r.out;
    EXPECT_LE(twelveAt, 2700) << r.out;
    std::smatch m;
    std::regex summary(
        "autoplay summary: 3600 s, highest level (\\d+), coins -?\\d+, merges (\\d+), bubbles "
        "broken (\\d+), taps (\\d+), clicks (\\d+)");
    ASSERT_TRUE(std::regex_search(r.out, m, summary)) << r.out;
    EXPECT_GE(std::stoi(m[1]), 13) << r.out;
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
