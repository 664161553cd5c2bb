// Moves a player makes often feel immediate: a pool switch settles at once, and the way home
// from the puzzle does not sit through a loading screen that has nothing to load.
#include <gtest/gtest.h>

#include <string>

#include "economy/Levels.h"
#include "scenes/SceneNames.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

constexpr double kImmediate = 0.5;  // seconds

// Game time until the camera stops exactly on the pool (or the limit passes).
double GlideTime(TestWorld& w, int pool) {
    const SceneObject* cam = w.Find(names::kMainCamera);
    double t = 0;
    while (t < 5 && cam->Position().x != PoolOffset(pool)) {
        w.Frame();
        t += w.frameTime;
    }
    return t;
}

TEST(SceneMoves, EveryPoolSwitchSettlesWellUnderHalfASecond) {
    TestWorld w;
    WriteFirstLaunchDefaults(w.prefs);
    w.prefs.SetInt("maxLevel", 30);
    w.LoadGameScene(kMainSceneIndex);
    w.Frames(2);
    const int trips[][2] = {{1, 2}, {2, 1}, {1, 5}, {5, 1}, {3, 4}, {4, 5}, {5, 3}};
    for (const auto& trip : trips) {
        SCOPED_TRACE("pool " + std::to_string(trip[0]) + " to " + std::to_string(trip[1]));
        ASSERT_TRUE(w.Click("MapButton" + std::to_string(trip[0])) || trip[0] == 1);
        GlideTime(w, trip[0]);
        ASSERT_TRUE(w.Click("MapButton" + std::to_string(trip[1])));
        EXPECT_LT(GlideTime(w, trip[1]), kImmediate);
    }
}

TEST(SceneMoves, HomeFromThePuzzleGoesStraightToTheBoardWhileTheFirstStartStillLoads) {
    TestWorld w;
    w.LoadGameScene(kLoadingSceneIndex);
    w.Seconds(2.5);
    EXPECT_EQ(w.engine.ActiveScene().buildIndex, kLoadingSceneIndex) << "the start waits its 3 s";
    w.Seconds(1.5);
    ASSERT_EQ(w.engine.ActiveScene().buildIndex, kMainSceneIndex);
    w.engine.LoadSceneAsync(kPuzzleSceneIndex);
    w.Frames(3);
    ASSERT_EQ(w.engine.ActiveScene().buildIndex, kPuzzleSceneIndex);

    ASSERT_TRUE(w.Click("HomeButton"));
    int frames = 0;
    bool loadingTextShown = false;
    while (frames < 600 && w.engine.ActiveScene().buildIndex != kMainSceneIndex) {
        if (w.Find(names::kLoadingText)) loadingTextShown = true;
        w.Frame();
        ++frames;
    }
    EXPECT_EQ(w.engine.ActiveScene().buildIndex, kMainSceneIndex);
    EXPECT_LT(frames * w.frameTime, 0.1);
    EXPECT_FALSE(loadingTextShown);
    // The reminders' manager still lives on, once.
    int managers = 0;
    for (SceneObject* o : w.engine.Objects())
        managers += o->Name() == "LocalNotificationManager" && !o->IsDestroyed() ? 1 : 0;
    EXPECT_EQ(managers, 1);
}

}  // namespace
}  // namespace evolve::test
