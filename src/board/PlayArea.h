#pragma once

#include "engine/Math.h"

namespace evolve {

class Engine;
class SceneObject;

// Where the board may put things so that a player sees and reaches them: the part of a pool
// that the camera shows between the HUD's top bar and the bottom bar, less half a board
// object on every side, in the pool's local units (the camera rests at the pool's x, y 0).
// Read from the camera and the two bars themselves, so a bar that moves (a banner under it)
// or a taller window moves the area with it.
struct PlayArea {
    float left = -4, right = 3, bottom = -8, top = 7;
    bool Contains(Vec2 p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
};

// The names of the bars the area is measured from.
inline constexpr const char* kTopBarName = "TopBar";
inline constexpr const char* kBottomBarName = "BottomBar";
// The round buttons that sit over the board's right edge (settings, puzzle): nothing is left
// under them.
inline constexpr const char* kButtonsOverTheBoard[] = {"SettingsButton", "PlayButton"};
// Half the size of a board object (or bubble) at rest, plus a little air.
inline constexpr float kBoardObjectHalf = 1.0f;

// The random offsets the board draws, in whole units (both ends included).
struct PlacementRange {
    int xLo, xHi, yLo, yHi;
};
inline constexpr PlacementRange kRestoreRange{-3, 3, -8, 7};     // restored objects and bubbles
inline constexpr PlacementRange kWanderRange{-4, 3, -8, 7};      // wandering targets
inline constexpr PlacementRange kNextPoolRange{-4, 3, -6, 5};    // cross-pool merges, purchases
inline constexpr PlacementRange kBubbleSpawnRange{-3, 3, -5, 3};  // new bubbles

// The visible area of a pool; without a main camera, the whole drawn range (nothing fitted).
PlayArea VisiblePlayArea(const Engine& engine);

// A drawn offset placed inside the area: a range that already fits is left alone; one that
// does not is squeezed evenly onto the whole units that do (rows -8 and 7 of a 540x960 pool
// become -7 and 6). The draws themselves, and so the order of all later draws, stay what
// they were.
float FitDrawn(float value, float lo, float hi, float min, float max);
// `base` is where the range starts from in the pool (a template's own position).
Vec2 FitDrawn(Vec2 value, const PlacementRange& range, const PlayArea& area, Vec2 base = {0, 0});

// Moves an object back inside the area around the camera, keeping z (a drop on a bar), and
// out from under the buttons over the board.
void KeepInPlayArea(const Engine& engine, SceneObject& object);

}  // namespace evolve
