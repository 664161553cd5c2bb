#pragma once

#include <cstdint>

#include "engine/Math.h"

namespace evolve::hex {

// The puzzle's honeycomb: flat-topped hexagons 10 units wide and 8.5 high. Cells of one row
// are 15 apart, each row lies 4.25 below the previous one and odd rows shift half a spacing
// left, so the rows interlock. A negative row is never odd here (the remainder keeps the sign
// of the row), which the stored levels avoid by using rows from 0 down.
inline constexpr float kColumnStep = 15.0f;
inline constexpr float kRowStep = 4.25f;
inline constexpr float kCellWidth = 10.0f;
inline constexpr float kCellHeight = 8.5f;

inline float X(int32_t row, int32_t column) {
    return kColumnStep * float(column) - (row % 2 == 1 ? kColumnStep * 0.5f : 0.0f);
}
inline float Y(int32_t row) {
    return -kRowStep * float(row);
}
inline Vec2 Offset(int32_t row, int32_t column) {
    return Vec2(X(row, column), Y(row));
}

}  // namespace evolve::hex
