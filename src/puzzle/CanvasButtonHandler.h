#pragma once

#include <cstdint>

#include "engine/Component.h"

namespace evolve {

// The puzzle's scene buttons: play (and next level), home and restart.
class CanvasButtonHandler : public Component {
    EVOLVE_COMPONENT(CanvasButtonHandler)
public:
    int32_t currentLevel = 0;  // a copy of "currentLevel", refreshed every frame

    void OnCreate() override;
    void OnFrame() override;

    void OnPlayClick();
    void OnHomeClick();
    // Replays the level just completed (its completion moved "currentLevel" on by one); never
    // stores a level below 0.
    void OnRestartClick();
};

}  // namespace evolve
