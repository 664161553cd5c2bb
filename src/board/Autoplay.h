#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace evolve {

class Engine;
class Runner;

// One thing the built-in player does, through the real input path.
struct AutoAction {
    enum class Kind { Tap, Drag, Click };
    Kind kind = Kind::Tap;
    Vec2 from{0, 0};     // world units (Tap, Drag)
    Vec2 to{0, 0};       // world units (Drag)
    std::string button;  // scene object name (Click)
};

// Decides what to do next; the driver asks the planners in order and takes the first answer.
class AutoplayPlanner {
public:
    virtual ~AutoplayPlanner() = default;
    virtual std::optional<AutoAction> Next(Engine& engine) = 0;
};

// The built-in player for soak and balance runs (`--autoplay`): never faster than a person
// (at most 4 taps, clicks or drags a second), progress lines every 60 s of game time and a
// summary at the end.
void InstallAutoplay(Engine& engine, Runner& runner,
                     std::vector<std::unique_ptr<AutoplayPlanner>> planners);

// The planners each subsystem contributes.
std::unique_ptr<AutoplayPlanner> MakeBoardPlanner();        // bubbles, merges, taps
std::unique_ptr<AutoplayPlanner> MakeProgressionPlanner();  // upgrades, shop, popups

}  // namespace evolve
