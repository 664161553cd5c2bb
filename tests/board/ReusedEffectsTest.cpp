// The board's effects made of finished ones: the main scene played the same way twice, once
// with its finished effects kept and used again and once with every effect made anew, looks
// the same at every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/CoinScript.h"
#include "board/DragAndDrop.h"
#include "economy/Levels.h"
#include "engine/Snapshot.h"
#include "state/PrefKeys.h"
#include "support/LogCapture.h"
#include "support/MainSceneWorld.h"

namespace evolve::test {
namespace {

void Board(PreferenceStore& prefs) {
    for (int n = 1; n <= 8; ++n) prefs.SetInt(keys::ObjectCount(n), 3);
    prefs.SetInt(keys::kBubbleCount, 2);
    prefs.SetString(keys::kCoins, "5000");
}

// What one play of the board showed at every frame (the snapshot and the log lines).
struct Play {
    std::vector<size_t> seen;
    size_t mostKept = 0;
};

// Taps the first vehicle of a level now and then (some taps land where two meet and merge
// them), pays every three seconds, and lets the effects end. The two plays run one after
// the other: the board's counters shared by all its objects start where a new game does.
Play PlayBoard(bool reuse) {
    DragAndDrop::SetDiamondEarnCount(0);
    CoinScript::clicked = 0;
    MainSceneWorld world(8, Board);
    Engine& e = world.engine;
    e.ReuseFinishedCopies(reuse);
    Play play;
    for (int frame = 0; frame < 420; ++frame) {
        LogCapture capture;
        if (frame % 23 == 0) {
            const int level = 1 + (frame / 23) % 8;
            if (SceneObject* vehicle = e.FindFirstByTag(LevelTag(level)))
                world.Press(Vec2(vehicle->Position()));
        } else if (frame % 23 == 1) {
            world.Release();
        }
        world.Frame();
        // (A snapshot is most of the test's time: every fifth frame, and the log every frame.)
        std::string seen = frame % 5 == 0 ? Snapshot(e) : std::string();
        for (const std::string& line : capture.Lines()) seen += "\n" + line;
        play.seen.push_back(std::hash<std::string>{}(seen));
        play.mostKept = std::max(play.mostKept, e.SpareCopies());
    }
    return play;
}

TEST(ReusedEffects, TheBoardPlaysAsWithNewEffects) {
    const Play kept = PlayBoard(true);
    const Play fresh = PlayBoard(false);
    ASSERT_EQ(kept.seen.size(), fresh.seen.size());
    for (size_t frame = 0; frame < kept.seen.size(); ++frame)
        ASSERT_EQ(kept.seen[frame], fresh.seen[frame]) << "frame " << frame;
    EXPECT_GT(kept.mostKept, 10u);  // the income bursts' effects came back
    EXPECT_EQ(fresh.mostKept, 0u);
}

}  // namespace
}  // namespace evolve::test
