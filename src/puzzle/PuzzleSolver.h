#pragma once

#include <optional>
#include <vector>

#include "engine/Math.h"

namespace evolve {

// Finds where to drop each piece so that the free board cells are all covered. A piece may
// land anywhere its cells each come within 4 units of a distinct free cell (drops match by
// position), so the search tries every translation that puts one of its cells on the first
// free cell still open. Positions are world x, y; the answer holds one translation per piece
// (nullopt for a piece left in the tray), or nothing when the board cannot be covered.
using PieceMoves = std::vector<std::optional<Vec2>>;
std::optional<PieceMoves> SolvePuzzle(const std::vector<Vec2>& freeCells,
                                      const std::vector<std::vector<Vec2>>& pieces);

}  // namespace evolve
