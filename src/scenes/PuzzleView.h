#pragma once

namespace evolve::puzzleview {

// The puzzle camera frames the largest shipped board (rows from 0 at y = 0 down to about
// y = -50) under the title bar and the piece tray below it, whose first line sits at y = -60,
// in the 540x960 portrait view: 6 pixels per world unit, with a finger's width of air between
// the title bar and the board's top row. Across, the scene stands it over the board's middle.
inline constexpr float kOrthographicSize = 80.0f;
inline constexpr float kHalfWidth = kOrthographicSize * 540.0f / 960.0f;  // 45
inline constexpr float kCameraY = -53.0f;  // the view spans y = -133 .. 27
inline constexpr float kTrayTop = -53.0f;
inline constexpr float kTrayBottom = -131.0f;
inline constexpr float kTrayHeight = kTrayTop - kTrayBottom;
inline constexpr float kTrayCentreY = (kTrayTop + kTrayBottom) * 0.5f;

}  // namespace evolve::puzzleview
