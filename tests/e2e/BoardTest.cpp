// The merge board through the real binary: the first bubble, restoring and saving the board,
// merges, unlocks, income, taps and the built-in player.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>

#include "E2E.h"

namespace evolve::e2e {
namespace {

using nlohmann::json;

// The loading screen hands over to the main scene three seconds after its first frame.
constexpr const char* kAfterLoading = "wait 3.5\n";

// Coins are stored as text, unlike counts such as diamonds, so they must be parsed before any
// arithmetic.
long long Coins(const json& snap) {
    return std::stoll(snap.at("prefs").at("coins").get<std::string>());
}
// Filters by tag and by the parent's name, so an object made in the wrong pool shows up as a
// missing one in the size checks.
std::vector<json> InPool(const json& snap, const std::string& tag, int pool) {
    std::vector<json> out;
    for (const json& o : WithTag(snap, tag)) {
        if (o.at("parent") == "Pool" + std::to_string(pool)) out.push_back(o);
    }
    return out;
}

TEST(Board, TheFirstBubbleEverGivesLevelOneADiamondAndTheUnlockPopup) {
    DataDir dir;
    // One run writes all three snapshots, and the checks read them once the process has ended. The
    // data directory is new, so nothing is stored before the first bubble is tapped.
    Result r = RunScript(dir, std::string(kAfterLoading) + "dump " + dir.File("before.json") +
                                  "\n"
                                  "tap-tag Bubble 0\n"
                                  "frames 1\n"
                                  "dump " +
                                  dir.File("after.json") +
                                  "\n"
                                  "click CloseUnlocked\n"
                                  "dump " +
                                  dir.File("closed.json") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json before = ReadJson(dir.File("before.json"));
    EXPECT_EQ(before.at("scene").at("name"), "MainScene");
    EXPECT_EQ(WithTag(before, "Bubble").size(), 1u);  // a fresh board starts with one bubble
    // The value before any level is unlocked; level 1 is therefore a first unlock and brings the
    // popup and the diamond checked below.
    EXPECT_EQ(before.at("prefs").at("maxLevel"), -1);
    EXPECT_FALSE(Active(before, "UnlockedMenu"));

    json after = ReadJson(dir.File("after.json"));
    EXPECT_EQ(WithTag(after, "Bubble").size(), 0u);
    EXPECT_EQ(InPool(after, "1", 1).size(), 1u);
    EXPECT_EQ(after.at("prefs").at("diamonds"), 1);
    EXPECT_EQ(after.at("prefs").at("maxLevel"), 1);
    EXPECT_TRUE(Active(after, "UnlockedMenu"));
    EXPECT_EQ(Text(after, "UnlockedDescription"), "look i just invented something");
    EXPECT_EQ(Text(after, "UnlockedText"), "1 coins per second");
    EXPECT_EQ(Object(after, "UnlockedImage").at("sprite"), "level1");
    EXPECT_EQ(Text(after, "DiamondTxt"), "1");

    EXPECT_FALSE(Active(ReadJson(dir.File("closed.json")), "UnlockedMenu"));
}

TEST(Board, TheSavedCountsComeBackAtWholeOffsetsWithOneBubbleMoreAndAreSavedAgain) {
    DataDir dir;
    // Four stored bubbles come back as five, and the tap turns one of them into a level-1 object.
    // The pause must then store 4 bubbles and a level-1 count of 1 beside the restored levels 3
    // and 13.
    Result r = RunScript(dir,
                         "pref-int objectCount3 2\n"
                         "pref-int objectCount13 1\n"
                         "pref-int BubbleCount 4\n" +
                             std::string(kAfterLoading) + "dump " + dir.File("restored.json") +
                             "\n"
                             "tap-tag Bubble 0\n"
                             "frames 2\n"
                             "pause\n"
                             "frames 1\n"
                             "dump " +
                             dir.File("paused.json") +
                             "\n"
                             "resume\n"
                             "frames 2\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json restored = ReadJson(dir.File("restored.json"));
    EXPECT_EQ(InPool(restored, "3", 1).size(), 2u);
    EXPECT_EQ(InPool(restored, "13", 3).size(), 1u);
    EXPECT_EQ(InPool(restored, "Bubble", 1).size(), 5u);
    for (const char* tag : {"3", "13", "Bubble"}) {
        for (const json& o : WithTag(restored, tag)) {
            // Whole numbers this small are exact in floating point, so the positions can be
            // compared with their rounded values without a tolerance.
            double x = o.at("localPosition")[0], y = o.at("localPosition")[1];
            EXPECT_EQ(x, std::round(x)) << tag;
            EXPECT_EQ(y, std::round(y)) << tag;
            EXPECT_GE(x, -3);
            EXPECT_LE(x, 3);
            EXPECT_GE(y, -8);
            EXPECT_LE(y, 7);
        }
    }

    // One bubble broke into a level-1 object: pausing stores exactly that board.
    json paused = ReadJson(dir.File("paused.json")).at("prefs");
    // Levels with no object are checked too: each must be written as 0, since a key left out could
    // keep an older count alive.
    for (int n = 1; n <= 30; ++n) {
        int expected = n == 1 ? 1 : n == 3 ? 2 : n == 13 ? 1 : 0;
        EXPECT_EQ(paused.at("objectCount" + std::to_string(n)), expected) << n;
    }
    // Five restored less the one tapped. This equals the number put in, so the level-1 count above
    // is what tells the new board from the old one.
    EXPECT_EQ(paused.at("BubbleCount"), 4);

    // The same counts must also be in the store on disk after the resume and the normal end of the
    // run, not just in the snapshot taken while paused.
    auto stored = ReadPrefs(dir);
    for (int n = 1; n <= 30; ++n) {
        ASSERT_TRUE(stored.count("objectCount" + std::to_string(n))) << n;
        // Reading the value as an integer also checks its stored type: a count saved as text would
        // throw here.
        EXPECT_EQ(std::get<long long>(stored.at("objectCount" + std::to_string(n))), n == 1    ? 1
                                                                                     : n == 3  ? 2
                                                                                     : n == 13 ? 1
                                                                                               : 0);
    }
    EXPECT_EQ(std::get<long long>(stored.at("BubbleCount")), 4);
}

// Pools hold six levels each, so 1 to 2 and 4 to 5 stay in pool 1, while 6 to 7 and 12 to 13 move
// up a pool. In the last case fifteen level-8 objects fill pool 2, leaving no room for a 7.
TEST(Board, MergesInsideAPoolAndAcrossPoolsAndAFullNextPoolBlocksTheCrossing) {
    struct Case {
        const char* setup;
        const char* level;
        const char* made;  // tag of the result, or "" when blocked
        // Read only when a result is expected; the blocked case checks the whole board instead.
        int madePool;
    } cases[] = {
        {"pref-int objectCount1 2\n", "1", "2", 1},
        {"pref-int objectCount4 2\n", "4", "5", 1},
        {"pref-int objectCount6 2\n", "6", "7", 2},
        {"pref-int objectCount12 2\n", "12", "13", 3},
        {"pref-int objectCount6 2\npref-int objectCount8 15\n", "6", "", 2},
    };
    for (const Case& c : cases) {
        // A new store for each case, or the board saved at the end of one run would be restored in
        // the next.
        DataDir dir;
        std::string level = c.level;
        Result r = RunScript(dir, std::string(c.setup) + kAfterLoading + "drag-tag " + level +
                                      " 0 1\nframes 1\ndump " + dir.File("s.json") + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        json s = ReadJson(dir.File("s.json"));
        if (*c.made) {
            EXPECT_EQ(WithTag(s, level).size(), 0u) << level;
            EXPECT_EQ(InPool(s, c.made, c.madePool).size(), 1u) << level;
        } else {
            // A blocked merge must cost nothing: both level-6 objects are still there.
            EXPECT_EQ(WithTag(s, level).size(), 2u) << level;
            EXPECT_EQ(WithTag(s, "7").size(), 0u);
        }
    }
}

TEST(Board, AFirstMergeToALevelShowsItsTextsAndPaysADiamond) {
    DataDir dir;
    Result r = RunScript(dir,
                         "pref-int maxLevel 2\n"
                         "pref-int diamonds 4\n"
                         "pref-int objectCount2 2\n" +
                             std::string(kAfterLoading) +
                             "drag-tag 2 0 1\n"
                             "frames 2\n"
                             "dump " +
                             dir.File("s.json") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json s = ReadJson(dir.File("s.json"));
    // The stored highest level was 2 and the merge made a 3, so it counts as a first unlock: the
    // level is raised and the 4 diamonds become 5.
    EXPECT_EQ(s.at("prefs").at("maxLevel"), 3);
    EXPECT_EQ(s.at("prefs").at("diamonds"), 5);
    EXPECT_TRUE(Active(s, "UnlockedMenu"));
    EXPECT_EQ(Text(s, "UnlockedDescription"), "they see my stone rollin'");
    EXPECT_EQ(Text(s, "UnlockedText"), "5 coins per second");
    EXPECT_EQ(Object(s, "UnlockedImage").at("sprite"), "level3");
    EXPECT_EQ(Text(s, "DiamondTxt"), "5");
    // One merge has been made in this run. The fill is a float, which cannot hold 0.05 exactly,
    // hence the tolerance.
    EXPECT_NEAR(Object(s, "DiamondEarnIndicator").at("fill").get<double>(), 0.05, 1e-6);
}

TEST(Board, CoinsPerSecondAreStoredAndShownAndEveryObjectPaysEveryThreeSeconds) {
    DataDir dir;
    // Main scene from about 3.02 s: payments at its start and every 3 s after.
    Result r = RunScript(dir,
                         "pref-int objectCount1 2\n"
                         "pref-int objectCount3 1\n"
                         "wait 4.5\n"
                         "dump " +
                             dir.File("a.json") +
                             "\n"
                             "wait 3\n"
                             "dump " +
                             dir.File("b.json") +
                             "\n"
                             "wait 3\n"
                             "dump " +
                             dir.File("c.json") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Two level-1 objects at 1 each and one level-3 object at 5 make 7 for each payment.
    long long perPayment = 1 * 2 + 5 * 1;
    long long previous = 0;
    for (const char* name : {"a.json", "b.json", "c.json"}) {
        json s = ReadJson(dir.File(name));
        EXPECT_EQ(s.at("prefs").at("cps"), "7") << name;
        EXPECT_EQ(Text(s, "CpsText"), "7") << name;
        // The snapshots at 4.5, 7.5 and 10.5 s fall about midway between payments near 3, 6 and 9
        // s, so exactly one lies between two of them and the totals run 7, 14, 21. Other wait
        // times could catch a payment on the wrong side.
        EXPECT_EQ(Coins(s), previous + perPayment) << name;
        EXPECT_EQ(Text(s, "CoinsText"), std::to_string(Coins(s))) << name;
        previous = Coins(s);
    }
    auto stored = ReadPrefs(dir);
    EXPECT_EQ(std::get<std::string>(stored.at("cps")), "7");
}

TEST(Board, ATapPaysTheStoredRateOncePerBoardObjectAndRaisesTheShownNumber) {
    DataDir dir;
    // The oldest collider wins a press: the first level-1 object is always the one tapped.
    Result r = RunScript(dir,
                         "pref-int cps1 5\n"
                         "pref-int objectCount1 1\n"
                         "pref-int objectCount2 1\n"
                         "pref-int objectCount3 1\n"
                         "wait 4.5\n"
                         "dump " +
                             dir.File("before.json") +
                             "\n"
                             "tap-tag 1 0\n"
                             "dump " +
                             dir.File("after.json") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json before = ReadJson(dir.File("before.json"));
    json after = ReadJson(dir.File("after.json"));
    long long shown = std::stoll(Text(before, "CpsText"));
    // The stored rate of 5 replaces level 1's usual 1, which lets the tap's pay be told from a
    // default rate. Levels 2 and 3 keep 2 and 5, giving 12.
    EXPECT_EQ(shown, 5 + 2 + 5);  // the stored rates of the three levels
    // The tapped level's rate is paid once for each of the three board objects: 15 coins. No
    // regular payment falls between the snapshots, as the next is due near 6 s.
    EXPECT_EQ(Coins(after) - Coins(before), 5 * 3);
    // The shown number rises by the same 15, from 12 to 27.
    EXPECT_EQ(Text(after, "CpsText"), std::to_string(shown + 5 * 3));
    for (const char* tag : {"1", "2", "3"}) {
        // One tap stops the wandering of all three objects, not just of the one tapped.
        EXPECT_FALSE(WithTag(after, tag)[0].at("components").at("RandomMovement").get<bool>());
    }
}

TEST(Board, TheHudAndTheHiddenEngineerIndicatorsAreInPlace) {
    DataDir dir;
    Result r = RunScript(dir, std::string(kAfterLoading) + "dump " + dir.File("s.json") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json s = ReadJson(dir.File("s.json"));
    for (const char* name : {"CoinsText", "CpsText", "DiamondTxt", "BubbleFill",
                             "DiamondEarnIndicator", "Pool1", "Pool5", "particlesParentPool3"}) {
        EXPECT_TRUE(Active(s, name)) << name;
    }
    for (const char* name : {"EngineerFill", "EngineerFillBG", "UnlockedMenu"}) {
        // Presence is checked apart from visibility: these objects must exist in the scene while
        // hidden.
        EXPECT_FALSE(Object(s, name).is_null()) << name;
        EXPECT_FALSE(Active(s, name)) << name;
    }
    EXPECT_FALSE(Object(s, "GameController").at("components").at("Engineer").get<bool>());
    EXPECT_EQ(Text(s, "CpsText"), "0");
}

// `evolve --headless --autoplay --seconds 3600`: an hour of play from a fresh store.
TEST(Board, AnHourOfAutoplayReachesAtLeastLevelTwelveAndSaysSo) {
    DataDir dir;
    Result r = RunEvolve("--headless --seed 5 --autoplay --seconds 3600 --data-dir " + dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The level and the coins may be negative here because a fresh store starts at level -1. The
    // summary pattern allows no minus sign, so a run that never unlocked a level would not match
    // it.
    std::regex progress(R"(^autoplay: (\d+) s, highest level (-?\d+), coins (-?\d+), )"
                        R"(objects per pool \d+ \d+ \d+ \d+ \d+$)");
    std::regex summary(R"(^autoplay summary: 3600 s, highest level (\d+), coins \d+, merges \d+, )"
                       R"(bubbles broken (\d+), .*$)");
    std::istringstream out(r.out);
    std::string line;
    // Level starts at -1 and broken at 0, so if no summary line matches, the minimums at the end
    // fail.
    int lines = 0, level = -1, broken = 0;
    while (std::getline(out, line)) {
        std::smatch m;
        if (std::regex_match(line, m, progress)) {
            ++lines;
            // The n-th progress line must report n times 60 seconds, so a skipped or repeated
            // minute fails at once; 3600 s make 60 lines.
            EXPECT_EQ(std::stoi(m[1]), 60 * lines);
        } else if (std::regex_match(line, m, summary)) {
            level = std::stoi(m[1]);
            broken = std::stoi(m[2]);
        }
    }
    EXPECT_EQ(lines, 60);
    EXPECT_GE(level, 12) << r.out;
    EXPECT_GE(broken, 300);
    auto stored = ReadPrefs(dir);
    // The level printed in the summary must be the one left in the store, which ties the report to
    // the saved game.
    EXPECT_EQ(std::get<long long>(stored.at("maxLevel")), level);
}

}  // namespace
}  // namespace evolve::e2e
