#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace evolve::ads {

// An ad request with nothing added: no keywords, targeting or extras.
struct AdRequest {};

struct AdSize {
    int width = 320;
    int height = 50;
};

enum class AdPosition { Bottom };

struct Reward {
    std::string type;
    double amount = 0;
};

// A banner view: shown at its position once a load fills it.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    // Takes the banner off the screen for good; the handle is inert afterwards.
    virtual void Destroy() = 0;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows it full screen; false when it is not loaded (nothing shows).
    virtual bool Show() = 0;
    virtual void Destroy() = 0;
};

// Which showing of the rewarded video a reward belongs to; 0 is no showing.
using ShowingId = uint64_t;

// The service's single rewarded-video object.
class RewardBasedVideoAd {
public:
    // Raised on the ads service's own thread, never on the main thread: a handler only hands
    // the event on (to the main-thread queue). sender is the video object.
    using RewardHandler =
        std::function<void(const void* sender, const Reward& reward, ShowingId showing)>;

    virtual ~RewardBasedVideoAd() = default;
    virtual void LoadAd(const AdRequest& request, const std::string& unitId) = 0;
    virtual bool IsLoaded() const = 0;
    // Starts a showing of the loaded video (which it uses up); 0 when none is loaded.
    virtual ShowingId Show() = 0;
    // After Unsubscribe returns the handler never runs again.
    virtual int SubscribeRewarded(RewardHandler handler) = 0;
    virtual void Unsubscribe(int subscription) = 0;
};

// A mobile-style advertising service. Every call comes from the main thread; only the reward
// event comes from elsewhere.
class AdsService {
public:
    virtual ~AdsService() = default;
    virtual void Initialize(const std::string& appId) = 0;
    virtual AdSize StandardBanner() const { return {}; }
    virtual std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                                     AdPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
    virtual RewardBasedVideoAd& RewardBasedVideo() = 0;
};

}  // namespace evolve::ads
