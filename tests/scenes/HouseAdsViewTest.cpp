// The house ads as a player meets them in the main scene: the banner strip under the bottom
// bar, the interstitial and the rewarded video with their close buttons, in game time.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Ui.h"
#include "platform/HouseAds.h"
#include "scenes/Scenes.h"
#include "services/AdController.h"
#include "state/Defaults.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

// The services outlive the scene: they are built before the world and shut down after it.
struct AdsFirst {
    HouseAds houseAds{{.loadDelay = 1, .fillRate = 1, .rewardedSeconds = 5}};
};

class AdsWorld : public AdsFirst, public TestWorld {
public:
    explicit AdsWorld(int maxLevel) {
        frameTime = 0.1;
        engine.SetService<ads::AdsService>(&houseAds);
        engine.SetService(&houseAds);
        WriteFirstLaunchDefaults(prefs);
        prefs.SetInt("maxLevel", maxLevel);
        LoadGameScene(kMainSceneIndex);
        Frames(2);
    }
    ~AdsWorld() { engine.Shutdown(); }
    SceneObject* FindAny(const std::string& name) const {
        for (SceneObject* o : engine.Objects())
            if (o->Name() == name && !o->IsDestroyed()) return o;
        return nullptr;
    }
    bool Shown(const std::string& name) const {
        SceneObject* o = FindAny(name);
        return o && o->ActiveInHierarchy();
    }
    Rect RectOf(const std::string& name) const {
        return FindAny(name)->GetComponent<UiRect>()->ScreenRect();
    }
    std::string TextOf(const std::string& name) const {
        return FindAny(name)->GetComponent<Text>()->GetText();
    }
};

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(HouseAdsView, TheBannerSitsUnderEveryButtonAndIsMarkedAsAnAd) {
    AdsWorld w(25);
    EXPECT_FALSE(w.Shown("AdBanner"));  // the load takes a second of game time
    w.Seconds(1.1);
    ASSERT_TRUE(w.Shown("AdBanner"));
    EXPECT_EQ(w.TextOf("AdBannerMarkText"), "Ad");
    EXPECT_FALSE(w.TextOf("AdBannerText").empty());
    Rect banner = w.RectOf("AdBanner");
    EXPECT_NEAR(banner.y + banner.h, 960, 0.5f);
    EXPECT_NEAR(banner.w, 540, 0.5f);
    // The limited-time button too, once it is offered.
    w.Seconds(181);
    ASSERT_TRUE(w.Shown("LimitedTimeAdBtn"));
    int buttons = 0;
    for (SceneObject* o : w.engine.Objects()) {
        if (!o->GetComponent<Button>() || !o->ActiveInHierarchy()) continue;
        ++buttons;
        EXPECT_FALSE(Overlap(o->GetComponent<UiRect>()->ScreenRect(), banner)) << o->Name();
    }
    EXPECT_GE(buttons, 8);
}

TEST(HouseAdsView, TheTenthCountedClickShowsAnInterstitialThatCloses) {
    AdsWorld w(25);
    w.Seconds(1.1);
    w.prefs.SetInt("adCounter", 9);
    ASSERT_TRUE(w.Click("MapButton2"));  // the bottom bar's buttons count
    w.Frames(2);
    EXPECT_EQ(w.prefs.GetInt("adCounter"), 11);
    ASSERT_TRUE(w.Shown("AdInterstitial"));
    EXPECT_EQ(w.TextOf("AdInterstitialMarkText"), "Ad");
    // While it is open nothing under it takes a press.
    Rect upgrade = w.RectOf("UpgradeButton");
    EXPECT_NE(w.engine.Ui().HitTest(upgrade.Center()), w.FindAny("UpgradeButton"));
    ASSERT_TRUE(w.Click("CloseInterstitial"));
    w.Frame();
    EXPECT_FALSE(w.Shown("AdInterstitial"));
    EXPECT_EQ(w.prefs.GetInt("adCounter"), 11);
}

TEST(HouseAdsView, TheRewardedVideoCountsDownFiveSecondsAndAClosedOnePaysNothing) {
    AdsWorld w(25);
    w.prefs.SetInt("diamonds", 0);
    w.Seconds(181);
    ASSERT_TRUE(w.Shown("LimitedTimeAdBtn"));
    ASSERT_TRUE(w.Click("LimitedTimeAdBtn"));
    w.Frame();
    ASSERT_TRUE(w.Shown("AdRewarded"));
    EXPECT_EQ(w.TextOf("AdRewardedMarkText"), "Ad");
    EXPECT_EQ(w.TextOf("AdRewardedCounter"), "5");
    w.Seconds(2.55);
    EXPECT_EQ(w.TextOf("AdRewardedCounter"), "3");
    EXPECT_EQ(w.prefs.GetInt("diamonds"), 0);
    w.Seconds(2.6);
    w.Frames(2);  // the reward comes through the main-thread queue, then the board pays
    EXPECT_FALSE(w.Shown("AdRewarded"));
    EXPECT_EQ(w.prefs.GetInt("diamonds"), 3);

    // The next one, closed before its end: no diamonds, then or later.
    w.Seconds(1.1);  // the next video has loaded meanwhile
    auto* ads = w.FindAny("GameController")->GetComponent<AdController>();
    ASSERT_TRUE(ads->RewardedVideoLoaded());
    ads->ShowRewardedAdForGas();
    w.Frame();
    ASSERT_TRUE(w.Shown("AdRewarded"));
    w.Seconds(2);
    ASSERT_TRUE(w.Click("CloseRewarded"));
    w.Seconds(6);
    EXPECT_FALSE(w.Shown("AdRewarded"));
    EXPECT_EQ(w.prefs.GetInt("diamonds"), 3);
}

}  // namespace
}  // namespace evolve::test
