// The bubble level's row in the upgrades panel shows the vehicle that bubbles hold now.
#include <gtest/gtest.h>

#include "engine/ui/Ui.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

TEST(LevelIcon, TheBubbleLevelRowShowsTheVehicleOfTheStoredLevel) {
    TestWorld w;
    WriteFirstLaunchDefaults(w.prefs);
    w.prefs.SetInt("maxLevel", 30);
    w.LoadGameScene(kMainSceneIndex);
    w.Frame();
    ASSERT_TRUE(w.Click("UpgradeButton"));
    const struct {
        int stored;
        const char* sprite;
    } cases[] = {{1, "level1"}, {5, "level5"}, {6, "level6"}, {0, "level1"}, {99, "level30"}};
    for (const auto& c : cases) {
        w.prefs.SetInt("currentBase", c.stored);
        w.Frame();
        SceneObject* icon = w.Find("Upgrade2Icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetComponent<Image>()->sprite, c.sprite) << c.stored;
    }
}

}  // namespace
}  // namespace evolve::test
