#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// The ads service keeps the ads' logic (loads, fill, the countdown, the reward) in the
// platform; this view is the part a player sees. Once a frame it moves the service's clock to
// the game time and mirrors what the service has on screen: the banner strip at the bottom,
// the full-screen interstitial and the rewarded countdown, each marked "Ad".
class HouseAdsView : public Component {
    EVOLVE_COMPONENT(HouseAdsView)
public:
    static constexpr float kBannerHeight = 32;  // the bottom bar sits just above it

    ObjectRef banner;
    ObjectRef bannerText;
    ObjectRef interstitial;
    ObjectRef interstitialText;
    ObjectRef rewarded;
    ObjectRef rewardedText;
    ObjectRef rewardedCounter;

    void OnFrame() override;
    // The close buttons of the full-screen ads.
    void CloseFullScreen();

    // The house ad a creative number stands for: one of the game's tips, or (every third,
    // once a promotion has arrived) the promoted game.
    static std::string Creative(uint64_t creative, const std::string& promotedGame);
};

class Engine;
class SceneObject;
class AutoplayPlanner;
// Builds the view on its own canvas above every other one.
HouseAdsView* BuildHouseAdsView(Engine& engine);
// The built-in player closes a full-screen house ad the way a person does, before anything
// else: nothing under it can be reached while it is open.
std::unique_ptr<AutoplayPlanner> MakeHouseAdsPlanner();

}  // namespace evolve
