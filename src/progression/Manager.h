#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

class RewardedVideoOffer;

// Pays for time away: the wall-clock time of a focus loss is stored, and at the next focus
// gain the coins earned meanwhile at the stored rate, up to the bought hours cap, are offered
// in the offline-earnings popup (collect, or collect through a rewarded video).
class Manager : public Component {
    EVOLVE_COMPONENT(Manager)
public:
    static constexpr int64_t kMinOfferSeconds = 5 * 60;

    ObjectRef managerMenu;     // the offline-earnings popup
    ObjectRef managerBGTrans;  // its background, shown with it
    ObjectRef earnedText;      // the offered amount
    int64_t coinEarned = 0;    // computed on focus gain, cleared when collected
    int64_t cps = 0;
    int32_t managerHour = 0;
    std::string quitDt;
    ObjectRef adCnt;  // the object whose ads controller shows the video (this one by default)
    // What the next manager-rewarded video pays; read by the ads reward.
    static int64_t coinForAds;
    ObjectRef doubleBtn;  // the video-collect button
    // Optional: how long the player was away and how much of it is paid, and why the video
    // button is off when it is.
    ObjectRef awayText;
    ObjectRef videoNote;
    static constexpr const char* kNoVideoNote = "No video ready right now";

    // "Away 2 h 03 min, paid for 1 h": the absence and the part of it that pays.
    static std::string AwayLine(int64_t elapsedSeconds, int64_t paidSeconds);

    void OnCreate() override;
    void OnFocus(bool focused) override;

    // Bound to the popup's collect button.
    void RegularCollectClick();
    // Bound to the popup's video-collect button.
    void DoubleCollectClick();

private:
    void Left();
    void Returned();
    RewardedVideoOffer* Ads() const;
    void ShowVideoNote(bool shown);
};

}  // namespace evolve
