// The first launch, later launches and the loading screen, through the real binary.
#include <gtest/gtest.h>

#include "E2E.h"

namespace evolve::e2e {
namespace {

TEST(Startup, FirstLaunchWritesExactlyTheSeventyDefaultsWithTheirTypes) {
    DataDir dir;
    Result r = RunEvolve("--headless --data-dir " + dir.Path() + " --seconds 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto prefs = ReadPrefs(dir);
    EXPECT_EQ(prefs.size(), 70u);
    EXPECT_EQ(std::get<std::string>(prefs.at("coins")), "0");
    EXPECT_EQ(std::get<std::string>(prefs.at("cps")), "0");
    EXPECT_EQ(std::get<long long>(prefs.at("maxLevel")), -1);
    EXPECT_EQ(std::get<long long>(prefs.at("cps30")), 500000000);
    EXPECT_EQ(std::get<long long>(prefs.at("purchased28")), 0);
    EXPECT_EQ(prefs.count("purchased29"), 0u);
    EXPECT_EQ(prefs.count("quitDt"), 0u);
    EXPECT_EQ(prefs.count("BubbleCount"), 0u);
}

TEST(Startup, UnknownOptionExitsWithTwoAndHelpNamesEveryOption) {
    EXPECT_EQ(RunEvolve("--no-such-option").exitCode, 2);
    Result help = RunEvolve("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* opt : {"--data-dir", "--headless", "--seconds", "--frame-time", "--script",
                            "--seed", "--level-server", "--promo-server", "--image-base", "--log",
                            "--help", "--version"}) {
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
    }
}

}  // namespace
}  // namespace evolve::e2e
