// The benchmarks' plain yardstick (bench/PlainBoard.h) is only worth its figures while it
// does the scene's work: the same payments in the same frames, the same effects alive after
// every frame, the same coins for a tap. A change to the board's rules that the plain
// program does not follow fails here, not silently in a ratio.
#include <gtest/gtest.h>

#include "FrameSides.h"
#include "IncomeBoard.h"
#include "PlainBoard.h"

namespace evolve {
namespace {

using namespace bench;

class PlainBoardMatchesTheScene : public ::testing::TestWithParam<int> {};

TEST_P(PlainBoardMatchesTheScene, CycleByCycleAndTapByTap) {
    const int objects = GetParam();
    MainSceneWorld w([objects](PreferenceStore& prefs) { FillBoard(prefs, objects); });
    IntoTheRhythm(w, objects);
    PastABurst(w);
    const plain::Start start = plain::CopyBoard(w.engine, kFramesPerCycle);
    ASSERT_EQ(start.vehicles.size(), size_t(objects));
    ASSERT_EQ(start.unpaid, 0) << "every vehicle pays once a cycle";

    plain::Board board(start);
    SceneSide scene{w};
    PlainSide plainSide{board};
    EXPECT_EQ(plainSide.Coins(), scene.Coins());

    // Past the 20 s mark, where every vehicle starts to wander.
    CycleTimes sceneCycles, plainCycles;
    for (int cycle = 0; cycle < 4; ++cycle) {
        sceneCycles.Cycle(scene);
        plainCycles.Cycle(plainSide);
    }
    EXPECT_EQ(plainCycles.effectsAfter, sceneCycles.effectsAfter);
    EXPECT_EQ(*std::max_element(plainCycles.effectsAfter.begin(), plainCycles.effectsAfter.end()),
              size_t(objects))
        << "every vehicle pays in the same frame and sets off one effect";
    EXPECT_EQ(plainSide.Coins(), scene.Coins());

    TapTimes sceneTaps, plainTaps;
    for (int tap = 0; tap < 2; ++tap) {
        ASSERT_TRUE(sceneTaps.Tap(scene));
        ASSERT_TRUE(plainTaps.Tap(plainSide));
    }
    EXPECT_TRUE(sceneTaps.answered);
    EXPECT_TRUE(plainTaps.answered);
    EXPECT_EQ(plainTaps.effectsAfter, sceneTaps.effectsAfter);
    EXPECT_EQ(plainTaps.effectsAfter.front(), size_t(objects)) << "every vehicle answers a tap";
    EXPECT_EQ(plainSide.Coins(), scene.Coins());
    EXPECT_EQ(w.BoardObjects(), size_t(objects));
}

INSTANTIATE_TEST_SUITE_P(Boards, PlainBoardMatchesTheScene, ::testing::Values(60, 200),
                         [](const auto& info) { return std::to_string(info.param) + "Objects"; });

}  // namespace
}  // namespace evolve
