// What opens at each highest level reached, and the notifier once per band.
#include <gtest/gtest.h>

#include <set>

#include "ProgressionWorld.h"
#include "board/Engineer.h"
#include "progression/Manager.h"

namespace evolve::test {
namespace {

// Every object the unlocking shows or hides.
const std::vector<std::string> kManaged = {
    "MapButton1",   "MapButton2",    "MapButton3",   "MapButton4",    "MapButton5",
    "MapBG1",       "MapBG2",        "MapBG3",       "MapBG4",        "Upgrade1",
    "Upgrade2",     "Upgrade3",      "Upgrade4",     "Upgrade5",      "Upgrade3Img1",
    "Upgrade3Img2", "UpgradeButton", "EngineerFill", "EngineerFillBG"};

// Shown objects by name; entries count as shown when active themselves (their panel is shut).
std::set<std::string> Shown(const ProgressionWorld& w) {
    std::set<std::string> out;
    for (const std::string& name : kManaged) {
        // Every name in kManaged has to exist in the built scene: FindAny gives null for an
        // unknown name and the result is used directly.
        if (w.FindAny(name)->ActiveSelf()) out.insert(name);
    }
    return out;
}

// Comparing whole sets makes an object that appears too early, or a background left over from the
// band before, fail just as a missing one does. Each case builds a fresh world, so it checks a
// load straight into that level, not a climb through the lower ones.
TEST(MapAndUpgradesOpener, EachBandShowsItsObjectsAndExactlyOneMapBackground) {
    const std::set<std::string> band3 = {"MapButton1",   "MapButton2",    "MapBG1",
                                         "Upgrade1",     "Upgrade2",      "Upgrade3",
                                         "Upgrade3Img1", "Upgrade3Img2",  "UpgradeButton",
                                         "EngineerFill", "EngineerFillBG"};
    // The set is taken by value, so the band passed in stays as it was. Removal comes last: a name
    // in both lists ends up absent.
    auto with = [](std::set<std::string> s, std::initializer_list<const char*> add,
                   std::initializer_list<const char*> remove = {}) {
        for (const char* a : add) s.insert(a);
        for (const char* r : remove) s.erase(r);
        return s;
    };
    const std::set<std::string> band4 = with(band3, {"Upgrade4"});
    // From here each band trades the previous map background for the next, which keeps exactly one
    // in the set. Band 4 has 12 names; adding two and removing MapBG1 gives 13.
    const std::set<std::string> band5 = with(band4, {"MapButton3", "MapBG2"}, {"MapBG1"});
    const std::set<std::string> band6 = with(band5, {"MapButton4", "MapBG3"}, {"MapBG2"});
    const std::set<std::string> band7 = with(band6, {"MapButton5", "MapBG4"}, {"MapBG3"});
    struct Case {
        int maxLevel;
        std::set<std::string> shown;
    };
    // Several levels sit on either side of a change: 2 and 3, 6 and 7, 12 and 13, 24 and 25. A
    // level below 1 must behave like one that has unlocked nothing.
    const Case cases[] = {
        {-1, {}},
        {1, {}},
        {2, {}},
        {3, {"Upgrade1", "UpgradeButton"}},
        {4, {"Upgrade1", "UpgradeButton"}},
        {6, {"Upgrade1", "Upgrade2", "UpgradeButton"}},
        {7, band3},
        {10, band3},
        {12, band4},
        {13, band5},
        {19, band6},
        {24, band6},
        {25, band7},
        {30, band7},
    };
    for (const Case& c : cases) {
        ProgressionWorld w(c.maxLevel);
        // The constructor has already run one frame, so the comparison sees the state after a
        // second one.
        w.Frame();
        EXPECT_EQ(Shown(w), c.shown) << "maxLevel " << c.maxLevel;
        // Both start switched off in the scene; below level 7 they stay so.
        EXPECT_EQ(w.ctx.gameController->GetComponent<Engineer>()->Enabled(), c.maxLevel >= 7)
            << "maxLevel " << c.maxLevel;
        EXPECT_EQ(w.ctx.gameController->GetComponent<Manager>()->Enabled(), c.maxLevel >= 11)
            << "maxLevel " << c.maxLevel;
    }
}

TEST(MapAndUpgradesOpener, RaisingTheLevelSwapsTheMapBackground) {
    ProgressionWorld w(12);
    EXPECT_TRUE(w.FindAny("MapBG1")->ActiveSelf());
    w.prefs.SetInt("maxLevel", 13);
    // One frame is enough, so the stored level has to be read again during play and not just at
    // load.
    w.Frame();
    EXPECT_FALSE(w.FindAny("MapBG1")->ActiveSelf());
    EXPECT_TRUE(w.FindAny("MapBG2")->ActiveSelf());
    EXPECT_TRUE(w.Active("MapButton3"));
}

TEST(MapAndUpgradesOpener, TheEngineerFromSevenAndTheManagerFromElevenStayOn) {
    ProgressionWorld w(6);
    auto* engineer = w.ctx.gameController->GetComponent<Engineer>();
    auto* manager = w.ctx.gameController->GetComponent<Manager>();
    EXPECT_FALSE(engineer->Enabled());
    EXPECT_FALSE(manager->Enabled());
    w.prefs.SetInt("maxLevel", 7);
    w.Frame();
    EXPECT_TRUE(engineer->Enabled());
    // The two thresholds are separate: level 7 must not bring the manager along.
    EXPECT_FALSE(manager->Enabled());
    w.prefs.SetInt("maxLevel", 11);
    w.Frame();
    EXPECT_TRUE(manager->Enabled());
    w.prefs.SetInt("maxLevel", 2);  // only an altered store goes back; nothing is switched off
    w.Frame();
    EXPECT_TRUE(engineer->Enabled());
    EXPECT_TRUE(manager->Enabled());
}

// Levels 3 and 4 share a band and 5 starts the next, so the step to 4 must stay silent and the
// step to 5 must not.
TEST(MapAndUpgradesOpener, TheNotifierComesOncePerBandAndTheUpgradeButtonHidesIt) {
    ProgressionWorld w(3);
    EXPECT_TRUE(w.Active("Notifier"));
    ASSERT_TRUE(w.Click("UpgradeButton"));
    EXPECT_FALSE(w.Active("Notifier"));
    ASSERT_TRUE(w.Click("CloseUpgrades"));
    w.prefs.SetInt("maxLevel", 4);  // the same band
    // Several frames give the notifier time to come back wrongly after the panel was closed.
    w.Frames(3);
    EXPECT_FALSE(w.Active("Notifier"));
    w.prefs.SetInt("maxLevel", 5);  // band 2
    w.Frame();
    EXPECT_TRUE(w.Active("Notifier"));
}

TEST(MapAndUpgradesOpener, ANewLoadShowsTheNotifierAgainOnlyInTheFirstFourBands) {
    for (int maxLevel : {2, 9, 11, 13, 25}) {
        // No extra frame is needed, since the constructor's own frame already decides the
        // notifier. Levels 9 and 11 lie inside the range 3 to 12; 2 lies below it, 13 and 25
        // above.
        ProgressionWorld w(maxLevel);
        EXPECT_EQ(w.Active("Notifier"), maxLevel >= 3 && maxLevel <= 12) << maxLevel;
    }
}

}  // namespace
}  // namespace evolve::test
