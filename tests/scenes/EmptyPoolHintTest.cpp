// The caption of an opened pool without vehicles, in the real main scene.
#include <gtest/gtest.h>

#include <string>

#include "economy/Levels.h"
#include "engine/ui/Ui.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

class PoolWorld : public TestWorld {
public:
    PoolWorld() {
        // The defaults go in first so that the 25 replaces whatever they set, and both are in
        // place when the scene loads. With six levels to a pool, level 25 is the first of pool 5,
        // so the pools visited below are all open.
        WriteFirstLaunchDefaults(prefs);
        prefs.SetInt("maxLevel", 25);
        LoadGameScene(kMainSceneIndex);
        Frame();
    }
    bool Shown() const { return Find("EmptyPoolHint") != nullptr; }
    std::string TextOf(const char* name) const {
        return Find(name)->GetComponent<Text>()->GetText();
    }
    // Runs a frame after tagging, so the caption has reacted to the new child by the time the
    // caller checks it.
    SceneObject* AddChild(int pool, const std::string& tag) {
        SceneObject* o = engine.CreateObject("Visitor", Find(PoolName(pool)));
        o->SetTag(tag);
        Frame();
        return o;
    }
};

TEST(EmptyPoolHint, AnOpenedPoolWithoutVehiclesSaysWhichLevelsLiveThereAndHowTheyArrive) {
    PoolWorld w;
    EXPECT_FALSE(w.Shown());  // pool 1 has the first-launch hints and its bubbles
    struct Case {
        int pool;
        const char* title;
        const char* details;
    };
    // Pool p starts at level 6 * (p - 1) + 1: pool 3 starts at 13 and is fed by merging two
    // vehicles of level 12.
    const Case cases[] = {
        {3, "Levels 13 to 18 live here", "Merge two level 12 vehicles to send one here"},
        {2, "Levels 7 to 12 live here", "Merge two level 6 vehicles to send one here"},
        {5, "Levels 25 to 30 live here", "Merge two level 24 vehicles to send one here"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(w.Click("MapButton" + std::to_string(c.pool)));
        ASSERT_TRUE(w.Shown()) << c.pool;
        EXPECT_EQ(w.TextOf("EmptyPoolTitle"), c.title);
        EXPECT_EQ(w.TextOf("EmptyPoolDetails"), c.details);
        // A null hit at the caption's centre means that no UI element there takes the press.
        EXPECT_EQ(w.engine.Ui().HitTest(
                      w.Find("EmptyPoolHint")->GetComponent<UiRect>()->ScreenRect().Center()),
                  nullptr);
    }
    ASSERT_TRUE(w.Click("MapButton1"));
    EXPECT_FALSE(w.Shown());
}

TEST(EmptyPoolHint, OnlyAVehicleInThePoolInViewTakesTheCaptionAway) {
    PoolWorld w;
    ASSERT_TRUE(w.Click("MapButton4"));
    ASSERT_TRUE(w.Shown());
    // Neither tag is a vehicle's, so these children leave the pool counting as empty.
    w.AddChild(4, "Bubble");
    w.AddChild(4, "engineer");
    w.AddChild(3, LevelTag(13));  // another pool's vehicle
    EXPECT_TRUE(w.Shown());
    SceneObject* vehicle = w.AddChild(4, LevelTag(19));
    EXPECT_FALSE(w.Shown());
    // The caption follows what the pool holds now, so it has to come back once the vehicle is
    // gone.
    w.engine.Destroy(vehicle);
    w.Frames(2);
    EXPECT_TRUE(w.Shown());
}

}  // namespace
}  // namespace evolve::test
