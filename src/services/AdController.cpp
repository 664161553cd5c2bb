#include "services/AdController.h"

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
    // reaches the controller through the main-thread queue and a checked handle.
    Engine* engine = &GetEngine();
    ObjectRef self = Object().Ref();
    rewardBasedVideo->Show([engine, self] {
        engine->PostToMainThread([self] {
            if (AdController* ad = self.Get<AdController>())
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
