#pragma once

namespace evolve {

// What the offline-earnings popup needs of the advertising: is a rewarded video ready, and play
// one whose reward pays the manager's amount. The ads controller on the same scene object
// provides it, so the manager never depends on the ads component itself.
class RewardedVideoOffer {
public:
    virtual bool RewardedVideoLoaded() const = 0;
    virtual void ShowRewardedAdForManager() = 0;

protected:
    ~RewardedVideoOffer() = default;
};

}  // namespace evolve
