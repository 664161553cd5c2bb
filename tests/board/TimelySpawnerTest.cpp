// The bubble timer: filling, spawning, crowding and period changes.
#include <gtest/gtest.h>

#include <cmath>

#include "BoardWorld.h"
#include "board/TimelySpawner.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

// A board with a bubble timer wired by hand to the bubble template, pool 1 and an empty fill
// image. The tests steer the timer through the stored baseSpawnTime and the number of children in
// pool 1, run frames, and judge it by the image's fill and the count of objects tagged Bubble.
class SpawnWorld : public BoardWorld {
public:
    SpawnWorld() {
        fill = engine.CreateObject("BubbleFill");
        fill->AddComponent<Image>()->SetFill(0);
        spawner = engine.CreateObject("BoardController")->AddComponent<TimelySpawner>();
        spawner->baseSpawnObj = parts.bubble;
        spawner->Pool1Objs = parts.pools[1];
        spawner->bubbleImageToBeFilled = fill;
    }
    float Fill() const { return fill->GetComponent<Image>()->Fill(); }
    // Game time at which the n-th bubble came (frame resolution), or -1.
    double TimeOfBubble(size_t n, double limit) {
        // The count is of bubbles on the board at the end of a frame, not of spawns: if n are
        // already there, the answer is the time after one more frame. A failed wait gives -1,
        // which the callers' checks reject.
        while (engine.Time().time < limit) {
            Frame();
            if (Count("Bubble") >= n) return engine.Time().time;
        }
        return -1;
    }
    SceneObject* fill = nullptr;
    TimelySpawner* spawner = nullptr;
};

TEST(TimelySpawner, ABubbleComesOncePerPeriodOfGameTime) {
    for (int period : {10, 1, 3}) {
        SpawnWorld w;
        w.prefs.SetInt("baseSpawnTime", period);
        double first = w.TimeOfBubble(1, 60);
        EXPECT_NEAR(first, period, 1.5 * w.frameTime) << period;
        double third = w.TimeOfBubble(3, 60);
        // From the first bubble to the third is two periods: with 3 s they come at about 3 s and 9
        // s, 6 s apart. Both times are read at frame ends, hence the slack in frames.
        EXPECT_NEAR(third - first, 2.0 * period, 2 * w.frameTime) << period;
        EXPECT_EQ(w.spawner->period, period);
    }
}

TEST(TimelySpawner, FourteenChildrenStillSpawnFifteenFreezeTheFill) {
    SpawnWorld w;
    w.Crowd(1, 14);
    w.prefs.SetInt("baseSpawnTime", 2);
    EXPECT_GT(w.TimeOfBubble(1, 3), 0);  // 14 fillers: still spawns, now 15 children
    w.Seconds(1);
    // Sampled a second after the fifteenth child arrived and compared exactly later, so even one
    // frame's worth of filling in the next 5 s would show.
    float frozen = w.Fill();
    w.Seconds(5);
    EXPECT_EQ(w.Fill(), frozen);
    EXPECT_EQ(w.Count("Bubble"), 1u);
    w.prefs.SetInt("baseSpawnTime", 0);  // not read while crowded: no log, no change
    w.Seconds(1);
    // This brings the pool back to 14 children. The valid period returns before the next frame, so
    // the timer never reads the 0.
    w.engine.Destroy(w.engine.FindFirstByTag("Bubble"));
    w.prefs.SetInt("baseSpawnTime", 2);
    w.Frames(2);
    EXPECT_GT(w.Fill(), frozen);  // resumes from where it stopped
    EXPECT_GT(w.TimeOfBubble(1, 30), 0);
}

TEST(TimelySpawner, ALowerPeriodFillsTheRestAtTheNewRate) {
    SpawnWorld w;
    w.prefs.SetInt("baseSpawnTime", 10);
    w.Seconds(5);
    EXPECT_NEAR(w.Fill(), 0.5f, 0.01f);
    w.prefs.SetInt("baseSpawnTime", 9);
    double start = w.engine.Time().time;
    double at = w.TimeOfBubble(1, 30);
    // The filled half is kept and only the rest runs at the new rate: 0.5 of 9 s is 4.5 s, not the
    // 4 s that counting elapsed time would give.
    EXPECT_NEAR(at - start, 4.5, 2 * w.frameTime);
}

TEST(TimelySpawner, BubblesLandAtWholeOffsetsOfTheTemplateSpotAtScaleTwoTwoZero) {
    SpawnWorld w;
    // A spot off the pool's origin and a scale unlike the expected one show that the position
    // builds on the template's while the scale does not.
    w.parts.bubble->SetLocalPosition(Vec3(1, 2, 0));
    w.parts.bubble->SetLocalScale(Vec3(5, 5, 5));
    w.prefs.SetInt("baseSpawnTime", 1);
    w.TimeOfBubble(10, 20);
    auto bubbles = w.engine.FindAllByTag("Bubble");
    ASSERT_GE(bubbles.size(), 10u);
    for (SceneObject* b : bubbles) {
        EXPECT_EQ(b->Parent(), w.parts.pools[1]);
        Vec3 d = b->LocalPosition() - Vec3(1, 2, 0);
        EXPECT_GE(d.x, -3);
        EXPECT_LE(d.x, 3);
        EXPECT_GE(d.y, -5);
        EXPECT_LE(d.y, 3);
        EXPECT_EQ(d.x, std::round(d.x));
        EXPECT_EQ(d.y, std::round(d.y));
        EXPECT_EQ(b->LocalScale(), Vec3(2, 2, 0));
    }
}

// A period of 0 would fill the bar in no time, a negative one never: both count as 1 second.
TEST(TimelySpawner, APeriodOfZeroOrLessCountsAsOneSecondWithOneLogLine) {
    for (int period : {0, -5}) {
        SpawnWorld w;
        LogCapture log;
        w.prefs.SetInt("baseSpawnTime", period);
        EXPECT_NEAR(w.TimeOfBubble(1, 5), 1.0, 1.5 * w.frameTime) << period;
        // The second bubble shows that the one-second substitute lasts beyond the first period.
        EXPECT_NEAR(w.TimeOfBubble(2, 5), 2.0, 2 * w.frameTime) << period;
        size_t lines = 0;
        for (const auto& l : log.Lines()) lines += l.find("baseSpawnTime") != std::string::npos;
        EXPECT_EQ(lines, 1u) << period;
    }
}

// The timer keeps running without its template (one log line, however many periods pass);
// without its indicator nothing can fill.
TEST(TimelySpawner, AMissingSceneValueIsLoggedOnceAndNoBubbleComes) {
    for (bool templateMissing : {true, false}) {
        SpawnWorld w;
        LogCapture log;
        w.prefs.SetInt("baseSpawnTime", 1);
        if (templateMissing) {
            w.spawner->baseSpawnObj = ObjectRef();
        } else {
            w.spawner->bubbleImageToBeFilled = ObjectRef();
        }
        // Five and a half periods: without a template the bar was last emptied at 5 s and stands
        // near 0.5, while one that was not emptied would be past the 0.6 limit.
        w.Seconds(5.5);
        EXPECT_EQ(w.Count("Bubble"), 0u) << templateMissing;
        size_t lines = 0;
        for (const auto& l : log.Lines()) lines += l.find("TimelySpawner: no") != std::string::npos;
        EXPECT_EQ(lines, 1u) << templateMissing;
        if (templateMissing) {
            EXPECT_LT(w.Fill(), 0.6f);  // emptied at each full second
        }
    }
}

}  // namespace
}  // namespace evolve::test
