#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace evolve {

// Shows a new player the first two moves, since nothing else on screen says what to do: a
// pulsing "Tap the bubble!" over the first bubble until a vehicle exists, then a line about
// merging until the third level. It sits on an object that stays active (the labels it hides
// would otherwise stop it); the labels never take presses, so the bubble under the label can
// still be tapped.
class FirstStepsHint : public Component {
    EVOLVE_COMPONENT(FirstStepsHint)
public:
    enum class Step { Tap, Drag, Done };

    ObjectRef tapHint;         // a UI text; its rect is moved to sit over the bubble
    ObjectRef dragHint;        // a UI text at a fixed place
    float lift = 48;           // pixels from the bubble's centre to the label's bottom edge
    float screenMargin = 8;    // the label stays this far inside the screen's sides
    float topLimit = 172;      // and below the HUD's top bar
    float pulsePeriod = 1.2f;  // seconds
    float minAlpha = 0.55f;    // the dimmest point of the pulse, still easy to read
    float bob = 6;             // pixels the tap label rises and falls

    // A panel or popup over the board (anything on a canvas above the HUD's that takes the
    // middle of the board's presses): the hints wait, instead of peeking out around it.
    bool Covered() const;

    // Which hint a highest level reached calls for (-1 is the first launch).
    static Step StepFor(int maxLevel);

    void OnFrame() override;

private:
    void PlaceOverBubble(SceneObject& label, float wave);
};

}  // namespace evolve
