#pragma once

#include <string_view>

namespace evolve {

// The shipped level feed (data/levels.json), built into the game so that the puzzle plays
// with no level server at all.
std::string_view BuiltInLevelFeed();

}  // namespace evolve
