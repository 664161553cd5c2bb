#include "services/AdController.h"

#include <cstdint>
#include <limits>
#include <string>

#include "board/DragAndDrop.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/ui/Ui.h"
#include "platform/Amount.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Settings.h"
#include "services/PromotionStream.h"
#include "progression/Manager.h"
#include "progression/SaturatingMath.h"
#include "state/PrefKeys.h"

namespace evolve {
// Copies only the two scene references. Ads, subscription and waiting rewards belong to one
// controller, so a copy starts without them and gets its own in OnCreate.
AdController::AdController(const AdController& other)
    : Component(other),
      limitedTimeAdBtn(other.limitedTimeAdBtn),
      counter(other.counter) {}

// May return null, so each caller checks. The flag keeps the warning to one per controller.
ads::AdsService* AdController::Service() {
    ads::AdsService* service = GetEngine().Service<ads::AdsService>();
    if (!service && !missingLogged_) {
        missingLogged_ = true;
        Log::Warn("AdController: no ads service; no ads in this scene");
    }
    return service;
}

void AdController::OnCreate() {
    adcount = Prefs().GetInt(keys::kAdCounter);
    RequestBanner();
    RequestInterstitial();
    ads::AdsService* service = Service();
    // Without a service rewardBasedVideo stays null, and the rewarded methods test for that and do
    // nothing.
    if (!service) return;
    service->Initialize(SettingsOf(GetEngine()).adsAppId);
    rewardBasedVideo = &service->RewardBasedVideo();
    // The event comes on the service's thread: it only carries the showing over to the main
    // thread, where a checked handle finds this controller if it is still there.
    Engine* engine = &GetEngine();
    ObjectRef self = Object().Ref();
    subscription_ = rewardBasedVideo->SubscribeRewarded(
        [engine, self](const void*, const ads::Reward&, ads::ShowingId showing) {
            engine->PostToMainThread([self, showing] {
                if (AdController* ad = self.Get<AdController>()) ad->RewardArrived(showing);
            });
        });
    RequestRewardBasedVideo();
}

void AdController::OnDestroy() {
    // Unsubscribes before the pointer is dropped; an id of 0 means there is no subscription.
    if (rewardBasedVideo && subscription_ != 0) rewardBasedVideo->Unsubscribe(subscription_);
    subscription_ = 0;
    rewardBasedVideo = nullptr;
    if (bannerView) bannerView->Destroy();
    if (interstitial) interstitial->Destroy();
    bannerView.reset();
    interstitial.reset();
}

// Only the count's place among the tens matters (each tenth click tries an ad): at the top of
// the 32-bit range it goes on from the same place in the teens instead of overflowing.
int32_t AdController::NextCount(int32_t count) {
    if (count < std::numeric_limits<int32_t>::max()) return count + 1;
    return int32_t(10 + (int64_t(count) + 1) % 10);
}

void AdController::OnFrame() {
    PreferenceStore& prefs = Prefs();
    // Read afresh each frame because OnClick writes the count to the preferences. Zero is also a
    // multiple of ten, hence the lower bound below. A count of 10 is stored back as 11, and nine
    // more clicks reach 20.
    adcount = prefs.GetInt(keys::kAdCounter);
    // The count moves past each multiple of ten in the frame that finds it, ready interstitial
    // or not, so one multiple gives at most one.
    if (adcount >= 1 && adcount % 10 == 0) {
        ShowVideoAd();
        ++adcount;
        prefs.SetInt(keys::kAdCounter, adcount);
    }
    // started holds off further waits until LimitedAd runs out and clears it. If the offer is
    // taken it stays set, so this controller makes no second offer.
    if (RewardedVideoLoaded() && !started) StartRoutine(waitXSeconds(kLimitedWait));
}

void AdController::RequestBanner() {
    ads::AdsService* service = Service();
    if (!service) return;
    // The old banner leaves the screen before the new one takes its place.
    if (bannerView) bannerView->Destroy();
    bannerView = service->CreateBanner(SettingsOf(GetEngine()).adsBannerId,
                                       service->StandardBanner(), ads::AdPosition::Bottom);
    if (bannerView) bannerView->LoadAd(ads::AdRequest{});
}

void AdController::RequestInterstitial() {
    ads::AdsService* service = Service();
    if (!service) return;
    if (interstitial) interstitial->Destroy();
    interstitial = service->CreateInterstitial(SettingsOf(GetEngine()).adsInterstitialId);
    if (interstitial) interstitial->LoadAd(ads::AdRequest{});
}

void AdController::RequestRewardBasedVideo() {
    if (!rewardBasedVideo) return;
    rewardBasedVideo->LoadAd(ads::AdRequest{}, SettingsOf(GetEngine()).adsRewardedId);
}

void AdController::ShowVideoAd() {
    if (!interstitial || !interstitial->IsLoaded()) return;
    interstitial->Show();
    RequestInterstitial();
}

bool AdController::RewardedVideoLoaded() const {
    return rewardBasedVideo && rewardBasedVideo->IsLoaded();
}

void AdController::ShowRewardedAdForManager() {
    if (!rewardBasedVideo) return;
    // The reward is handled in a task posted to the main thread, so the purpose is on record
    // before RewardArrived looks for it.
    Watch(rewardBasedVideo->Show(), Purpose::Manager);
    RequestRewardBasedVideo();  // the next video loads while this one plays
}

void AdController::ShowRewardedAdForGas() {
    if (!rewardBasedVideo) return;
    Watch(rewardBasedVideo->Show(), Purpose::Gas);
    RequestRewardBasedVideo();
}

// Keyed by showing, so a manager video and a gas video waiting together are each paid for their
// own purpose. A showing of 0 is not recorded.
void AdController::Watch(ads::ShowingId showing, Purpose purpose) {
    if (showing != 0) watching_[showing] = purpose;
}

void AdController::RewardArrived(ads::ShowingId showing) {
    auto it = watching_.find(showing);
    if (it == watching_.end()) {
        Log::Warn("AdController: a reward for showing " + std::to_string(showing) +
                  " that is not waiting for one; nothing paid");
        return;
    }
    // Copied first, as erasing invalidates the iterator. Erasing before paying means a repeated
    // event for the same showing ends in the warning above and pays once.
    Purpose purpose = it->second;
    watching_.erase(it);
    if (purpose == Purpose::Manager)
        HandleRewardBasedVideoRewardedForManager();
    else
        HandleRewardBasedVideoRewardedForGas();
}

void AdController::HandleRewardBasedVideoRewardedForManager() {
    PreferenceStore& prefs = Prefs();
    SetAmount(prefs, keys::kCoins,
              SaturatingAdd(GetAmount(prefs, keys::kCoins), Manager::coinForAds));
}

void AdController::HandleRewardBasedVideoRewardedForGas() {
    // Only raises a flag; the diamond count itself is not changed here.
    DragAndDrop::increaseDiamondCountFromAd = true;
}

void AdController::OnLimitedAdClicked() {
    if (SceneObject* b = limitedTimeAdBtn.Get()) b->SetActive(false);
    StopAllRoutines();  // ends the countdown before it clears `started`: the offer is used
    ShowRewardedAdForGas();
}

void AdController::OnClick() {
    adcount = NextCount(Prefs().GetInt(keys::kAdCounter));
    Prefs().SetInt(keys::kAdCounter, adcount);
}

// Waits in whole seconds, rounding a fraction up: 2.5 takes three waits. Zero or less goes
// straight on to the offer.
Routine AdController::waitXSeconds(float x) {
    started = true;
    int tempTime = 0;
    while (float(tempTime) < x) {
        co_await WaitSeconds{1};
        ++tempTime;
    }
    StartRoutine(LimitedAd());
}

Routine AdController::LimitedAd() {
    if (SceneObject* b = limitedTimeAdBtn.Get()) b->SetActive(true);
    int timeTemp = 0;
    for (;;) {
        co_await WaitSeconds{1};
        // The text first changes after one second. With an offer of 10 seconds it would read 9
        // then, and 0 after the tenth, when the button is hidden.
        if (Text* t = counter.Get<Text>()) t->SetText(std::to_string(kLimitedOffer - 1 - timeTemp));
        ++timeTemp;
        if (timeTemp >= kLimitedOffer) {
            // Lets OnFrame begin a new wait, so an offer that was ignored comes round again while
            // a video is loaded.
            started = false;
            if (SceneObject* b = limitedTimeAdBtn.Get()) b->SetActive(false);
            StopAllRoutines();
            co_return;
        }
    }
}

}  // namespace evolve
