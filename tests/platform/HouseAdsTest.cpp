// The house ads service: loads in game time with a fill rate, full-screen ads, the rewarded
// countdown and its reward raised on the service's own thread, once per finished showing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HouseAds.h"

namespace evolve::test {
namespace {

struct Rewards {
    std::mutex mutex;
    std::vector<ads::ShowingId> showings;
    std::vector<std::thread::id> threads;
    void Listen(ads::RewardBasedVideoAd& video) {
        video.SubscribeRewarded([this](const void*, const ads::Reward&, ads::ShowingId s) {
            std::lock_guard lock(mutex);
            showings.push_back(s);
            threads.push_back(std::this_thread::get_id());
        });
    }
    std::vector<ads::ShowingId> Seen() {
        std::lock_guard lock(mutex);
        return showings;
    }
};

TEST(HouseAds, LoadsFinishAfterTheDelayOfGameTime) {
    HouseAds ads({.loadDelay = 1.5});
    ads.Update(10);
    auto banner = ads.CreateBanner("b", ads.StandardBanner(), ads::AdPosition::Bottom);
    auto inter = ads.CreateInterstitial("i");
    banner->LoadAd({});
    inter->LoadAd({});
    ads.RewardBasedVideo().LoadAd({}, "v");
    ads.Update(11.4);
    EXPECT_FALSE(ads.Screen().banner);
    EXPECT_FALSE(inter->IsLoaded());
    EXPECT_FALSE(ads.RewardBasedVideo().IsLoaded());
    ads.Update(11.5);
    EXPECT_TRUE(ads.Screen().banner);
    EXPECT_TRUE(inter->IsLoaded());
    EXPECT_TRUE(ads.RewardBasedVideo().IsLoaded());
    // A released banner leaves the screen; the newest live one is the one shown.
    auto second = ads.CreateBanner("b", ads.StandardBanner(), ads::AdPosition::Bottom);
    banner->Destroy();
    EXPECT_FALSE(ads.Screen().banner);
    second->LoadAd({});
    ads.Update(13);
    EXPECT_TRUE(ads.Screen().banner);
    second.reset();  // a handle let go of is released too
    EXPECT_FALSE(ads.Screen().banner);
}

TEST(HouseAds, TheDelayCountsFromTheRequestEvenAfterAStretchWithoutUpdates) {
    // The main scene's view updates the service; a puzzle visit of 30 s has none, and the
    // new main scene asks for its ads before its view's first update.
    double now = 10;
    HouseAds ads({.loadDelay = 1.5, .gameTime = [&now] { return now; }});
    ads.Update(now);
    now = 40;
    auto banner = ads.CreateBanner("b", ads.StandardBanner(), ads::AdPosition::Bottom);
    auto inter = ads.CreateInterstitial("i");
    banner->LoadAd({});
    inter->LoadAd({});
    ads.RewardBasedVideo().LoadAd({}, "v");
    for (double t : {40.0, 41.4}) {
        ads.Update(t);
        EXPECT_FALSE(ads.Screen().banner) << t;
        EXPECT_FALSE(inter->IsLoaded()) << t;
        EXPECT_FALSE(ads.RewardBasedVideo().IsLoaded()) << t;
    }
    ads.Update(41.5);
    EXPECT_TRUE(ads.Screen().banner);
    EXPECT_TRUE(inter->IsLoaded());
    EXPECT_TRUE(ads.RewardBasedVideo().IsLoaded());
}

TEST(HouseAds, TheFillRateDecidesWhichLoadsFillTheSameForTheSameSeed) {
    auto run = [](double fill, uint64_t seed) {
        HouseAds ads({.loadDelay = 0, .fillRate = fill, .seed = seed});
        std::vector<bool> filled;
        for (int i = 0; i < 40; ++i) {
            ads.RewardBasedVideo().LoadAd({}, "v");
            ads.Update(i);
            filled.push_back(ads.RewardBasedVideo().IsLoaded());
        }
        return filled;
    };
    auto count = [](const std::vector<bool>& v) { return std::count(v.begin(), v.end(), true); };
    EXPECT_EQ(count(run(1, 1)), 40);
    EXPECT_EQ(count(run(0, 1)), 0);
    auto half = run(0.5, 7);
    EXPECT_EQ(half, run(0.5, 7));
    EXPECT_GT(count(half), 5);
    EXPECT_LT(count(half), 35);
}

TEST(HouseAds, ARewardedVideoPaysOnlyWhenItsCountdownEnds) {
    HouseAds ads({.loadDelay = 0, .rewardedSeconds = 5});
    Rewards rewards;
    rewards.Listen(ads.RewardBasedVideo());
    auto& video = ads.RewardBasedVideo();
    EXPECT_EQ(video.Show(), 0u);  // nothing loaded: nothing shows
    video.LoadAd({}, "v");
    ads.Update(1);
    ads::ShowingId first = video.Show();
    ASSERT_NE(first, 0u);
    EXPECT_FALSE(video.IsLoaded());  // a video plays once
    EXPECT_EQ(ads.Screen().full, HouseAdsScreen::Full::Rewarded);
    ads.Update(3);
    EXPECT_DOUBLE_EQ(ads.Screen().secondsLeft, 3);
    EXPECT_TRUE(rewards.Seen().empty());
    ads.Update(6);
    EXPECT_EQ(ads.Screen().full, HouseAdsScreen::Full::None);
    // Raised (and handed on) before Update returns, on the service's thread.
    ASSERT_EQ(rewards.Seen(), std::vector<ads::ShowingId>{first});
    EXPECT_NE(rewards.threads[0], std::this_thread::get_id());

    // Closed before the end: no reward, then or later.
    video.LoadAd({}, "v");
    ads.Update(7);
    ads::ShowingId second = video.Show();
    ASSERT_GT(second, first);
    ads.Update(9);
    ads.CloseFullScreen();
    ads.Update(20);
    EXPECT_EQ(rewards.Seen().size(), 1u);
}

TEST(HouseAds, AnInterstitialShowsOnceAndNeverOverAnotherFullScreenAd) {
    HouseAds ads({.loadDelay = 0});
    auto a = ads.CreateInterstitial("i");
    auto b = ads.CreateInterstitial("i");
    a->LoadAd({});
    b->LoadAd({});
    ads.Update(1);
    EXPECT_TRUE(a->Show());
    EXPECT_FALSE(a->Show());
    EXPECT_FALSE(b->Show());  // one full-screen ad at a time
    EXPECT_EQ(ads.Screen().full, HouseAdsScreen::Full::Interstitial);
    a->Destroy();  // released while on screen: the showing goes on until closed
    EXPECT_EQ(ads.Screen().full, HouseAdsScreen::Full::Interstitial);
    ads.CloseFullScreen();
    EXPECT_TRUE(b->Show());
}

TEST(HouseAds, AnUnsubscribedHandlerNeverRunsAgain) {
    HouseAds ads({.loadDelay = 0, .rewardedSeconds = 1});
    std::atomic<int> calls{0};
    auto& video = ads.RewardBasedVideo();
    int id = video.SubscribeRewarded([&](const void*, const ads::Reward&, ads::ShowingId) {
        ++calls;
    });
    video.LoadAd({}, "v");
    ads.Update(1);
    video.Show();
    video.Unsubscribe(id);
    ads.Update(5);
    EXPECT_EQ(calls.load(), 0);
}

}  // namespace
}  // namespace evolve::test
