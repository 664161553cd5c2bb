// The words of the upgrades footer and the unlock popup's title, in the real main scene.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Ui.h"
#include "scenes/Scenes.h"
#include "scenes/StageWords.h"
#include "state/Defaults.h"
#include "support/MainSceneWorld.h"

namespace evolve::test {
namespace {

using WordsWorld = MainSceneWorld;

TEST(StageWords, TheUpgradesFooterPromisesMoreOnlyWhileSomeUpgradeIsStillShut) {
    // Levels 10 and 11 pin the switch: the footer still promises more at 10 and stops at 11.
    const struct {
        int maxLevel;
        const char* footer;
    } cases[] = {{1, StageWords::kMoreToCome},  {3, StageWords::kMoreToCome},
                 {10, StageWords::kMoreToCome}, {11, StageWords::kAllOpen},
                 {20, StageWords::kAllOpen},    {30, StageWords::kAllOpen}};
    for (const auto& c : cases) {
        WordsWorld w(c.maxLevel);
        // Below level 3 the click may fail without ending the test; the panel is then switched on
        // directly, so its footer can be read at level 1 too.
        ASSERT_TRUE(w.Click("UpgradeButton") || c.maxLevel < 3) << c.maxLevel;
        w.FindAny("UpgradesPanel")->SetActive(true);
        w.Frame();
        EXPECT_EQ(w.TextOf("UpgradesFooter"), c.footer) << "maxLevel " << c.maxLevel;
    }
}

TEST(StageWords, TheUnlockPopupsTitleNamesTheVehicleItShows) {
    WordsWorld w(6);
    SceneObject* menu = w.FindAny("UnlockedMenu");
    for (int level : {2, 7, 25, 30}) {
        // The title follows the sprite's name, not the player's progress: the world stays at level
        // 6, yet "level25" gives "New: Armoured car".
        w.FindAny("UnlockedImage")->GetComponent<Image>()->sprite = "level" + std::to_string(level);
        menu->SetActive(true);
        w.Frame();
        EXPECT_EQ(w.TextOf("UnlockedTitle"),
                  level == 2 ? "New: Wagon" : level == 7 ? "New: Bicycle"
                           : level == 25 ? "New: Armoured car" : "New: Rocket");
        // Hidden for a frame, so that each pass opens the menu afresh with its sprite already set.
        menu->SetActive(false);
        w.Frame();
    }
    // Names without a usable level get the general title: level31 is one past the last named
    // above, and level7x fails despite its valid start.
    for (const char* odd : {"", "level", "level0", "level31", "level7x", "bubble"})
        EXPECT_EQ(StageWords::UnlockTitle(odd), "New vehicle!") << odd;
}

}  // namespace
}  // namespace evolve::test
