#include "services/AdController.h"

#include <memory>

#include "engine/Engine.h"
#include "platform/Amount.h"
#include "platform/PreferenceStore.h"
#include "progression/Manager.h"
#include "progression/SaturatingMath.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

RewardedVideo& NoVideo() {
    static RewardedVideo none;
    return none;
}

}  // namespace

void AdController::OnCreate() {
    if (!rewardBasedVideo) {
        RewardedVideo* service = GetEngine().Service<RewardedVideo>();
        rewardBasedVideo = service ? service : &NoVideo();
    }
}

void AdController::ShowRewardedAdForManager() {
    if (!rewardBasedVideo) return;
    // The reward may arrive on the ads service's thread and after this scene is gone: it
    // reaches the controller through the main-thread queue and a checked handle. A service
    // that reports the same reward twice still pays this showing only once; the flag is only
    // touched on the main thread.
    Engine* engine = &GetEngine();
    ObjectRef self = Object().Ref();
    auto paid = std::make_shared<bool>(false);
    rewardBasedVideo->Show([engine, self, paid] {
        engine->PostToMainThread([self, paid] {
            if (*paid) return;
            AdController* ad = self.Get<AdController>();
            if (!ad) return;
            *paid = true;
            ad->HandleRewardBasedVideoRewardedForManager();
        });
    });
}

void AdController::HandleRewardBasedVideoRewardedForManager() {
    PreferenceStore& prefs = Prefs();
    SetAmount(prefs, keys::kCoins,
              SaturatingAdd(GetAmount(prefs, keys::kCoins), Manager::coinForAds));
}

}  // namespace evolve
