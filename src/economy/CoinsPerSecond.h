#pragma once

#include <array>
#include <cstdint>

#include "economy/Levels.h"
#include "engine/Component.h"

namespace evolve {

// The board's earning power as one number: the sum of the level rates ("cps" + N) of every
// board object, rebuilt from the board at every fixed step and kept in "cps" (which the HUD
// shows and the offline earnings multiply).
class CoinsPerSecond : public Component {
    EVOLVE_COMPONENT(CoinsPerSecond)
public:
    void OnCreate() override;
    void OnFixedStep() override;
    void OnPause(bool paused) override;
    void OnQuit() override;

    int64_t Cps() const { return cps; }

private:
    void StoreAndFlush();

    int64_t cps = 0;  // the last computed total
    // The board's and the store's versions (Engine::CountsVersion, IntReadsVersion) the total
    // was computed at (0: not yet): while neither moves, neither do the counts and rates.
    uint64_t countsSummed = 0;
    uint64_t ratesSummed = 0;
    // The rates read at ratesSummed (0: not read since), for steps where only the board moved.
    std::array<int32_t, kLevelCount + 1> rates{};
    std::array<bool, kLevelCount + 1> rateRead{};
};

}  // namespace evolve
