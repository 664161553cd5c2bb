// The board builder: names, tags, parents, positions and colours of the cells and pieces.
#include <gtest/gtest.h>

#include "PuzzleWorld.h"
#include "engine/Camera.h"
#include "puzzle/LevelReader.h"

namespace evolve::test {
namespace {

// Columns lie 15 apart and rows 4.25 down, with row 1 pushed 7.5 to the left: "2,3" gives x = 3 *
// 15 = 45 and y = 2 * -4.25 = -8.5. Row -1 is odd too but gets no push, so "-1,2" stands at x =
// 30, not 22.5.
TEST(LevelReader, BoardCellsSitOnTheHoneycombUnderBoardParentTaggedEmptyAndRed) {
    PuzzleWorld w;
    w.Store("[" + OneLevel("1,0 2,3 -1,2 -1,2", {}) + "]");
    w.Open();
    struct Case {
        const char* name;
        Vec3 at;
    } cases[] = {{"1,0", {-7.5f, -4.25f, 0}}, {"2,3", {45, -8.5f, 0}}, {"-1,2", {30, 4.25f, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* cell = w.Find(c.name);
        // An ASSERT leaves the test at once, which keeps the lines below from reading through a
        // null pointer.
        ASSERT_NE(cell, nullptr);
        EXPECT_NEAR(glm::distance(cell->Position(), c.at), 0, 1e-4f);
        EXPECT_EQ(cell->Tag(), "empty");
        ASSERT_NE(cell->Parent(), nullptr);
        EXPECT_EQ(cell->Parent()->Name(), "boardParent");
        EXPECT_EQ(PuzzleWorld::ColourOf(cell), (Color{1, 0, 0, 1}));
    }
    EXPECT_EQ(w.engine.CountByTag("empty"), 4u);  // the repeated cell is built twice
}

// Piece j of n stands at x = (j - 1) * r / n, so the row is not always centred: with r = 45 a
// single piece is at -45, two are at -22.5 and 0, and three at -15, 0 and 15.
TEST(LevelReader, PieceGroupsLineUpBelowTheBoardBySteppingTheViewsRightEdge) {
    const float r = 45;  // the puzzle camera's right edge
    struct Case {
        int pieces;
        std::vector<float> xs;
    } cases[] = {{1, {-r}}, {2, {-r / 2, 0}}, {3, {-r / 3, 0, r / 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces);
        PuzzleWorld w;
        std::vector<std::string> pieces(size_t(c.pieces), "0,0 1,2");
        w.Store("[" + OneLevel("0,0", pieces) + "]");
        w.Open();
        // The expected places all derive from r, so a camera with another edge stops the test here
        // instead of showing up as misplaced pieces. The one-cell board at "0,0" keeps the camera
        // on x = 0.
        ASSERT_NEAR(w.engine.MainCamera()->ViewportToWorld(Vec2(1, 1), w.engine.ScreenSize()).x, r,
                    1e-3f);
        for (int j = 0; j < c.pieces; ++j) {
            SceneObject* g = w.Find("piece" + std::to_string(j));
            ASSERT_NE(g, nullptr);
            EXPECT_NEAR(glm::distance(g->Position(), Vec3(c.xs[size_t(j)], -60, -1)), 0, 1e-3f);
            EXPECT_EQ(g->Tag(), "holdable");
            ASSERT_EQ(g->ChildCount(), 2u);
            SceneObject* a = g->Children()[0];
            SceneObject* b = g->Children()[1];
            EXPECT_EQ(b->Name(), "1,2");
            EXPECT_EQ(b->Tag(), "holdable");
            // A piece's cells use the board's spacing relative to their group: 2 * 15 - 7.5 =
            // 22.5. The group's z of -1 and the cell's own -1 add up to the -2 checked next.
            EXPECT_NEAR(glm::distance(b->LocalPosition(), Vec3(22.5f, -4.25f, -1)), 0, 1e-4f);
            EXPECT_NEAR(b->Position().z, -2, 1e-5f);
            EXPECT_EQ(PuzzleWorld::ColourOf(a), PuzzleWorld::ColourOf(b));
            // ColourOf answers alpha -1 for a cell without a sprite, so this also catches two bare
            // cells that the comparison above would call equal.
            EXPECT_EQ(PuzzleWorld::ColourOf(a).a, 1);
        }
    }
}

// The camera stands over the middle of the board's cells (not over column 0) before the pieces
// line up, so they step from the edge of the view the player sees; with no level it stays at 0.
TEST(LevelReader, TheCameraStandsOverTheBoardsMiddleAndThePiecesStepFromItsEdge) {
    struct Case {
        const char* name;
        int current;
        // The outermost cells are at -7.5 and 45, so the middle is 18.75; the third cell, at 15,
        // has no say.
        float cameraX;
    } cases[] = {{"OddRowLeftOfColumnZero", 0, (-7.5f + 45) / 2}, {"NoSuchLevel", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PuzzleWorld w;
        w.Store("[" + OneLevel("1,0 2,3 0,1", {"0,0", "0,1", "1,0"}) + "]", c.current);
        w.Open();
        const Camera* cam = w.engine.MainCamera();
        ASSERT_NE(cam, nullptr);
        EXPECT_NEAR(cam->Object().Position().x, c.cameraX, 1e-4f);
        EXPECT_NEAR(w.At("PuzzleBackground").x, c.cameraX, 1e-4f);
        EXPECT_NEAR(w.At("PieceTray").x, c.cameraX, 1e-4f);
        // Without a level there are no pieces or cells to look up, and At would answer 1e9 for
        // them.
        if (c.current != 0) continue;
        // The edge is now 18.75 + 45 = 63.75, which puts the three pieces at -21.25, 0 and 21.25:
        // the steps still count from world x = 0, not from the camera.
        const float r = cam->ViewportToWorld(Vec2(1, 1), w.engine.ScreenSize()).x;
        EXPECT_NEAR(r, c.cameraX + 45, 1e-3f);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(w.At("piece" + std::to_string(j)).x, float(j - 1) * r / 3, 1e-3f) << j;
        EXPECT_NEAR(w.At("2,3").x, 45, 1e-4f);  // the cells keep their places
    }
}

// The stored index counts from 0 while a level's own number counts from 1. Summit, at index 1, has
// number 2 in a feed of two and so gets the suffix. An index outside the feed, on either side,
// leaves the plain title and builds nothing.
TEST(LevelReader, TheTitleIsTheIdAndTheLevelNumberedLikeTheCountIsTheFinalOne) {
    std::string feed = "[" + OneLevel("0,0", {"0,0"}, 1, "Meadow") + "," +
                       OneLevel("0,0", {"0,0"}, 2, "Summit") + "]";
    struct Case {
        int current;
        const char* title;
    } cases[] = {{0, "Meadow"}, {1, "Summit (Final)"}, {2, "Puzzle"}, {-1, "Puzzle"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        PuzzleWorld w;
        w.Store(feed, c.current);
        w.Open();
        EXPECT_EQ(w.Find("CurrentLevelText")->GetComponent<Text>()->GetText(), c.title);
        bool built = c.current == 0 || c.current == 1;
        EXPECT_EQ(w.engine.CountByTag("empty"), built ? 1u : 0u);
        EXPECT_EQ(w.Find("piece0") != nullptr, built);
    }
}

TEST(LevelReader, WithNoLevelsOrEveryLevelSolvedTheSceneSaysSoInWords) {
    {
        PuzzleWorld w;
        w.Open();
        ASSERT_TRUE(w.Find("PuzzleNote"));
        EXPECT_EQ(w.Find("PuzzleNoteText")->GetComponent<Text>()->GetText(),
                  "No puzzles yet: start the level server and open the game again");
        EXPECT_FALSE(w.Find("PuzzleHint"));
    }
    {
        PuzzleWorld w;
        // Index 1 is one past the only level, which is how a player who has solved everything is
        // stored.
        w.Store("[" + OneLevel("0,0", {"0,0"}) + "]", 1);
        w.Open();
        ASSERT_TRUE(w.Find("PuzzleNote"));
        EXPECT_NE(w.Find("PuzzleNoteText")->GetComponent<Text>()->GetText().find("solved every"),
                  std::string::npos);
    }
    PuzzleWorld w;
    w.Store("[" + OneLevel("0,0", {"0,0"}) + "]", 0);
    w.Open();
    EXPECT_FALSE(w.Find("PuzzleNote"));
    EXPECT_TRUE(w.Find("PuzzleHint"));
}

}  // namespace
}  // namespace evolve::test
