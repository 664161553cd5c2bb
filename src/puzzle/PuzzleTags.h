#pragma once

namespace evolve::puzzletags {

// The whole state of a puzzle board lives in these tags and names.
inline constexpr const char* kEmpty = "empty";        // board cell, free
inline constexpr const char* kFilled = "filled";      // board cell, covered by a placed piece
inline constexpr const char* kHoldable = "holdable";  // piece group off the board; piece cells
inline constexpr const char* kPlaced = "placed";      // piece group lying on the board
inline constexpr const char* kBoardParent = "boardParent";
inline constexpr const char* kSlotSuffix = "slot";  // "piece2slot" holds the cells piece2 covers

}  // namespace evolve::puzzletags
