// Game time (the capped sum of frame times, still while paused) and the fixed step.
#include <gtest/gtest.h>

#include "HookLog.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

class CountsFixedSteps : public Component {
    EVOLVE_COMPONENT(CountsFixedSteps)
public:
    int total = 0;
    int thisFrame = 0;
    int mostInOneFrame = 0;
    void OnFixedStep() override {
        ++total;
        ++thisFrame;
        mostInOneFrame = std::max(mostInOneFrame, thisFrame);
    }
    void OnFrame() override { thisFrame = 0; }
};

struct TimeCase {
    const char* name;
    double frameTime;
    int frames;
    double expectedTime;  // the sum of the capped frame times
    int expectedSteps;    // what the 0.02 s accumulator yields, at most 5 a frame
};

class GameTimeAndFixedStep : public ::testing::TestWithParam<TimeCase> {};

TEST_P(GameTimeAndFixedStep, FollowTheCappedFrameTimes) {
    const TimeCase& c = GetParam();
    TestWorld world;
    auto* counter = world.engine.CreateObject("Counter")->AddComponent<CountsFixedSteps>();
    world.frameTime = c.frameTime;
    world.Frames(c.frames);
    const GameTime& t = world.engine.Time();
    EXPECT_NEAR(t.time, c.expectedTime, 1e-9);
    EXPECT_EQ(t.frame, uint64_t(c.frames));
    EXPECT_NEAR(t.deltaTime, std::clamp(c.frameTime, 0.0, GameTime::kMaxFrameTime), 1e-12);
    EXPECT_EQ(counter->total, c.expectedSteps);
    EXPECT_LE(counter->mostInOneFrame, GameTime::kMaxFixedStepsPerFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Time, GameTimeAndFixedStep,
    ::testing::Values(
        // 60 frames of 1/60 s: one second, 50 steps of 0.02 s spread over the frames.
        TimeCase{"SixtyHertz", 1.0 / 60.0, 60, 1.0, 50},
        // 0.05 s frames alternate 2 and 3 steps: 50 in one second.
        TimeCase{"TwentyHertz", 0.05, 20, 1.0, 50},
        // Exactly one step a frame.
        TimeCase{"FiftyHertz", 0.02, 50, 1.0, 50},
        // A 0.1 s frame owes exactly 5 steps, the most a frame may run.
        TimeCase{"TenthOfASecond", 0.1, 10, 1.0, 50},
        // A 0.2 s frame owes 10 but runs 5, and the rest is dropped, not carried over.
        TimeCase{"SlowFrames", 0.2, 5, 1.0, 25},
        // A two-second hitch counts as 1/3 s.
        TimeCase{"Hitches", 2.0, 3, 1.0, 15},
        // Time never runs backwards.
        TimeCase{"NegativeFrames", -0.5, 4, 0.0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Time, SlowFrameDropsItsBacklogInsteadOfCatchingUpLater) {
    TestWorld world;
    auto* counter = world.engine.CreateObject("Counter")->AddComponent<CountsFixedSteps>();
    world.frameTime = 0.3;
    world.Frame();
    ASSERT_EQ(counter->total, GameTime::kMaxFixedStepsPerFrame);
    world.frameTime = 0.02;
    world.Frame();
    EXPECT_EQ(counter->total, GameTime::kMaxFixedStepsPerFrame + 1);
}

TEST(Time, PausedAppNeitherAdvancesTimeNorRunsFrames) {
    HookLog log;
    TestWorld world;
    MakeRecorded(world.engine, log, "A");
    world.Frames(30);
    const GameTime before = world.engine.Time();
    log.Clear();
    world.engine.QueuePause(true);
    world.Frames(100);
    EXPECT_EQ(world.engine.Time().time, before.time);
    EXPECT_EQ(world.engine.Time().frame, before.frame);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"A.pause(on)"});

    log.Clear();
    world.engine.QueuePause(false);
    world.Frame();
    EXPECT_NEAR(world.engine.Time().time, before.time + world.frameTime, 1e-12);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().front(), "A.pause(off)");
    EXPECT_EQ(log.Count("A.frame"), 1u);
}

TEST(Time, GameTimeCarriesOnAcrossSceneLoads) {
    TestWorld world;
    world.engine.RegisterScene(0, "First", [](Engine& e) { e.CreateObject("One"); });
    world.engine.RegisterScene(1, "Second", [](Engine& e) { e.CreateObject("Two"); });
    ASSERT_TRUE(world.engine.LoadScene(0));
    world.Frames(30);
    double before = world.engine.Time().time;
    world.engine.LoadSceneAsync(1);
    world.Frame();
    ASSERT_EQ(world.engine.ActiveScene().buildIndex, 1);
    world.Frame();
    EXPECT_NEAR(world.engine.Time().time, before + 2 * world.frameTime, 1e-12);
}

}  // namespace
}  // namespace evolve::test
