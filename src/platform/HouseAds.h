#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Ads.h"
#include "platform/Threads.h"

namespace evolve {

struct HouseAdsOptions {
    double loadDelay = 1;        // seconds of game time until a load finishes
    double fillRate = 1;         // share of loads that fill: 1 always, 0 never
    double rewardedSeconds = 5;  // the rewarded video's countdown
    uint64_t seed = 1;           // which loads fill, when the rate is between 0 and 1
};

// What the house ads have on screen now; the scene's view draws it. A creative number says
// which house ad to show (the view owns the texts: tips and the promoted game).
struct HouseAdsScreen {
    enum class Full { None, Interstitial, Rewarded };
    bool banner = false;
    uint64_t bannerCreative = 0;
    Full full = Full::None;
    uint64_t fullCreative = 0;
    double secondsLeft = 0;  // of the rewarded video's countdown
};

// Our own ads service: a desktop has no ad network, so it shows the game's own house ads.
// Loads finish after a delay of game time with a fill rate, so a seeded headless run plays the
// same ads every time. The reward event is raised on the service's own thread, like a real
// ads SDK does; Update waits until it was handed on, so the game still sees it in a fixed
// frame. Handles must not outlive the service.
class HouseAds : public ads::AdsService {
public:
    explicit HouseAds(HouseAdsOptions options = {});
    ~HouseAds() override;
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    void Initialize(const std::string& appId) override;
    std::shared_ptr<ads::BannerView> CreateBanner(const std::string& unitId, ads::AdSize size,
                                                  ads::AdPosition position) override;
    std::shared_ptr<ads::InterstitialAd> CreateInterstitial(const std::string& unitId) override;
    ads::RewardBasedVideoAd& RewardBasedVideo() override;

    // Once a frame, on the main thread, with the game time: finishes due loads and runs the
    // rewarded countdown (raising the reward when it ends).
    void Update(double gameTime);
    HouseAdsScreen Screen() const;
    // The full-screen ad's close button: a rewarded video closed before its countdown ends
    // pays nothing.
    void CloseFullScreen();
    bool Initialized() const { return initialized_; }

    // A load in flight or done: shared by the banner, interstitial and video objects.
    struct Load {
        std::string unitId;
        bool pending = false;
        bool loaded = false;
        bool fills = false;
        double readyAt = 0;
    };

private:
    class Banner;
    class Interstitial;
    class Video;
    friend class Banner;
    friend class Interstitial;
    friend class Video;

    void StartLoad(Load& load);
    void Finish(Load& load, double gameTime);
    bool ShowInterstitial(Load& load);
    ads::ShowingId ShowVideo();
    int Subscribe(ads::RewardBasedVideoAd::RewardHandler handler);
    void Unsubscribe(int id);
    void Raise(ads::ShowingId showing);
    void EventLoop();

    HouseAdsOptions options_;
    std::mt19937_64 random_;
    double now_ = 0;
    bool initialized_ = false;
    uint64_t nextCreative_ = 1;
    std::vector<std::weak_ptr<Banner>> banners_;
    std::vector<std::weak_ptr<Interstitial>> interstitials_;
    std::unique_ptr<Video> video_;

    HouseAdsScreen::Full full_ = HouseAdsScreen::Full::None;
    uint64_t fullCreative_ = 0;
    ads::ShowingId showing_ = 0;  // the rewarded showing on screen
    ads::ShowingId nextShowing_ = 1;
    double countdownEnd_ = 0;

    // The event thread and what it hands on.
    std::mutex handlersMutex_;
    std::map<int, ads::RewardBasedVideoAd::RewardHandler> handlers_;
    int nextHandler_ = 1;
    std::mutex eventsMutex_;
    std::condition_variable eventsChanged_;
    std::deque<ads::ShowingId> events_;
    uint64_t raised_ = 0;
    uint64_t delivered_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace evolve
