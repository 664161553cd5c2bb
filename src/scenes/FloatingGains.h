#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Ui.h"

namespace evolve {

// Rising "+N" labels that say what the player just earned or spent, read from the balances
// themselves, so every source counts and nothing is paid twice: a tap on a vehicle shows its
// gain where the finger was; the steady income (and a collected offline payment) is summed
// and shown once every `kIncomeEvery` seconds under the balance, so the screen stays calm; a
// purchase shows what it cost and a collected payment shows at once, both with a coin sound.
// Diamonds get their own label under their counter. Gains that come at one spot in quick
// succession (a merge chain) add up in one label; a label never lands on one still rising (it
// moves down beside it). While a panel is open only what its buttons cost or paid shows, where
// the finger was: the rest waits, summed, until the panel closes.
class FloatingGains : public Component {
    EVOLVE_COMPONENT(FloatingGains)
public:
    static constexpr int kLabels = 8;
    static constexpr double kIncomeEvery = 1.5;  // seconds between income labels
    static constexpr double kRise = 0.9;         // seconds a label lives
    static constexpr float kRisePixels = 36;
    static constexpr double kCombineWithin = kRise;  // seconds: a label still up at the spot adds up

    std::vector<ObjectRef> panels;          // open panels hold back the board's labels

    std::array<ObjectRef, kLabels> labels;  // UI texts, reused in turn
    ObjectRef soundHolder;                  // carries the AudioSource
    AudioClip coin;                         // a purchase or a collected payment
    // Canvas points just under the top bar, below the balance and the diamonds: the labels
    // rise into the bar, toward what they changed.
    Vec2 coinsAt{130, 194};
    Vec2 diamondsAt{400, 194};

    void OnCreate() override;
    void OnFrame() override;

    // The text of a change: "+1.500 M", "-1000".
    static std::string Signed(int64_t amount);

private:
    // amount: what the label says, for adding up (0: a label that never adds up).
    void Show(int64_t amount, const std::string& text, Vec2 at, Color color);
    void Animate();
    bool PanelOpen() const;
    Rect RectAt(size_t label, Vec2 at) const;

    struct Live {
        Vec2 at{0, 0};
        double start = -1;
        int64_t amount = 0;
    };
    std::array<Live, kLabels> live{};
    size_t next = 0;
    int64_t coins = 0;
    int32_t diamonds = 0;
    int64_t income = 0;      // summed since the last income label
    double incomeSince = 0;
    bool tapped = false;     // last frame's release landed on a vehicle
    Vec2 tapAt{0, 0};
    Vec2 pressAt{0, 0};  // where the finger let go of a button (screen)
    double now = 0;
};

}  // namespace evolve
