#pragma once

#include <string>

namespace evolve {

class Engine;

// The state snapshot of the automation script's `dump`: frame, time, scene, camera, every
// object of every loaded scene (templates never) and every stored preference, as JSON.
std::string Snapshot(const Engine& engine);

}  // namespace evolve
