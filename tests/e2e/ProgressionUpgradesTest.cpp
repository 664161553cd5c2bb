// The upgrades panel through the real binary and its buttons.
#include <gtest/gtest.h>

#include "E2E.h"

namespace evolve::e2e {
namespace {

using nlohmann::json;

// The main scene is up at 3 s; one more second lets the unlocking open the panel's entries.
const std::string kToBoard = "wait 4\n";

// Preferences in setup are written before the wait, clicks in actions come after it. ASSERT_
// macros need a void function, so a failed run is recorded here and handed back as null, which
// callers must check before they read a field.
json DumpAfter(const DataDir& dir, const std::string& setup, const std::string& actions) {
    Result r = RunScript(dir, setup + kToBoard + actions + "dump " + dir.File("s.json") + "\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0 ? ReadJson(dir.File("s.json")) : json();
}

TEST(ProgressionUpgrades, AnUpgradeBoughtAtItsExactPriceMovesTheEntryOn) {
    DataDir dir;
    // 2000 is the whole price of the first step, so the balance ends at 0 and the next step, at
    // 80000, leaves the button off and dimmed.
    json s = DumpAfter(dir, "pref-int maxLevel 3\npref-string coins 2000\n",
                       "click UpgradeButton\nclick Upgrade1Btn\nframes 2\n");
    ASSERT_FALSE(s.is_null());
    EXPECT_EQ(s.at("prefs").at("coins"), "0");
    EXPECT_EQ(s.at("prefs").at("baseSpawnTime"), 9);
    EXPECT_EQ(Text(s, "Upgrade1Txt"), "9 Seconds");
    EXPECT_EQ(Text(s, "Upgrade1PriceTxt"), "80000");
    EXPECT_EQ(Object(s, "Upgrade1Btn").at("buttonEnabled"), false);
    EXPECT_FLOAT_EQ(Object(s, "Upgrade1Btn").at("color").at(3).get<float>(), 0.4f);
    // Only the first entry is open at level 3.
    EXPECT_EQ(Object(s, "Upgrade1").at("active"), true);
    EXPECT_EQ(Object(s, "Upgrade2").at("active"), false);
}

TEST(ProgressionUpgrades, LadderEndsShowInfinityAndOnlyTheBaseLevelIsDimmed) {
    DataDir dir;
    // Each of the four values is the last step of its ladder. The huge balance rules out a lack of
    // coins as the reason why the buttons are off.
    json s =
        DumpAfter(dir,
                  "pref-int maxLevel 12\npref-string coins 9000000000000\npref-int baseSpawnTime "
                  "1\npref-int currentBase 6\npref-int engineer 2\npref-int manager 120\n",
                  "click UpgradeButton\nframes 2\n");
    ASSERT_FALSE(s.is_null());
    // The empty first label is a filler, so that entry numbers, which start at 1, index the array
    // directly.
    const char* labels[] = {"", "1 Seconds", "Lvl 6", "2 Seconds", "120 Hours"};
    for (int e = 1; e <= 4; ++e) {
        std::string n = std::to_string(e);
        EXPECT_EQ(Text(s, "Upgrade" + n + "Txt"), labels[e]);
        EXPECT_EQ(Text(s, "Upgrade" + n + "PriceTxt"), "∞");
        json btn = Object(s, "Upgrade" + n + "Btn");
        EXPECT_EQ(btn.at("buttonEnabled"), false) << e;
        EXPECT_FLOAT_EQ(btn.at("color").at(3).get<float>(), e == 2 ? 0.4f : 1.0f) << e;
    }
}

TEST(ProgressionUpgrades, TheManagerLadderJumpsFromADayToTwo) {
    DataDir dir;
    // 125 billion is exactly the price of the step from 24 hours, so one click empties the
    // balance; the step after it costs twice as much.
    json s = DumpAfter(
        dir, "pref-int maxLevel 11\npref-int manager 24\npref-string coins 125000000000\n",
        "click UpgradeButton\nclick Upgrade4Btn\nframes 2\n");
    ASSERT_FALSE(s.is_null());
    EXPECT_EQ(s.at("prefs").at("manager"), 48);
    EXPECT_EQ(s.at("prefs").at("coins"), "0");
    EXPECT_EQ(Text(s, "Upgrade4Txt"), "48 Hours");
    EXPECT_EQ(Text(s, "Upgrade4PriceTxt"), "250B");
}

}  // namespace
}  // namespace evolve::e2e
