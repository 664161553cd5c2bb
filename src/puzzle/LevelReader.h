#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// Builds the current puzzle level from the stored feed when the puzzle scene opens: one red
// hexagon per board cell under "boardParent" (tag "empty"), and one group "piece" + j per piece
// on the line y = -60 (tag "holdable", its cells too), each piece in one random colour.
class LevelReader : public Component {
    EVOLVE_COMPONENT(LevelReader)
public:
    static constexpr float kPieceRowY = -60.0f;

    ObjectRef baseHexBoard;  // template: hexagon sprite with a collider
    ObjectRef baseHexPiece;  // template: hexagon sprite with a collider
    int32_t currentLevel = 0;
    ObjectRef currentLevelText;  // Text: the level's title

    void OnCreate() override;

    void DrawBoard();
    void DrawPieces();
};

}  // namespace evolve
