#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace evolve {

class PreferenceStore;

// Makes a board object earn: its level's rate at its first frame and every 3 seconds after,
// with a squash and an effect. Every release over a board object pays that object's stored
// rate once per CoinScript, so once per board object, and raises the number in "CpsText" by
// as much until the HUD writes the real figure back. Also sweeps finished effects away.
class CoinScript : public Component {
    EVOLVE_COMPONENT(CoinScript)
public:
    static constexpr double kIncomePeriod = 3.0;
    static constexpr double kTapStepWait = 0.15;
    static constexpr double kIncomeStepWait = 0.1;

    int64_t coins = 0;      // "coins" as this object last read or wrote it
    ObjectRef particleSys;  // the effect template of both animations
    // The level rate of the last tap; 0 while a tap is handled until its rate is known.
    static inline int32_t clicked = 0;

    void OnCreate() override;
    void OnFrame() override;

    // The tap payout of one release.
    void DragOrPickUp();
    Routine StableCoinGain();
    Routine AnimateSprite(ObjectRef hitTrans);
    Routine AnimateStableGain(ObjectRef hitTrans);

    // The decimal digits of the text, in order; everything else is dropped.
    static std::string GetNumbers(std::string_view input);
    // The shown number plus a rate, in 64 bits: digits beyond the range and the sum stop at
    // the 64-bit maximum instead of wrapping.
    static int64_t RaisedNumber(std::string_view shownText, int32_t rate);
    // The text a tap leaves in "CpsText": the stored "cps" (or the number of the raise still
    // shown) plus the rate, in the coin-amount format.
    static const std::string& RaiseCpsText(PreferenceStore& prefs, SceneObject& cpsObject,
                                           int32_t rate);
    // What one object of the level pays per income payment.
    static int64_t IncomeAmount(int level);

    Vec2 CurrentTouchPosition() const;
    bool HasInput() const;

private:
    Routine Squash(ObjectRef target, double wait);

    // The last raise written into "CpsText", as a number and as shown.
    static inline int64_t raisedNumber = 0;
    static inline std::string raisedText;
    static inline ObjectRef raisedOn;  // the text it was written into
    static inline uint64_t raisedEngine = 0;  // the Serial of raisedOn's engine
};

}  // namespace evolve
