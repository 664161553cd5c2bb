// The shop's note for a buy list with nothing on it, in the real main scene.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Ui.h"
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
    bool FullShown() const { return Find("ShopFullNote") != nullptr; }
    // Fills a pool up to the given number of children (the crowding rule counts children).
    void Crowd(int pool, int children) {
        SceneObject* p = Find("Pool" + std::to_string(pool));
        while (int(p->ChildCount()) < children) engine.CreateObject("Filler", p);
    }
    bool CoinButtonOn(int level) const {
        return Find("Lvl" + std::to_string(level) + "CoinBtn")->GetComponent<Button>()->Enabled();
    }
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

// With coins to spare the buttons are off only because the pool is crowded: the shop says so
// over the list, for the pool in view alone, and stops saying it once there is room.
TEST(ShopEmptyNote, ACrowdedPoolSaysWhyItsBuyButtonsAreOff) {
    ShopWorld w(10);  // levels 1 .. 6 (pool 1) and 7, 8 (pool 2) on sale
    w.prefs.SetString("coins", "36000000000000");
    ASSERT_TRUE(w.Click("ShopButton"));
    EXPECT_TRUE(w.CoinButtonOn(1));
    EXPECT_FALSE(w.FullShown());
    w.Crowd(1, 15);
    w.Frames(2);
    EXPECT_FALSE(w.CoinButtonOn(1));
    EXPECT_TRUE(w.FullShown());
    ASSERT_TRUE(w.Click("CloseShop"));
    ASSERT_TRUE(w.Click("MapButton2"));
    w.Seconds(0.5);
    ASSERT_TRUE(w.Click("ShopButton"));
    EXPECT_TRUE(w.CoinButtonOn(7));
    EXPECT_FALSE(w.FullShown()) << "pool 2 has room";
    ASSERT_TRUE(w.Click("CloseShop"));
    ASSERT_TRUE(w.Click("MapButton1"));
    w.Seconds(0.5);
    ASSERT_TRUE(w.Click("ShopButton"));
    EXPECT_TRUE(w.FullShown());
    w.engine.Destroy(w.Find("Pool1")->Children().back());
    w.Frames(2);
    EXPECT_TRUE(w.CoinButtonOn(1));
    EXPECT_FALSE(w.FullShown());
}

}  // namespace
}  // namespace evolve::test
