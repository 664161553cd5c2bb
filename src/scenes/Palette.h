#pragma once

#include "engine/Math.h"

// The colours the main scene's HUD, panels and popups share.
namespace evolve::palette {

inline constexpr Color kBackdrop{0, 0, 0, 0.6f};  // dims the board behind a modal window
inline constexpr Color kWindow{0.18f, 0.2f, 0.3f, 1};
inline constexpr Color kBar{0.12f, 0.13f, 0.2f, 1};
inline constexpr Color kGold{1, 0.85f, 0.3f, 1};

}  // namespace evolve::palette
