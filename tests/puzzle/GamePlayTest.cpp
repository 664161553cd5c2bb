// Puzzle play: picking up, dropping within 4 units, sliding back, freeing placed pieces,
// completing once, restarting and the timer.
#include <gtest/gtest.h>

#include "PuzzleWorld.h"
#include "puzzle/CanvasButtonHandler.h"
#include "puzzle/GamePlayController.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

// Board: (0,0) at (0,0), (1,1) at (7.5,-4.25), (2,0) at (0,-8.5), (2,1) at (15,-8.5).
// Piece 0 covers the first two, piece 1 the last two, each listed at its own solution so that
// its group at the origin covers them; both start on the line y = -60.
const std::string kLevel = OneLevel("0,0 1,1 2,0 2,1", {"0,0 1,1", "2,0 2,1"}, 1, "Pair");
const std::string kTwoLevels = "[" + kLevel + "," + OneLevel("0,0", {"0,0"}, 2, "Last") + "]";

struct Play : PuzzleWorld {
    GamePlayController* play = nullptr;
    explicit Play(const std::string& feed = kTwoLevels, int current = 0) {
        Store(feed, current);
        Open();
        play = Find("PuzzleController")->GetComponent<GamePlayController>();
    }
    // Drags piece `piece` by its first cell so that cell ends at `to`.
    void DragPiece(int piece, Vec2 to) {
        Drag(CellOf("piece" + std::to_string(piece)), to);
    }
    std::string TextOf(const char* name) const {
        return Find(name)->GetComponent<Text>()->GetText();
    }
};

TEST(GamePlay, TheFirstFrameOnlyCopiesTheStartsAndThenAPiecePicksUpAndFollows) {
    Play w(kTwoLevels);  // Open ran the first frame
    EXPECT_TRUE(w.play->FetchedInitials());
    EXPECT_EQ(w.play->Seconds(), 0.0f);
    // Hidden copies: the two groups and their four cells, never found.
    EXPECT_EQ(w.engine.CountByTag("holdable"), 6u);
    ASSERT_NE(w.play->InitialOf(w.Find("piece1")), nullptr);
    EXPECT_FALSE(w.play->InitialOf(w.Find("piece1"))->ActiveSelf());

    Vec2 grab = w.CellOf("piece0", 1);
    Vec3 start = w.At("piece0");
    w.Press(grab);
    w.Frame();
    EXPECT_TRUE(w.play->DraggingItem());
    w.MoveTo(grab + Vec2(10, 20));
    w.Frame();
    // The group keeps its offset to the pointer, at z = 0, and its cells show white.
    EXPECT_NEAR(glm::distance(w.At("piece0"), Vec3(Vec2(start) + Vec2(10, 20), 0)), 0, 1e-3f);
    EXPECT_EQ(PuzzleWorld::ColourOf(w.Find("piece0")->Children()[0]), (Color{1, 1, 1, 1}));
}

TEST(GamePlay, APressHeldAcrossTheFirstFrameLiftsThePieceOnTheSecond) {
    // Where the piece lies once the scene stands: the same feed laid out the same way.
    Vec2 grab;
    {
        Play laidOut(kTwoLevels);
        grab = laidOut.CellOf("piece0", 1);
    }
    // The finger comes down in the scene's first frame, sampled before the scene's creation
    // hooks hide the end-of-level panel and the note.
    PuzzleWorld w;
    w.Store(kTwoLevels);
    w.LoadGameScene(kPuzzleSceneIndex);
    auto* play = w.Find("PuzzleController")->GetComponent<GamePlayController>();
    w.Press(grab);
    w.Frame();
    EXPECT_TRUE(play->FetchedInitials());
    EXPECT_FALSE(play->DraggingItem());  // the first frame only makes the starting copies
    w.Frame();
    ASSERT_TRUE(play->DraggingItem());
    Vec3 start = w.At("piece0");
    w.MoveTo(grab + Vec2(6, 9));
    w.Frame();
    EXPECT_NEAR(glm::distance(Vec2(w.At("piece0")), Vec2(start) + Vec2(6, 9)), 0, 1e-3f);
}

TEST(GamePlay, ADropWithinFourUnitsSnapsEveryCellOntoItsBoardCell) {
    struct Case {
        Vec2 miss;
        bool placed;
    } cases[] = {{{0, 0}, true}, {{3.9f, 0}, true}, {{2.5f, -2.5f}, true}, {{0, 4.1f}, false},
                 {{-3, 3}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.miss.x * 100 + c.miss.y);
        Play w;
        Color colour = PuzzleWorld::ColourOf(w.Find("piece0")->Children()[0]);
        w.DragPiece(0, Vec2(0, 0) + c.miss);
        SceneObject* g = w.Find("piece0");
        EXPECT_EQ(g->Tag(), c.placed ? "placed" : "holdable");
        // The grabbed colour comes back on drop either way.
        EXPECT_EQ(PuzzleWorld::ColourOf(g->Children()[0]), colour);
        if (!c.placed) {
            EXPECT_EQ(w.engine.CountByTag("empty"), 4u);
            EXPECT_FALSE(w.Find("piece0slot"));
            continue;
        }
        EXPECT_NEAR(glm::length(g->Position()), 0, 1e-5f);
        EXPECT_NEAR(glm::distance(w.At("0,0"), g->Children()[0]->Position()), 0, 1e-5f);
        EXPECT_NEAR(glm::distance(Vec3(7.5f, -4.25f, 0), g->Children()[1]->Position()), 0, 1e-5f);
        SceneObject* slot = w.Find("piece0slot");
        ASSERT_NE(slot, nullptr);
        ASSERT_EQ(slot->ChildCount(), 2u);
        EXPECT_EQ(slot->Children()[0]->Tag(), "filled");
        EXPECT_EQ(w.engine.CountByTag("empty"), 2u);
    }
}

TEST(GamePlay, APieceOverACoveredCellOrOffTheBoardSlidesBackAt500UnitsASecond) {
    // A column of three cells; the single piece takes the middle one, so the pair has one
    // cell over a free cell and one over the covered cell.
    const std::string column = "[" + OneLevel("0,0 2,0 4,0", {"0,0", "2,0 4,0"}) + "]";
    struct Case {
        const char* name;
        Vec2 to;
    } cases[] = {{"one cell over a covered cell", {0, 0}}, {"off the board", {-30, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play w(column);
        w.DragPiece(0, Vec2(0, -8.5f));
        ASSERT_EQ(w.Find("piece0")->Tag(), "placed");
        Vec3 home = w.play->InitialOf(w.Find("piece1"))->Position();
        w.DragPiece(1, c.to);
        SceneObject* g = w.Find("piece1");
        EXPECT_EQ(g->Tag(), "holdable");
        EXPECT_EQ(w.engine.CountByTag("empty"), 2u);
        EXPECT_FALSE(w.Find("piece1slot"));
        float before = glm::distance(g->Position(), home);
        w.Frame();
        EXPECT_NEAR(before - glm::distance(g->Position(), home), 500.0f / 60.0f, 1e-2f);
        w.Seconds(1);
        EXPECT_EQ(g->Position(), home);  // exactly on its start
    }
}

TEST(GamePlay, PickingUpAPlacedPieceFreesItsCellsAndRemovesItsSlot) {
    Play w;
    w.DragPiece(0, Vec2(0, 0));
    ASSERT_TRUE(w.Find("piece0slot"));
    w.Press(Vec2(7.5f, -4.25f));
    w.Frame();
    EXPECT_TRUE(w.play->DraggingItem());
    EXPECT_EQ(w.engine.CountByTag("empty"), 4u);
    EXPECT_EQ(w.Find("1,1")->Parent()->Name(), "boardParent");
    EXPECT_FALSE(w.Find("piece0slot"));
    EXPECT_EQ(w.Find("piece0")->Tag(), "placed");  // until it is dropped
    // Dropped back in place it is placed again; dropped elsewhere it goes home.
    w.Release();
    w.Frame();
    EXPECT_EQ(w.Find("piece0")->Tag(), "placed");
    EXPECT_EQ(w.engine.CountByTag("empty"), 2u);
}

TEST(GamePlay, FillingTheBoardCompletesTheLevelOnceWithTheTimeAndTheNextButton) {
    Play w;
    LogCapture log;
    w.Seconds(2);
    w.DragPiece(0, Vec2(0, 0));
    EXPECT_FALSE(w.Find("EndLevel"));
    w.DragPiece(1, Vec2(0, -8.5f));
    ASSERT_TRUE(w.Find("EndLevel"));
    EXPECT_FALSE(w.play->IsPlaying());
    EXPECT_EQ(w.prefs.GetInt("currentLevel"), 1);
    long long shown = GamePlayController::RoundSeconds(w.play->Seconds());
    EXPECT_EQ(w.TextOf("SecondsText"), "in " + std::to_string(shown) + " seconds");
    EXPECT_GE(shown, 2);
    EXPECT_TRUE(w.Find("PlayNextBtn"));
    EXPECT_TRUE(log.Contains({"current:0"}));
    EXPECT_TRUE(log.Contains({"count:2"}));
    // The timer stops, and a piece taken off and put back does not count the level again.
    float stopped = w.play->Seconds();
    w.engine.Find("EndLevel")->SetActive(false);  // out of the way of the pointer
    w.DragPiece(1, Vec2(0, -8.5f));
    EXPECT_EQ(w.prefs.GetInt("currentLevel"), 1);
    EXPECT_EQ(w.play->Seconds(), stopped);
}

TEST(GamePlay, TheLastLevelHasNoNextButtonAndRestartReplaysIt) {
    Play w(kTwoLevels, 1);
    w.DragPiece(0, Vec2(0, 0));
    ASSERT_TRUE(w.Find("EndLevel"));
    EXPECT_EQ(w.prefs.GetInt("currentLevel"), 2);
    EXPECT_FALSE(w.Find("PlayNextBtn"));
    ASSERT_TRUE(w.Click("RestartButton"));
    w.Frames(2);
    EXPECT_EQ(w.prefs.GetInt("currentLevel"), 1);
    EXPECT_EQ(w.engine.ActiveScene().buildIndex, kPuzzleSceneIndex);
    EXPECT_EQ(w.TextOf("CurrentLevelText"), "Last (Final)");
    EXPECT_FALSE(w.Find("EndLevel"));
    EXPECT_EQ(w.engine.CountByTag("empty"), 1u);
}

// After the last level the panel has no next button: home must stay within reach above it.
TEST(GamePlay, TheHomeButtonStillWorksWithTheEndOfLevelPanelOpen) {
    Play w(kTwoLevels, 1);
    w.DragPiece(0, Vec2(0, 0));
    ASSERT_TRUE(w.Find("EndLevel"));
    ASSERT_TRUE(w.Click("HomeButton"));
    w.Frames(2);
    EXPECT_EQ(w.engine.ActiveScene().buildIndex, kLoadingSceneIndex);
}

TEST(GamePlay, RestartNeverStoresALevelBelowZero) {
    for (int stored : {0, 1, 5}) {
        Play w(kTwoLevels, stored);
        auto* buttons = w.Find("CanvasButtonHandler")->GetComponent<CanvasButtonHandler>();
        buttons->OnRestartClick();
        EXPECT_EQ(w.prefs.GetInt("currentLevel"), std::max(stored - 1, 0));
        EXPECT_EQ(buttons->currentLevel, std::max(stored - 1, 0));
    }
}

TEST(GamePlay, WithElevenPiecesEachSlidesBackToItsOwnStart) {
    std::vector<std::string> pieces(12, "5,0");
    Play w("[" + OneLevel("0,0", pieces) + "]");
    for (int j : {1, 10, 11}) {
        SCOPED_TRACE(j);
        std::string name = "piece" + std::to_string(j);
        Vec3 home = w.At(name);
        w.Drag(w.CellOf(name), Vec2(-20, 10));
        w.Seconds(1);
        EXPECT_EQ(w.At(name), home);
    }
}

TEST(GamePlay, TheTimerShowsTheNearestWholeSecondWithHalvesToEven) {
    struct Case {
        double s;
        long long shown;
    } cases[] = {{0.49, 0}, {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {41.7, 42}, {42, 42}};
    for (const Case& c : cases) EXPECT_EQ(GamePlayController::RoundSeconds(c.s), c.shown) << c.s;

    Play w;
    w.frameTime = 0.25;
    w.Frames(10);  // 2.5 s
    EXPECT_EQ(w.TextOf("Timer"), "2");
    w.Frames(4);  // 3.5 s
    EXPECT_EQ(w.TextOf("Timer"), "4");
}

}  // namespace
}  // namespace evolve::test
