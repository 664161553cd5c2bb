#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// Keeps the HUD's two amounts current: the coin balance every frame, the coins per second
// every fixed step. A tap raises the coins-per-second number for a moment (CoinScript); that
// number stays up while a tap or income effect of a reachable pool is still playing.
class UpdateValues : public Component {
    EVOLVE_COMPONENT(UpdateValues)
public:
    ObjectRef coinsText;  // object with the Text of the balance
    ObjectRef cpsText;    // "CpsText"

    void OnFrame() override;
    void OnFixedStep() override;
};

}  // namespace evolve
