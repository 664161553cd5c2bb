// The shop's note for a buy list with nothing on it, in the real main scene.
#include <gtest/gtest.h>

#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

class ShopWorld : public TestWorld {
public:
    explicit ShopWorld(int maxLevel) {
        WriteFirstLaunchDefaults(prefs);
        prefs.SetInt("maxLevel", maxLevel);
        LoadGameScene(kMainSceneIndex);
        Frame();
    }
    bool NoteShown() const { return Find("ShopEmptyNote") != nullptr; }
    bool FewShown() const { return Find("ShopFewNote") != nullptr; }
};

TEST(ShopEmptyNote, AnEmptyBuyListExplainsItselfAndTheCollectionTabNeverShowsTheNote) {
    ShopWorld w(-1);
    EXPECT_FALSE(w.NoteShown());  // the shop is shut
    ASSERT_TRUE(w.Click("ShopButton"));
    EXPECT_TRUE(w.NoteShown());
    EXPECT_FALSE(w.FewShown());
    ASSERT_TRUE(w.Click("CollectionTab"));
    EXPECT_FALSE(w.NoteShown());
    ASSERT_TRUE(w.Click("BuyTab"));
    EXPECT_TRUE(w.NoteShown());
    // Level 3 puts level 1 on sale: the list has a row now.
    w.prefs.SetInt("maxLevel", 3);
    w.Frames(2);
    EXPECT_FALSE(w.NoteShown());
    // One row alone says that more come and that other pools sell their own; the
    // collection does not.
    EXPECT_TRUE(w.FewShown());
    ASSERT_TRUE(w.Click("CollectionTab"));
    EXPECT_FALSE(w.FewShown());
}

TEST(ShopEmptyNote, EachPoolsListCountsOnItsOwn) {
    ShopWorld w(8);  // levels 1 .. 6 on sale, all of them in pool 1
    ASSERT_TRUE(w.Click("ShopButton"));
    EXPECT_FALSE(w.NoteShown());
    EXPECT_FALSE(w.FewShown());  // six rows fill the list
    ASSERT_TRUE(w.Click("CloseShop"));
    ASSERT_TRUE(w.Click("MapButton2"));
    ASSERT_TRUE(w.Click("ShopButton"));
    EXPECT_TRUE(w.NoteShown());
    w.prefs.SetInt("maxLevel", 9);  // level 7, the first of pool 2
    w.Frames(2);
    EXPECT_FALSE(w.NoteShown());
    EXPECT_TRUE(w.FewShown());
}

}  // namespace
}  // namespace evolve::test
