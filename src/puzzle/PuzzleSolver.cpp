/*
 * Solves the board by backtracking. Some unused piece has to cover the next open cell, so each
 * level of the recursion tries those pieces there, anchored by each of their cells in turn, and
 * goes deeper when one fits. The marks and moves are shared by all levels, so a failed attempt
 * must leave them as it found them.
 */
#include "puzzle/PuzzleSolver.h"

#include <algorithm>
#include <numeric>

#include "puzzle/GamePlayController.h"

namespace evolve {

namespace {

struct Search {
    const std::vector<Vec2>& board;
    const std::vector<std::vector<Vec2>>& pieces;
    std::vector<size_t> order;  // board cells, top row first, then left to right
    std::vector<bool> covered;
    PieceMoves moves;

    // The first uncovered board cell within the match radius of p, in board order.
    int Match(Vec2 p) const {
        // Squared distances are compared and the limit is strict: with a radius of 4, an offset of
        // (3, 2) gives 13 and matches, while (4, 0) gives 16 and does not.
        constexpr float r = GamePlayController::kMatchRadius;
        for (size_t i = 0; i < board.size(); ++i) {
            Vec2 d = board[i] - p;
            if (!covered[i] && d.x * d.x + d.y * d.y < r * r) return int(i);
        }
        return -1;
    }

    bool Solve(size_t from) {
        while (from < order.size() && covered[order[from]]) ++from;
        if (from == order.size()) return true;
        Vec2 target = board[order[from]];
        for (size_t p = 0; p < pieces.size(); ++p) {
            if (moves[p] || pieces[p].empty()) continue;
            for (Vec2 anchor : pieces[p]) {
                Vec2 t = target - anchor;
                std::vector<size_t> taken;
                bool fits = true;
                for (Vec2 c : pieces[p]) {
                    int b = Match(c + t);
                    if (b < 0) {
                        fits = false;
                        break;
                    }
                    // Marked at once, so two cells of one piece cannot claim the same board cell.
                    covered[size_t(b)] = true;
                    taken.push_back(size_t(b));
                }
                // Match may have picked another cell in range instead of the target. Without this
                // check the search would move on and leave the target open.
                if (fits && covered[order[from]]) {
                    moves[p] = t;
                    if (Solve(from + 1)) return true;
                    moves[p].reset();
                }
                // Also undoes a partial placement that stopped at a cell with no match.
                for (size_t b : taken) covered[b] = false;
            }
        }
        return false;
    }
};

}  // namespace

std::optional<PieceMoves> SolvePuzzle(const std::vector<Vec2>& freeCells,
                                      const std::vector<std::vector<Vec2>>& pieces) {
    Search s{freeCells, pieces, {}, std::vector<bool>(freeCells.size(), false),
             PieceMoves(pieces.size())};
    s.order.resize(freeCells.size());
    std::iota(s.order.begin(), s.order.end(), size_t(0));
    std::stable_sort(s.order.begin(), s.order.end(), [&](size_t a, size_t b) {
        if (freeCells[a].y != freeCells[b].y) return freeCells[a].y > freeCells[b].y;
        return freeCells[a].x < freeCells[b].x;
    });
    // With no free cells this succeeds at once and every piece stays without a move.
    if (!s.Solve(0)) return std::nullopt;
    return s.moves;
}

}  // namespace evolve
