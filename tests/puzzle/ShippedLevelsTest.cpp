// The levels the devserver ships: enough of them, rising in difficulty, each solvable, and
// each framed by the puzzle camera with its pieces apart in the tray.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "PuzzleWorld.h"
#include "platform/PreferenceStore.h"
#include "puzzle/HexGrid.h"
#include "puzzle/LevelFeed.h"
#include "puzzle/PuzzleSolver.h"

namespace evolve::test {
namespace {

std::string ShippedFeed() {
    std::ifstream in(std::string(EVOLVE_SOURCE_DIR) + "/data/levels.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<Level> Shipped() {
    std::string error;
    auto levels = ParseLevelFeed(ShippedFeed(), error);
    EXPECT_TRUE(levels) << error;
    return levels ? *levels : std::vector<Level>{};
}

std::vector<Vec2> Positions(const std::vector<indices>& cells, Vec2 shift = {0, 0}) {
    std::vector<Vec2> out;
    for (const indices& c : cells) out.push_back(hex::Offset(c.row, c.column) + shift);
    return out;
}

TEST(ShippedLevels, TwentyOrMoreFromTwoOrThreePiecesToEightOrMoreAndTheLastIsFinal) {
    std::vector<Level> levels = Shipped();
    ASSERT_GE(levels.size(), 20u);
    EXPECT_LE(levels.front().piecesIndices.size(), 3u);
    EXPECT_GE(levels.front().piecesIndices.size(), 2u);
    EXPECT_GE(levels.back().piecesIndices.size(), 8u);
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i].level, int32_t(i + 1));
        EXPECT_FALSE(levels[i].id.empty());
        if (i > 0) {
            EXPECT_GE(levels[i].piecesIndices.size(), levels[i - 1].piecesIndices.size()) << i;
            EXPECT_GT(levels[i].puzzleIndices.indices.size(),
                      levels[i - 1].puzzleIndices.indices.size()) << i;
        }
    }
    EXPECT_EQ(levels.back().level, int32_t(levels.size()));
}

TEST(ShippedLevels, EveryLevelHasASolutionByTranslatingItsPieces) {
    std::vector<Level> levels = Shipped();
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(levels[i].id);
        std::vector<std::vector<Vec2>> shapes;
        size_t cells = 0;
        for (const evolve::pieces& p : levels[i].piecesIndices) {
            shapes.push_back(Positions(p.indices));
            cells += p.indices.size();
        }
        EXPECT_EQ(cells, levels[i].puzzleIndices.indices.size());  // no spare pieces
        auto moves = SolvePuzzle(Positions(levels[i].puzzleIndices.indices), shapes);
        ASSERT_TRUE(moves);
        for (const auto& m : *moves) EXPECT_TRUE(m);  // every piece is used
    }
}

// The store's layout both ways: every stored level reads back whole, and the feed wrote no key
// beyond the layout's own (a misspelt key would be one too many and read back as 0).
TEST(ShippedLevels, EveryLevelReadsBackFromTheStoreAsItCame) {
    std::vector<Level> levels = Shipped();
    PreferenceStore prefs;
    StoreLevelFeed(prefs, levels);
    size_t keys = 1;  // "levelcount"
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        const Level& want = levels[i];
        Level got = ReadStoredLevel(prefs, int(i));
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.level, want.level);
        auto same = [](const std::vector<indices>& a, const std::vector<indices>& b) {
            return a.size() == b.size() &&
                   std::equal(a.begin(), a.end(), b.begin(), [](const indices& x, const indices& y) {
                       return x.row == y.row && x.column == y.column;
                   });
        };
        EXPECT_TRUE(same(got.puzzleIndices.indices, want.puzzleIndices.indices));
        ASSERT_EQ(got.piecesIndices.size(), want.piecesIndices.size());
        for (size_t j = 0; j < want.piecesIndices.size(); ++j)
            EXPECT_TRUE(same(got.piecesIndices[j].indices, want.piecesIndices[j].indices)) << j;
        keys += 4 + 2 * want.puzzleIndices.indices.size();
        for (const evolve::pieces& p : want.piecesIndices) keys += 1 + 2 * p.indices.size();
    }
    EXPECT_EQ(prefs.Size(), keys);
}

TEST(ShippedLevels, TheSolverRefusesABoardThatCannotBeCovered) {
    // Three cells in a column and a pair whose cells sit 15 apart (one row, two columns).
    std::vector<Vec2> board = Positions({{0, 0}, {2, 0}, {4, 0}});
    EXPECT_FALSE(SolvePuzzle(board, {Positions({{0, 0}, {0, 1}}), Positions({{0, 0}})}));
    EXPECT_TRUE(SolvePuzzle(board, {Positions({{0, 0}, {2, 0}}), Positions({{7, 3}})}));
}

// Each level in the real scene: every cell on screen below the title bar, the pieces inside the
// tray's rim, clear of the board and of each other.
TEST(ShippedLevels, TheCameraFramesEveryBoardAndTheTrayKeepsThePiecesApart) {
    std::string feed = ShippedFeed();
    std::vector<Level> levels = Shipped();
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        PuzzleWorld w;
        w.Store(feed, int(i));
        w.Open();
        const float halfW = 5, halfH = 4.25f;
        auto onScreen = [&](Vec2 c) {
            Vec2 lo = w.engine.WorldToScreen(Vec3(c - Vec2(halfW, -halfH), 0));
            Vec2 hi = w.engine.WorldToScreen(Vec3(c + Vec2(halfW, -halfH), 0));
            return lo.x >= 0 && hi.x <= 540 && lo.y >= 112 && hi.y <= 960;
        };
        float boardBottom = 1e9f;
        for (SceneObject* b : w.engine.FindAllByTag("empty")) {
            EXPECT_TRUE(onScreen(Vec2(b->Position()))) << b->Name();
            boardBottom = std::min(boardBottom, b->Position().y - halfH);
        }
        struct Box {
            Vec2 lo, hi;
        };
        SceneObject* trayObject = w.Find("PieceTray");
        ASSERT_NE(trayObject, nullptr);
        const Vec2 trayMiddle(trayObject->Position());
        const Vec2 trayHalf = trayObject->GetComponent<SpriteRenderer>()->size * 0.5f;
        const Box tray{trayMiddle - trayHalf, trayMiddle + trayHalf};
        std::vector<Box> boxes;
        for (int j = 0; SceneObject* g = w.Find("piece" + std::to_string(j)); ++j) {
            Box box{Vec2(1e9f), Vec2(-1e9f)};
            for (SceneObject* c : g->Children()) {
                Vec2 p(c->Position());
                EXPECT_TRUE(onScreen(p)) << g->Name();
                box.lo = glm::min(box.lo, p - Vec2(halfW, halfH));
                box.hi = glm::max(box.hi, p + Vec2(halfW, halfH));
            }
            EXPECT_LT(box.hi.y, boardBottom) << g->Name();
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(box.lo, tray.lo)) &&
                        glm::all(glm::lessThanEqual(box.hi, tray.hi)))
                << g->Name() << " outside the tray";
            for (const Box& o : boxes) {
                bool overlap = box.lo.x < o.hi.x && o.lo.x < box.hi.x && box.lo.y < o.hi.y &&
                               o.lo.y < box.hi.y;
                EXPECT_FALSE(overlap) << g->Name();
            }
            boxes.push_back(box);
        }
        EXPECT_EQ(boxes.size(), levels[i].piecesIndices.size());
    }
}

// What the player sees of each level: the drawn cells' outline sits in the middle of the
// 540-pixel-wide view (odd rows shift half a column left, so boards built from column 0 lean
// left when the camera stands on x = 0) and below the 112-pixel title bar with air to spare.
TEST(ShippedLevels, EveryBoardIsDrawnInTheMiddleOfTheViewBelowTheTitleBar) {
    std::string feed = ShippedFeed();
    std::vector<Level> levels = Shipped();
    ASSERT_EQ(levels.size(), 20u);
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(levels[i].id);
        PuzzleWorld w;
        w.Store(feed, int(i));
        w.Open();
        Vec2 lo(1e9f), hi(-1e9f);
        for (SceneObject* b : w.engine.FindAllByTag("empty")) {
            auto* sr = b->GetComponent<SpriteRenderer>();
            ASSERT_NE(sr, nullptr);
            Vec2 half = sr->size * Vec2(b->LossyScale()) * 0.5f;
            Vec2 a = w.engine.WorldToScreen(Vec3(Vec2(b->Position()) - half, 0));
            Vec2 c = w.engine.WorldToScreen(Vec3(Vec2(b->Position()) + half, 0));
            lo = glm::min(lo, glm::min(a, c));
            hi = glm::max(hi, glm::max(a, c));
        }
        ASSERT_LT(lo.x, hi.x);
        EXPECT_NEAR((lo.x + hi.x) * 0.5f, 270.0f, 1.0f) << lo.x << " .. " << hi.x;
        EXPECT_GE(lo.y, 112.0f + 16.0f);  // screen y grows downwards
        EXPECT_LE(hi.y, 960.0f);
    }
}

}  // namespace
}  // namespace evolve::test
