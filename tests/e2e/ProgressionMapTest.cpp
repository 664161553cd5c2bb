// Pool navigation and the unlocking bands through the real binary.
#include <gtest/gtest.h>

#include "E2E.h"

namespace evolve::e2e {
namespace {

using nlohmann::json;

// Active, and the object must be in the snapshot at all.
bool ActiveAndThere(const json& snap, const std::string& name) {
    // A failed expectation is recorded but does not stop the test, so the null check in the return
    // has to come first: at() on a null value would throw. A missing object also fails the test,
    // which keeps an EXPECT_FALSE from passing on a misspelt name.
    json o = Object(snap, name);
    EXPECT_FALSE(o.is_null()) << name;
    return !o.is_null() && o.at("active").get<bool>();
}

TEST(ProgressionMap, PoolButtonsGlideTheCameraAndSnapExactly) {
    DataDir dir;
    // Three dumps from one run: five frames after the click to catch the camera moving, six
    // seconds later to catch it at rest, and one after two clicks back to back to see how both
    // requests are served.
    Result r = RunScript(dir, "pref-int maxLevel 25\nwait 4\nclick MapButton3\nframes 5\ndump " +
                                  dir.File("glide.json") + "\nwait 6\ndump " +
                                  dir.File("there.json") + "\nclick MapButton5\nclick " +
                                  "MapButton2\nwait 10\ndump " + dir.File("back.json") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json glide = ReadJson(dir.File("glide.json"));
    double x = glide.at("camera").at(0).get<double>();
    EXPECT_GT(x, 0.0);
    EXPECT_LT(x, 25.5);
    // There is no tolerance here, so a glide that stopped merely close to 26 would fail. The two
    // stops fit 13 units per pool past the first: 2 * 13 and 4 * 13.
    EXPECT_EQ(ReadJson(dir.File("there.json")).at("camera"), json::array({26.0, 0.0, -10.0}));
    // Pool 2 is reached first (lower number), then the glide goes on to pool 5.
    EXPECT_EQ(ReadJson(dir.File("back.json")).at("camera"), json::array({52.0, 0.0, -10.0}));
}

TEST(ProgressionMap, EachBandOpensItsPartOfTheScreen) {
    DataDir dir;
    std::string script = "wait 4\n";
    // Ascending, because a single run goes through them all and each level starts from the state
    // the last one left; the notifier checks at 4 and 5 depend on the clicks made at 3.
    const int levels[] = {2, 3, 4, 5, 7, 11, 13, 19, 25};
    for (int m : levels) {
        script += "pref-int maxLevel " + std::to_string(m) + "\nframes 2\ndump " +
                  dir.File("m" + std::to_string(m) + ".json") + "\n";
        if (m == 3)
            script +=
                "click UpgradeButton\nclick CloseUpgrades\ndump " + dir.File("hidden.json") + "\n";
    }
    Result r = RunScript(dir, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto at = [&](int m) { return ReadJson(dir.File("m" + std::to_string(m) + ".json")); };

    json m2 = at(2);
    EXPECT_FALSE(ActiveAndThere(m2, "UpgradeButton"));
    EXPECT_FALSE(ActiveAndThere(m2, "Notifier"));
    EXPECT_FALSE(ActiveAndThere(m2, "MapButton1"));

    json m3 = at(3);
    EXPECT_TRUE(ActiveAndThere(m3, "UpgradeButton"));
    EXPECT_TRUE(ActiveAndThere(m3, "Notifier"));
    EXPECT_FALSE(ActiveAndThere(m3, "MapButton1"));
    // Hidden by the upgrades button, the notifier stays away for the rest of the band ...
    EXPECT_FALSE(ActiveAndThere(ReadJson(dir.File("hidden.json")), "Notifier"));
    EXPECT_FALSE(ActiveAndThere(at(4), "Notifier"));
    // ... and comes back once in the next.
    EXPECT_TRUE(ActiveAndThere(at(5), "Notifier"));

    struct Band {
        int m;
        int buttons;
        // 0 means no background is active, since the check counts from MapBG1. The level 13 row
        // expects MapButton1 to 3 on, 4 and 5 off, and MapBG2 alone.
        int background;
        bool engineer;
        bool manager;
    };
    const Band bands[] = {{5, 0, 0, false, false}, {7, 2, 1, true, false}, {11, 2, 1, true, true},
                          {13, 3, 2, true, true},  {19, 4, 3, true, true}, {25, 5, 4, true, true}};
    for (const Band& b : bands) {
        json s = at(b.m);
        SCOPED_TRACE(b.m);
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ(ActiveAndThere(s, "MapButton" + std::to_string(k)), k <= b.buttons) << k;
        for (int g = 1; g <= 4; ++g)
            EXPECT_EQ(ActiveAndThere(s, "MapBG" + std::to_string(g)), g == b.background) << g;
        json controller = Object(s, "GameController").at("components");
        EXPECT_EQ(controller.at("Engineer"), b.engineer);
        EXPECT_EQ(controller.at("Manager"), b.manager);
        EXPECT_EQ(ActiveAndThere(s, "EngineerFill"), b.engineer);
    }
}

}  // namespace
}  // namespace evolve::e2e
