#pragma once

#include <functional>

#include "engine/Component.h"

namespace evolve {

// The ads service's single rewarded-video object, as the game sees it. This one never loads:
// it stands in until the ads service is wired in, so every video offer stays switched off.
class RewardedVideo {
public:
    virtual ~RewardedVideo() = default;
    virtual bool IsLoaded() const { return false; }
    // Plays the loaded video; onReward runs if (and only if) the player earns the reward,
    // possibly on the ads service's own thread.
    virtual void Show(std::function<void()> onReward) { (void)onReward; }
};

// Runs the main scene's advertising. For now only the rewarded video that pays the offline
// earnings: the manager on the same object asks whether a video is loaded and shows one.
class AdController : public Component {
    EVOLVE_COMPONENT(AdController)
public:
    // The ads service's rewarded video; set at creation when the scene gives none.
    RewardedVideo* rewardBasedVideo = nullptr;

    void OnCreate() override;

    // Plays the rewarded video whose reward pays the manager's amount (Manager::coinForAds).
    void ShowRewardedAdForManager();
    // The reward of a manager video: adds Manager::coinForAds to "coins".
    void HandleRewardBasedVideoRewardedForManager();

    bool RewardedVideoLoaded() const { return rewardBasedVideo && rewardBasedVideo->IsLoaded(); }
};

}  // namespace evolve
