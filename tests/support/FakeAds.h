/*
 * Stands in for the ads service and records what the code under test does with it. The lists share
 * ownership of each banner and interstitial created, so a test can still inspect an ad that its
 * user has dropped. For interstitials and the video, LoadAd sets the loaded state from the fill
 * flag and a successful Show() uses it up, so another showing needs another load. Video rewards
 * are separate: the test passes a showing's id to Reward(), which calls the subscribed handlers.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Ads.h"

namespace evolve::test {

// An ads service whose loads finish when the test says so and whose rewards come from a real
// other thread, as a real service's do.
class FakeAds : public ads::AdsService {
public:
    struct Banner : ads::BannerView {
        int loads = 0;
        bool destroyed = false;
        void LoadAd(const ads::AdRequest&) override { ++loads; }
        void Destroy() override { destroyed = true; }
    };
    struct Interstitial : ads::InterstitialAd {
        // When false, a load is still counted but leaves the ad unloaded, even if it was loaded
        // before.
        bool fills = true;
        bool loaded = false;
        int loads = 0;
        int shows = 0;
        bool destroyed = false;
        void LoadAd(const ads::AdRequest&) override {
            ++loads;
            loaded = fills;
        }
        // Destruction outranks loading, so Show() after Destroy() returns false and is not
        // counted.
        bool IsLoaded() const override { return loaded && !destroyed; }
        bool Show() override {
            if (!IsLoaded()) return false;
            loaded = false;
            ++shows;
            return true;
        }
        void Destroy() override { destroyed = true; }
    };
    struct Video : ads::RewardBasedVideoAd {
        bool fills = true;  // a load makes it loaded at once
        bool loaded = false;
        int loads = 0;
        int shows = 0;
        // Starts at 1 because Show() returns 0 for "nothing shown". Load, show, show gives 1 and
        // then 0; after another load the next id is 2.
        ads::ShowingId next = 1;
        std::string unitId;
        std::map<int, RewardHandler> handlers;
        int nextHandler = 1;

        void LoadAd(const ads::AdRequest&, const std::string& unit) override {
            ++loads;
            unitId = unit;
            loaded = fills;
        }
        bool IsLoaded() const override { return loaded; }
        ads::ShowingId Show() override {
            if (!loaded) return 0;
            loaded = false;
            ++shows;
            return next++;
        }
        int SubscribeRewarded(RewardHandler handler) override {
            handlers[nextHandler] = std::move(handler);
            return nextHandler++;
        }
        void Unsubscribe(int id) override { handlers.erase(id); }
        // Raises the reward of a showing on a thread of its own.
        void Reward(ads::ShowingId showing) {
            // The id is passed on unchecked, so a test can also reward an old or unknown showing.
            // Handlers run in the order they subscribed, since the map is sorted by rising id.
            std::thread t([this, showing] {
                for (auto& [id, h] : handlers) h(this, ads::Reward{"coins", 1}, showing);
            });
            // Joining means every handler has finished when Reward() returns. A caller must not
            // hold a lock that a handler needs, or both threads wait forever.
            t.join();
        }
    };

    std::string appId;
    // Copied into each interstitial at creation; a later change affects only those created after
    // it.
    bool interstitialsFill = true;
    std::vector<std::shared_ptr<Banner>> banners;
    std::vector<std::shared_ptr<Interstitial>> interstitials;
    Video video;

    void Initialize(const std::string& id) override { appId = id; }
    std::shared_ptr<ads::BannerView> CreateBanner(const std::string&, ads::AdSize,
                                                  ads::AdPosition) override {
        banners.push_back(std::make_shared<Banner>());
        return banners.back();
    }
    std::shared_ptr<ads::InterstitialAd> CreateInterstitial(const std::string&) override {
        interstitials.push_back(std::make_shared<Interstitial>());
        interstitials.back()->fills = interstitialsFill;
        return interstitials.back();
    }
    ads::RewardBasedVideoAd& RewardBasedVideo() override { return video; }

    int InterstitialShows() const {
        int n = 0;
        // Counts destroyed interstitials too, since the list keeps them.
        for (const auto& i : interstitials) n += i->shows;
        return n;
    }
};

}  // namespace evolve::test
