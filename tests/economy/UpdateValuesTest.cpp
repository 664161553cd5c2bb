// The HUD's balance and coins-per-second texts.
#include <gtest/gtest.h>

#include "economy/Levels.h"
#include "economy/UpdateValues.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

// Runs UpdateValues in a small scene and checks the two texts it writes. HudWorld makes the pool
// anchors and both texts and hands the texts to the component; each test then writes values to the
// store, runs frames and reads the texts back. Both texts begin as "start", so that word still
// showing means the component has not written there yet.
class HudWorld : public TestWorld {
public:
    HudWorld() {
        // Pools are numbered from 1, so slot 0 of anchors stays null.
        for (int k = 1; k <= kPoolCount; ++k) {
            anchors[size_t(k)] = engine.CreateObject(ParticleAnchorName(k));
        }
        coins = engine.CreateObject("CoinsText");
        coins->AddComponent<Text>()->SetText("start");
        cps = engine.CreateObject("CpsText");
        cps->AddComponent<Text>()->SetText("start");
        auto* values = engine.CreateObject("BoardController")->AddComponent<UpdateValues>();
        values->coinsText = coins;
        values->cpsText = cps;
    }
    std::string Coins() const { return coins->GetComponent<Text>()->GetText(); }
    std::string Cps() const { return cps->GetComponent<Text>()->GetText(); }
    std::array<SceneObject*, kPoolCount + 1> anchors{};
    SceneObject* coins = nullptr;
    SceneObject* cps = nullptr;
};

TEST(UpdateValues, TheBalanceTextFollowsTheStoreEveryFrame) {
    HudWorld w;
    w.Frame();
    EXPECT_EQ(w.Coins(), "0");  // missing
    // Text that is no number counts as zero, a negative balance is shown as it is, and a trillion
    // gets three decimals where 12345 gets none.
    for (auto [stored, shown] :
         {std::pair{"12345", "12 K"}, {"abc", "0"}, {"-5", "-5"}, {"1000000000000", "1.000 T"}}) {
        w.prefs.SetString("coins", stored);
        w.Frame();
        EXPECT_EQ(w.Coins(), shown) << stored;
    }
}

TEST(UpdateValues, TheCpsTextFollowsTheStoreWithinOneFixedStep) {
    HudWorld w;
    w.prefs.SetString("cps", "3250000");
    w.Frame();
    EXPECT_EQ(w.Cps(), "start");  // no fixed step in the first 1/60 s
    w.Frame();
    EXPECT_EQ(w.Cps(), "3.250 M");
}

// A tap's raised number stays while an effect of a reachable pool plays.
TEST(UpdateValues, EffectsUnderTheAnchorsOfReachablePoolsFreezeTheCpsText) {
    struct Case {
        int maxLevel;
        int anchorWithChild;
        bool frozen;
    } cases[] = {
        {10, 2, true}, {10, 3, false}, {-1, 1, true},  {-1, 2, false},
        {6, 1, true},  {25, 5, true},  {24, 5, false},
    };
    // Levels 24 and 25 lie on either side of the point where pool 5 becomes reachable, and even -1
    // leaves pool 1 reachable.
    for (const Case& c : cases) {
        HudWorld w;
        w.prefs.SetInt("maxLevel", c.maxLevel);
        w.prefs.SetString("cps", "77");
        w.engine.CreateObject("effect", w.anchors[size_t(c.anchorWithChild)]);
        // Three frames include a fixed step, so "start" here means the write was held back, not
        // that it was not due yet.
        w.Frames(3);
        EXPECT_EQ(w.Cps(), c.frozen ? "start" : "77") << c.maxLevel << " " << c.anchorWithChild;
    }
}

}  // namespace
}  // namespace evolve::test
