// The ads controller against a fake ads service: the interstitial rule, the two rewarded
// videos and their showings, and the limited-time button's cycle in game time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/DragAndDrop.h"
#include "engine/ui/Ui.h"
#include "platform/Amount.h"
#include "progression/Manager.h"
#include "services/AdController.h"
#include "support/FakeAds.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

// The game controller with its ads controller, the limited-time button and its counter.
struct AdWorld : TestWorld {
    FakeAds ads;
    SceneObject* holder = nullptr;
    SceneObject* button = nullptr;
    SceneObject* counter = nullptr;

    explicit AdWorld(int storedCount = 1, bool videosFill = true, bool interstitialsFill = true) {
        frameTime = 0.25;  // whole seconds are whole frames
        prefs.SetInt("adCounter", storedCount);
        prefs.SetString("coins", "100");
        ads.video.fills = videosFill;
        ads.interstitialsFill = interstitialsFill;
        engine.SetService<ads::AdsService>(&ads);
        holder = engine.CreateObject("GameController");
        button = engine.CreateObject("LimitedTimeAdBtn");
        button->SetActive(false);
        counter = engine.CreateObject("Counter", button);
        counter->AddComponent<Text>()->SetText("180");
        AdController* c = holder->AddComponent<AdController>();
        c->limitedTimeAdBtn = button;
        c->counter = counter;
        DragAndDrop::increaseDiamondCountFromAd = false;
        Manager::coinForAds = 0;
        Frame();
    }
    ~AdWorld() {
        engine.Shutdown();  // the controller lets go of the fake service before it goes
        DragAndDrop::increaseDiamondCountFromAd = false;
    }
    AdController& Ad() { return *holder->GetComponent<AdController>(); }
    int64_t Coins() { return GetAmount(prefs, "coins"); }
    std::string CounterText() { return counter->GetComponent<Text>()->GetText(); }
};

TEST(AdController, RequestsEverythingAtCreationWithTheSettingsIds) {
    AdWorld w;
    EXPECT_EQ(w.ads.appId, "evolve-local-app");
    ASSERT_EQ(w.ads.banners.size(), 1u);
    EXPECT_EQ(w.ads.banners[0]->loads, 1);
    ASSERT_EQ(w.ads.interstitials.size(), 1u);
    EXPECT_EQ(w.ads.interstitials[0]->loads, 1);
    EXPECT_EQ(w.ads.video.loads, 1);
    EXPECT_EQ(w.ads.video.unitId, "evolve-local-rewarded");
    // A new banner or interstitial releases the one it replaces.
    w.Ad().ReqBanner();
    w.Ad().ReqVideoAd();
    EXPECT_TRUE(w.ads.banners[0]->destroyed);
    EXPECT_FALSE(w.ads.banners[1]->destroyed);
    EXPECT_TRUE(w.ads.interstitials[0]->destroyed);
    EXPECT_EQ(w.ads.interstitials[1]->loads, 1);
}

TEST(AdController, EachMultipleOfTenTriesOneInterstitialAndMovesTheCountOn) {
    struct Case {
        int stored;
        bool fills;
        int shows;
        int after;
    };
    const Case cases[] = {
        {10, true, 1, 11}, {20, true, 1, 21}, {30, true, 1, 31},
        {10, false, 0, 11},  // nothing loaded: nothing shows, the count still moves on
        {0, true, 0, 0},     {-10, true, 0, -10}, {9, true, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        AdWorld w(c.stored, true, c.fills);  // its first frame has run
        FakeAds::Interstitial* first = w.ads.interstitials[0].get();
        w.Frames(3);  // one multiple gives at most one interstitial
        EXPECT_EQ(w.ads.InterstitialShows(), c.shows);
        EXPECT_EQ(w.prefs.GetInt("adCounter"), c.after);
        if (c.shows) {
            // Shown, released and replaced by a fresh one.
            EXPECT_TRUE(first->destroyed);
            EXPECT_EQ(w.ads.interstitials.back()->loads, 1);
        }
    }
}

TEST(AdController, FromTheFirstLaunchCountTheNinthClickBringsTheInterstitial) {
    AdWorld w(1);
    for (int i = 0; i < 8; ++i) w.Ad().OnClick();
    w.Frame();
    EXPECT_EQ(w.ads.InterstitialShows(), 0);
    w.Ad().OnClick();
    EXPECT_EQ(w.prefs.GetInt("adCounter"), 10);
    w.Frame();
    EXPECT_EQ(w.ads.InterstitialShows(), 1);
    EXPECT_EQ(w.prefs.GetInt("adCounter"), 11);
}

// A stored count at the top of the 32-bit range: the next click keeps its place among the
// tens (2147483648 would end in 8) and the tenth after it still brings the interstitial.
TEST(AdController, AClickAtTheTopOfTheRangeGoesOnInTheSamePlaceAmongTheTens) {
    AdWorld w(2147483646);
    w.Ad().OnClick();
    EXPECT_EQ(w.prefs.GetInt("adCounter"), 2147483647);
    w.Ad().OnClick();
    EXPECT_EQ(w.prefs.GetInt("adCounter"), 18);
    w.Ad().OnClick();
    w.Ad().OnClick();
    w.Frame();
    EXPECT_EQ(w.ads.InterstitialShows(), 1);
    EXPECT_EQ(w.prefs.GetInt("adCounter"), 21);
}

TEST(AdController, EachRewardPaysThePurposeOfItsOwnShowingOnce) {
    AdWorld w;
    Manager::coinForAds = 50;
    w.Ad().ShowRewardedAdForManager();  // showing 1
    EXPECT_EQ(w.ads.video.loads, 2);    // the next video is asked for at once
    w.ads.video.Reward(1);
    w.Frame();
    EXPECT_EQ(w.Coins(), 150);
    EXPECT_FALSE(DragAndDrop::increaseDiamondCountFromAd);

    w.Ad().ShowRewardedAdForManager();  // showing 2 pays again, once
    w.ads.video.Reward(2);
    w.ads.video.Reward(2);  // reported twice
    w.ads.video.Reward(1);  // late, for a showing already paid
    w.Frame();
    EXPECT_EQ(w.Coins(), 200);

    w.Ad().ShowRewardedAdForGas();  // showing 3: the diamonds only
    w.ads.video.Reward(3);
    w.Frame();
    EXPECT_EQ(w.Coins(), 200);
    EXPECT_TRUE(DragAndDrop::increaseDiamondCountFromAd);
    DragAndDrop::increaseDiamondCountFromAd = false;

    // A showing whose reward never comes (closed early) pays nothing; a reward for a showing
    // that never happened pays nothing either.
    w.Ad().ShowRewardedAdForGas();  // showing 4, closed
    LogCapture log;
    w.ads.video.Reward(99);
    w.Frames(2);
    EXPECT_FALSE(DragAndDrop::increaseDiamondCountFromAd);
    EXPECT_EQ(w.Coins(), 200);
    EXPECT_TRUE(log.Contains({"showing 99", "nothing paid"}));
}

TEST(AdController, ARewardAfterTheControllerLeftPaysNothing) {
    AdWorld w;
    Manager::coinForAds = 50;
    w.Ad().ShowRewardedAdForManager();
    w.engine.Destroy(w.holder);
    w.Frame();
    EXPECT_TRUE(w.ads.video.handlers.empty());  // unsubscribed when it left
    w.ads.video.Reward(1);
    w.Frames(2);
    EXPECT_EQ(w.Coins(), 100);
}

TEST(AdController, LimitedTimeButtonIsHiddenFor180SecondsThenCountsDownFrom179) {
    AdWorld w;
    w.Seconds(179.5);
    EXPECT_FALSE(w.button->ActiveSelf());
    EXPECT_TRUE(w.Ad().started);
    w.Seconds(1);
    ASSERT_TRUE(w.button->ActiveSelf());
    EXPECT_EQ(w.CounterText(), "180");  // the scene's text until the first step
    std::vector<std::string> seen;
    for (int s = 0; s < 180 && w.button->ActiveSelf(); ++s) {
        w.Seconds(1);
        seen.push_back(w.CounterText());
    }
    ASSERT_EQ(seen.size(), 180u);
    EXPECT_EQ(seen.front(), "179");
    EXPECT_EQ(seen[1], "178");
    EXPECT_EQ(seen.back(), "0");
    // Hidden in the step that writes 0, and the wait starts again while a video is loaded.
    EXPECT_FALSE(w.button->ActiveSelf());
    w.Frame();
    EXPECT_TRUE(w.Ad().started);
    w.Seconds(181);
    EXPECT_TRUE(w.button->ActiveSelf());
}

TEST(AdController, ATapUsesTheLimitedOfferForTheRestOfTheScene) {
    AdWorld w;
    w.Seconds(185);
    ASSERT_TRUE(w.button->ActiveSelf());
    w.Ad().OnLimitedAdClicked();
    EXPECT_FALSE(w.button->ActiveSelf());
    EXPECT_EQ(w.ads.video.shows, 1);
    w.ads.video.Reward(1);
    w.Frame();
    EXPECT_TRUE(DragAndDrop::increaseDiamondCountFromAd);
    // Later videos load, the countdown never comes back.
    std::string last = w.CounterText();
    w.Seconds(600);
    EXPECT_TRUE(w.ads.video.IsLoaded());
    EXPECT_FALSE(w.button->ActiveSelf());
    EXPECT_TRUE(w.Ad().started);
    EXPECT_EQ(w.CounterText(), last);
}

TEST(AdController, WithoutALoadedVideoTheLimitedButtonNeverShows) {
    AdWorld w(1, false);
    w.Seconds(400);
    EXPECT_FALSE(w.button->ActiveSelf());
    EXPECT_FALSE(w.Ad().started);
}

TEST(AdController, WithoutAnAdsServiceNothingBreaks) {
    TestWorld w;
    LogCapture log;
    SceneObject* o = w.engine.CreateObject("GameController");
    AdController* c = o->AddComponent<AdController>();
    w.Frames(3);
    EXPECT_FALSE(c->RewardedVideoLoaded());
    c->ShowRewardedAdForManager();
    c->OnLimitedAdClicked();
    w.Frames(2);
    EXPECT_TRUE(log.Contains({"no ads service"}));
}

}  // namespace
}  // namespace evolve::test
