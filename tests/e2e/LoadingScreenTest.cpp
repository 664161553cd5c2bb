// The loading screen through the real binary: the pulsing text and the main scene three
// seconds after the first frame.
#include <gtest/gtest.h>

#include "E2E.h"

namespace evolve::e2e {
namespace {

// 1/16 s frames: the dump instants below are exact sums of frame times.
constexpr const char* kFrames = "--frame-time 0.0625";

TEST(LoadingScreen, TextFadesInAndOutWithGameTimeKeepingItsColour) {
    DataDir dir;
    std::string script;
    const int kDumps = 5;  // at 0, 0.5, 1, 1.5 and 2 seconds
    for (int i = 0; i < kDumps; ++i) {
        if (i > 0) script += "wait 0.5\n";
        script += "dump " + dir.File("t" + std::to_string(i) + ".json") + "\n";
    }
    Result r = RunScript(dir, script, kFrames);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const double alpha[kDumps] = {0.0, 0.5, 1.0, 0.5, 0.0};
    nlohmann::json rgb;
    for (int i = 0; i < kDumps; ++i) {
        nlohmann::json snap = ReadJson(dir.File("t" + std::to_string(i) + ".json"));
        EXPECT_DOUBLE_EQ(snap.at("time").get<double>(), 0.5 * i);
        EXPECT_EQ(snap.at("scene").at("buildIndex"), 0);
        nlohmann::json text = Object(snap, "LoadingText");
        ASSERT_FALSE(text.is_null()) << "no LoadingText at t = " << 0.5 * i;
        const nlohmann::json& color = text.at("color");
        EXPECT_DOUBLE_EQ(color.at(3).get<double>(), alpha[i]) << "alpha at t = " << 0.5 * i;
        if (i == 0) continue;  // before the first frame nothing has run yet
        EXPECT_EQ(text.at("text"), "Loading...");
        nlohmann::json mine = {color.at(0), color.at(1), color.at(2)};
        if (rgb.is_null()) rgb = mine;
        EXPECT_EQ(mine, rgb) << "the pulse changed the colour at t = " << 0.5 * i;
    }
}

TEST(LoadingScreen, TheMainSceneArrivesThreeSecondsAfterTheFirstFrameWithItsPools) {
    DataDir dir;
    // The first frame ends at 0.0625 s: at 3 s the wait is not over, two frames later the
    // main scene has replaced the loading screen.
    Result r = RunScript(dir,
                         "wait 3\ndump " + dir.File("before.json") + "\nframes 2\ndump " +
                             dir.File("after.json") + "\n",
                         kFrames);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    nlohmann::json before = ReadJson(dir.File("before.json"));
    EXPECT_EQ(before.at("scene").at("buildIndex"), 0);
    EXPECT_FALSE(Object(before, "LoadingText").is_null());
    EXPECT_TRUE(Object(before, "Pool1").is_null());
    EXPECT_EQ(before.at("prefs").size(), 70u) << "the defaults are in before the main scene";

    nlohmann::json after = ReadJson(dir.File("after.json"));
    EXPECT_EQ(after.at("scene").at("buildIndex"), 2);
    EXPECT_TRUE(Object(after, "LoadingText").is_null()) << "the loading screen must be gone";
    for (int k = 1; k <= 5; ++k) {
        nlohmann::json pool = Object(after, "Pool" + std::to_string(k));
        ASSERT_FALSE(pool.is_null()) << "Pool" << k;
        EXPECT_DOUBLE_EQ(pool.at("position").at(0).get<double>(), 13.0 * (k - 1)) << "Pool" << k;
        EXPECT_TRUE(pool.at("active").get<bool>());
        nlohmann::json anchor = Object(after, "particlesParentPool" + std::to_string(k));
        EXPECT_FALSE(anchor.is_null()) << "particlesParentPool" << k;
    }
}

}  // namespace
}  // namespace evolve::e2e
