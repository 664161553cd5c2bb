#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "platform/Ads.h"
#include "platform/RewardedVideoOffer.h"

namespace evolve {

// Runs the main scene's advertising: the bottom banner, an interstitial at every tenth counted
// click, the rewarded videos (the offline earnings, or the three-diamond bonus) and the
// limited-time ad button that is offered for 180 s after every 180 s while a video is ready.
class AdController : public Component, public RewardedVideoOffer {
    EVOLVE_COMPONENT(AdController)
public:
    static constexpr float kLimitedWait = 180;  // seconds hidden before the button is offered
    static constexpr int kLimitedOffer = 180;   // seconds the button is offered

    std::shared_ptr<ads::InterstitialAd> interstitial;
    std::shared_ptr<ads::BannerView> bannerView;
    ObjectRef limitedTimeAdBtn;  // shown while the limited-time offer runs
    ObjectRef counter;           // its seconds left
    bool started = false;
    // The ads service's single rewarded-video object (taken from the service at creation).
    ads::RewardBasedVideoAd* rewardBasedVideo = nullptr;
    int32_t adcount = 0;

    AdController() = default;
    // A copy is a new controller: no handles, no showings, no subscription of its own.
    AdController(const AdController& other);
    AdController& operator=(const AdController&) = delete;  // never set to another's values

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

    void RequestBanner();
    void RequestInterstitial();
    void RequestRewardBasedVideo();
    void ReqBanner() { RequestBanner(); }
    void ReqVideoAd() { RequestInterstitial(); }
    void ReqRewardedAd() { RequestRewardBasedVideo(); }
    void ShowVideoAd();
    void ShowRewardedAdForManager() override;
    void ShowRewardedAdForGas();
    void HandleRewardBasedVideoRewardedForManager();
    void HandleRewardBasedVideoRewardedForGas();
    // Bound to the limited-time ad button.
    void OnLimitedAdClicked();
    // Bound to the buttons whose clicks count toward the interstitial.
    void OnClick();
    // The click count after `count`, never beyond the 32-bit range.
    static int32_t NextCount(int32_t count);

    bool RewardedVideoLoaded() const override;

private:
    enum class Purpose { Manager, Gas };

    ads::AdsService* Service();
    void Watch(ads::ShowingId showing, Purpose purpose);
    // On the main thread: a reward of the service's event, for one showing.
    void RewardArrived(ads::ShowingId showing);
    Routine waitXSeconds(float x);
    Routine LimitedAd();

    // The showings whose reward has not come yet; a reward pays the purpose of its own showing,
    // once.
    std::map<ads::ShowingId, Purpose> watching_;
    int subscription_ = 0;
    bool missingLogged_ = false;
};

}  // namespace evolve
