// The rising "+N" labels in the real main scene: what they say, where, and how often.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "economy/CoinFormat.h"
#include "economy/Levels.h"
#include "engine/Audio.h"
#include "engine/ui/Ui.h"
#include "platform/Amount.h"
#include "scenes/FloatingGains.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

class GainsWorld : public TestWorld {
public:
    GainsWorld(int maxLevel, std::vector<std::pair<int, int>> counts) {
        WriteFirstLaunchDefaults(prefs);
        prefs.SetInt("maxLevel", maxLevel);
        for (auto [level, n] : counts) prefs.SetInt("objectCount" + std::to_string(level), n);
        startCoins = Coins();
        LoadGameScene(kMainSceneIndex);
        Frame();
    }
    int64_t startCoins = 0;
    int64_t Coins() const { return GetAmount(prefs, "coins"); }

    struct Shown {
        std::string text;
        Vec2 at;
    };
    // The labels that came up during the frames run, in order (those already up before do
    // not count).
    std::vector<Shown> Watch(int frames) {
        std::vector<Shown> out;
        Collect(out);
        out.clear();
        for (int i = 0; i < frames; ++i) {
            Frame();
            Collect(out);
        }
        return out;
    }
    std::map<std::string, std::string> before;
    void Collect(std::vector<Shown>& out) {
        for (int n = 1; n <= FloatingGains::kLabels; ++n) {
            std::string name = "GainLabel" + std::to_string(n);
            const SceneObject* o = Find(name);
            std::string now = o ? o->GetComponent<Text>()->GetText() : "";
            // A label that just came up, or one reused for a new text.
            if (o && (before[name].empty() || before[name] != now)) {
                out.push_back({now, o->GetComponent<UiRect>()->ScreenRect().Center()});
            }
            before[name] = now;
        }
    }
};

TEST(FloatingGains, ATapShowsWhatItPaidWhereTheFingerWas) {
    GainsWorld w(4, {{2, 1}});
    w.Seconds(0.5);  // past the first income payment's label
    SceneObject* vehicle = w.engine.FindFirstByTag(LevelTag(2));
    ASSERT_NE(vehicle, nullptr);
    Vec2 screen = w.engine.WorldToScreen(vehicle->Position());
    int64_t before = w.Coins();
    w.Tap(Vec2(vehicle->Position()));
    std::vector<GainsWorld::Shown> shown = w.Watch(2);
    int64_t paid = w.Coins() - before;
    ASSERT_GT(paid, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "+" + FormatCoins(paid));
    EXPECT_NEAR(shown[0].at.x, screen.x, 30);
    EXPECT_NEAR(shown[0].at.y, screen.y, 80);
}

TEST(FloatingGains, IncomeIsSummedIntoACalmLabelThatAddsUpToWhatWasEarned) {
    // Ten vehicles each pay every 3 s: thirty payments in 7.5 s, at most one label each 1.5 s.
    GainsWorld w(6, {{1, 4}, {2, 3}, {3, 3}});
    std::vector<GainsWorld::Shown> shown = w.Watch(6 * 60);
    int64_t earnedBeforeTheLastPeriod = w.Coins() - w.startCoins;
    std::vector<GainsWorld::Shown> last = w.Watch(90);
    shown.insert(shown.end(), last.begin(), last.end());
    int64_t earned = w.Coins() - w.startCoins;
    ASSERT_GT(earnedBeforeTheLastPeriod, 0);
    EXPECT_GE(shown.size(), 2u);
    EXPECT_LE(shown.size(), 6u);
    int64_t sum = 0;
    for (const auto& s : shown) {
        ASSERT_EQ(s.text.substr(0, 1), "+") << s.text;
        sum += std::stoll(s.text.substr(1));  // small amounts are written out in full
        EXPECT_LT(s.at.y, 220) << "under the balance";
    }
    // Every coin shows once; what came in during the last period may still wait for its label.
    EXPECT_LE(sum, earned);
    EXPECT_GE(sum, earnedBeforeTheLastPeriod);
}

TEST(FloatingGains, APurchaseShowsItsCostAndADiamondItsGain) {
    GainsWorld w(5, {});
    SetAmount(w.prefs, "coins", 5000);
    w.Seconds(2);
    ASSERT_TRUE(w.Click("ShopButton"));
    std::vector<GainsWorld::Shown> shown;
    w.Collect(shown);
    shown.clear();
    ASSERT_TRUE(w.Click("Lvl1CoinBtn"));
    w.Collect(shown);
    ASSERT_EQ(shown.size(), 1u);
    // The change of that frame: the price, less the new vehicle's first coin.
    EXPECT_EQ(shown[0].text, "-" + std::to_string(1000 - Level(1).coinsPerSecond));
    const auto* sound = w.Find("SoundHolder")->GetComponent<AudioSource>();
    EXPECT_EQ(sound->LastPlayed(), "coin");

    w.prefs.SetInt("diamonds", w.prefs.GetInt("diamonds") + 1);
    w.Frame();
    shown.clear();
    w.Collect(shown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "+1");
    // The one amount without a positive twin is still written, not negated into nonsense.
    EXPECT_EQ(FloatingGains::Signed(INT64_MIN), "-" + FormatCoins(INT64_MAX));
}

std::vector<std::string> LabelsUp(const TestWorld& w) {
    std::vector<std::string> up;
    for (int n = 1; n <= FloatingGains::kLabels; ++n)
        if (const SceneObject* o = w.Find("GainLabel" + std::to_string(n)))
            up.push_back(o->GetComponent<Text>()->GetText());
    return up;
}

// Taps in quick succession on one vehicle pay at one spot: one label adds them up.
TEST(FloatingGains, GainsAtOneSpotInQuickSuccessionAddUpInOneLabel) {
    GainsWorld w(4, {{2, 1}});
    w.Seconds(1.2);  // past the first income label
    SceneObject* vehicle = w.engine.FindFirstByTag(LevelTag(2));
    ASSERT_NE(vehicle, nullptr);
    int64_t before = w.Coins();
    for (int i = 0; i < 3; ++i) w.Tap(Vec2(vehicle->Position()));
    w.Frame();
    int64_t paid = w.Coins() - before;
    ASSERT_GT(paid, 0);
    std::vector<std::string> up = LabelsUp(w);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0], "+" + FormatCoins(paid));
}

// While a panel is open the board's labels would lie over it: the income waits, summed,
// and shows once the panel is shut.
TEST(FloatingGains, AnOpenPanelHoldsTheIncomeLabelsBackUntilItCloses) {
    GainsWorld w(6, {{1, 4}, {2, 3}});
    w.Seconds(2);
    ASSERT_TRUE(w.Click("UpgradeButton"));
    int64_t before = w.Coins();
    for (int i = 0; i < 4 * 60; ++i) {
        w.Frame();
        ASSERT_TRUE(LabelsUp(w).empty()) << "frame " << i;
    }
    ASSERT_GT(w.Coins(), before);
    int64_t earned = w.Coins() - before;
    ASSERT_TRUE(w.Click("CloseUpgrades"));
    std::vector<std::string> up = LabelsUp(w);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_GE(std::stoll(up[0].substr(1)), earned);
}

}  // namespace
}  // namespace evolve::test
