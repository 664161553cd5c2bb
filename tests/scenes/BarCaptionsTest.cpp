// The top bar's fill bars say what they fill toward and when, in the real main scene.
#include <gtest/gtest.h>

#include <string>

#include "board/DragAndDrop.h"
#include "engine/ui/Ui.h"
#include "scenes/BarCaptions.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

// Only destroyed objects are passed over, so an inactive caption is found too. The named object
// must carry a Text; a missing name gives "(absent)", which then shows in the failed comparison.
std::string TextOf(const TestWorld& w, const std::string& name) {
    for (SceneObject* o : w.engine.Objects())
        if (o->Name() == name && !o->IsDestroyed()) return o->GetComponent<Text>()->GetText();
    return "(absent)";
}

// Rounding up happens before the split into minutes, so 59.5 becomes 60 and reads "1:00". Negative
// times stop at "0:00" and huge ones at "99:59".
TEST(BarCaptions, ClockRoundsUpToWholeSeconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00"}, {-3, "0:00"}, {0.2, "0:01"}, {6.2, "0:07"}, {10, "0:10"},
                 {59.5, "1:00"}, {125, "2:05"}, {1e9, "99:59"}};
    for (const auto& c : cases) EXPECT_EQ(BarCaptions::Clock(c.seconds), c.text) << c.seconds;
}

TEST(BarCaptions, TheBubbleBarCountsDownAndSaysWhenThePoolIsFullTheDiamondBarCountsMerges) {
    // The count is static and outlives the world, so it is set before the scene loads and put back
    // to 0 at the end for later tests.
    DragAndDrop::diamondEarnCount = 7;
    TestWorld w;
    WriteFirstLaunchDefaults(w.prefs);
    w.prefs.SetInt("maxLevel", 12);
    w.LoadGameScene(kMainSceneIndex);
    w.Frames(2);
    EXPECT_EQ(TextOf(w, "BubbleFillCaption"), "next bubble 0:10");
    // About 6.5 of the 10 seconds remain, which rounds up to 7.
    w.Seconds(3.5);
    EXPECT_EQ(TextOf(w, "BubbleFillCaption"), "next bubble 0:07");
    EXPECT_EQ(TextOf(w, "DiamondEarnCaption"), "7/20 merges");
    EXPECT_EQ(TextOf(w, "EngineerFillCaption").rfind("merges in 0:", 0), 0u);
    // Plain fillers bring the pool to 15 children, and the caption changes on the next frame.
    SceneObject* pool = w.Find("Pool1");
    while (pool->ChildCount() <= 14) w.engine.CreateObject("Filler", pool);
    w.Frame();
    EXPECT_EQ(TextOf(w, "BubbleFillCaption"), "pool 1 full");
    DragAndDrop::diamondEarnCount = 0;
}

}  // namespace
}  // namespace evolve::test
