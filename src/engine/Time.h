#pragma once

#include <cstdint>

namespace evolve {

// Game time: the sum of frame times (each capped at kMaxFrameTime) since the app started.
// It never resets and does not advance while the app is paused.
struct GameTime {
    static constexpr double kFixedStep = 0.02;
    static constexpr int kMaxFixedStepsPerFrame = 5;
    static constexpr double kMaxFrameTime = 1.0 / 3.0;

    double time = 0;       // game time of the current frame, this frame's time included
    double deltaTime = 0;  // this frame's (capped) frame time
    uint64_t frame = 0;    // frames run so far, the current one included
};

}  // namespace evolve
