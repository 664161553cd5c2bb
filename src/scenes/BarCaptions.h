#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// The top bar's three fill bars say what they fill toward and when: the next bubble, the
// engineer's next merge, the merges left to the next diamond.
class BarCaptions : public Component {
    EVOLVE_COMPONENT(BarCaptions)
public:
    ObjectRef bubbleFill, engineerFill, diamondFill;           // Image
    ObjectRef bubbleCaption, engineerCaption, diamondCaption;  // Text
    ObjectRef spawner;   // holds the TimelySpawner
    ObjectRef engineer;  // holds the Engineer
    ObjectRef pool1;     // the first pool: bubbles wait while it is crowded

    // "0:07" for 6.2 s left (whole seconds, rounded up).
    static std::string Clock(double seconds);

    void OnFrame() override;
};

}  // namespace evolve
