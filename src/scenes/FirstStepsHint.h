#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Ui.h"

namespace evolve {

// Shows a new player the first two moves, since nothing else on screen says what to do: a
// pulsing "Tap the bubble!" beside the first bubble until a vehicle exists, then a line about
// merging until the third level. It sits on an object that stays active (the labels it hides
// would otherwise stop it); the labels never take presses, so the bubble under the label can
// still be tapped.
class FirstStepsHint : public Component {
    EVOLVE_COMPONENT(FirstStepsHint)
public:
    enum class Step { Tap, Drag, Done };

    ObjectRef tapHint;         // a UI text; its rect is moved to sit next to the bubble
    ObjectRef dragHint;        // a UI text at a fixed place
    float lift = 48;           // pixels from the bubble's centre to the label's nearer edge
    float screenMargin = 8;    // the label keeps this far from the screen's sides, the bars
                               // and the buttons
    float pulsePeriod = 1.2f;  // seconds
    float minAlpha = 0.55f;    // the dimmest point of the pulse, still easy to read
    float bob = 6;             // pixels the tap label rises and falls

    // A panel or popup over the board (anything on a canvas above the HUD's that takes the
    // middle of the board's presses): the hints wait, instead of peeking out around it.
    bool Covered() const;

    // Which hint a highest level reached calls for (-1 is the first launch).
    static Step StepFor(int maxLevel);

    // Where the tap label rests (its centre) and the way its bob moves it (away from the
    // bubble), in screen pixels.
    struct TapLabelSpot {
        Vec2 centre;
        Vec2 away;
    };
    // For a bubble at `bubble`: over it where the label fits there, else under it, else
    // beside it, on the side with more room first. It fits where, all the way through its
    // bob, it lies inside `room` and off every rect in `keepClear`, and still spans the
    // bubble across (over or under: the bubble's x; beside: its y). Where nothing fits, over
    // it, held inside `room`.
    TapLabelSpot PlaceTapLabel(Vec2 bubble, Vec2 labelSize, const Rect& room,
                               const std::vector<Rect>& keepClear) const;

    void OnFrame() override;

private:
    void PlaceNextToBubble(SceneObject& label, float wave);
};

}  // namespace evolve
