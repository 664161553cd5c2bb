// The built-in player's progression part: what it buys, and that it gets there through the
// buttons and leaves every panel shut.
#include <gtest/gtest.h>

#include "ProgressionWorld.h"
#include "board/Autoplay.h"

namespace evolve::test {
namespace {

struct PlannerWorld : ProgressionWorld {
    explicit PlannerWorld(int maxLevel) : ProgressionWorld(maxLevel) {
        // Every ladder at its end and every level bought often: nothing is affordable
        // unless a test makes it so.
        prefs.SetInt("baseSpawnTime", 1);
        prefs.SetInt("currentBase", 6);
        prefs.SetInt("engineer", 2);
        prefs.SetInt("manager", 120);
        for (int n = 1; n <= 28; ++n) prefs.SetInt("purchased" + std::to_string(n), 40);
        Frame();
    }

    std::unique_ptr<AutoplayPlanner> planner = MakeProgressionPlanner();
    std::vector<std::string> done;  // what the player did, in order

    // Asks the planner every quarter second and carries out what it says, until `until`
    // holds or the time is up.
    bool PlayUntil(const std::function<bool()>& until, double seconds = 60) {
        for (double t = 0; t < seconds; t += 0.25) {
            if (until()) return true;
            if (std::optional<AutoAction> a = planner->Next(engine)) {
                if (a->kind == AutoAction::Kind::Click) {
                    done.push_back(a->button);
                    EXPECT_TRUE(Click(a->button)) << a->button;
                } else {
                    done.push_back(a->kind == AutoAction::Kind::Drag ? "drag" : "tap");
                    if (a->kind == AutoAction::Kind::Drag)
                        Drag(a->from, a->to, 8);
                    else
                        Tap(a->from);
                }
            }
            Seconds(0.25);
        }
        return until();
    }
    bool Shut() const {
        return !Active("UpgradesPanel") && !Active("ShopPanel") && !Active("ManagerMenu");
    }
};

TEST(ProgressionPlanner, BuysAnAffordableUpgradeAndShutsThePanel) {
    PlannerWorld w(3);
    w.prefs.SetInt("baseSpawnTime", 10);
    w.SetCoins(2000);
    ASSERT_TRUE(w.PlayUntil([&] { return w.prefs.GetInt("baseSpawnTime") == 9 && w.Shut(); }));
    EXPECT_EQ(w.Coins(), 0);
    EXPECT_EQ(w.done, (std::vector<std::string>{"UpgradeButton", "Upgrade1Btn", "CloseUpgrades"}));
    // With nothing left to buy it does nothing more.
    w.done.clear();
    w.PlayUntil([] { return false; }, 20);
    EXPECT_TRUE(w.done.empty());
}

TEST(ProgressionPlanner, GoesToThePoolOfTheLevelItBuysAndScrollsToItsButton) {
    struct Case {
        int maxLevel;
        int level;  // the one level made affordable
        std::vector<std::string> route;
    };
    const Case cases[] = {
        {10, 8, {"MapButton2", "ShopButton", "Lvl8CoinBtn", "CloseShop"}},
        {8, 6, {"ShopButton", "drag", "Lvl6CoinBtn", "CloseShop"}},
    };
    for (const Case& c : cases) {
        PlannerWorld w(c.maxLevel);
        std::string counter = "purchased" + std::to_string(c.level);
        w.prefs.SetInt(counter, 0);
        int64_t price = int64_t(Level(c.level).coinsPerSecond) * 1000;
        w.SetCoins(price);
        ASSERT_TRUE(w.PlayUntil([&] { return w.prefs.GetInt(counter) == 1 && w.Shut(); }))
            << c.level;
        EXPECT_EQ(w.Coins(), 0);
        EXPECT_EQ(w.done, c.route);
        EXPECT_EQ(w.engine.FindAllByTag(LevelTag(c.level)).size(), 1u);
    }
}

// A level's first purchase costs no diamonds (three must be there): those go first, highest
// level first, then the rest is spent where a diamond buys the most.
TEST(ProgressionPlanner, SpendsDiamondsOnFreeFirstPurchasesFirst) {
    PlannerWorld w(6);
    w.prefs.SetInt("diamonds", 3);
    w.prefs.SetInt("purchased2", 0);
    w.prefs.SetInt("purchased4", 0);
    ASSERT_TRUE(w.PlayUntil([&] { return w.prefs.GetInt("diamonds") == 0 && w.Shut(); }))
        << testing::PrintToString(w.done);
    EXPECT_EQ(w.done, (std::vector<std::string>{"ShopButton", "Lvl4GasBtn", "Lvl2GasBtn",
                                                "Lvl4GasBtn", "CloseShop"}));
    EXPECT_EQ(w.prefs.GetInt("purchased4"), 2);
    EXPECT_EQ(w.prefs.GetInt("purchased2"), 1);
}

// A bought object is worth what it adds to the board. Counting a share of a diamond for the
// merge every object ends in made a level-1 object at its sixth purchase look better than a
// whole level-18 one.
TEST(ProgressionPlanner, SpendsOnTheLevelThatAddsTheMostPerCoin) {
    PlannerWorld w(20);
    w.prefs.SetInt("purchased1", 5);  // 160 K shown, 32 K charged
    w.prefs.SetInt("purchased18", 0);
    w.SetCoins(160000000);
    ASSERT_TRUE(w.PlayUntil([&] { return w.prefs.GetInt("purchased18") == 1 && w.Shut(); }))
        << testing::PrintToString(w.done);
    EXPECT_EQ(w.prefs.GetInt("purchased1"), 5);
    EXPECT_EQ(w.done.front(), "MapButton3");
    EXPECT_EQ(w.Coins(), 0);
}

// Nobody is away while this player plays, so the offline cap earns nothing; the engineer only
// saves actions and gets coins that nothing better wants (ten times its price).
TEST(ProgressionPlanner, NeverBuysTheOfflineCapAndTheEngineerOnlyFromSpareCoins) {
    struct Case {
        const char* key;
        int value;
        int64_t coins;
        bool bought;
    };
    const Case cases[] = {
        {"manager", 1, 1000000000, false},
        {"engineer", 10, 149999, false},
        {"engineer", 10, 150000, true},
    };
    for (const Case& c : cases) {
        PlannerWorld w(11);
        w.prefs.SetInt(c.key, c.value);
        w.SetCoins(c.coins);
        w.PlayUntil([] { return false; }, 20);
        EXPECT_EQ(w.prefs.GetInt(c.key) != c.value, c.bought) << c.key << " " << c.coins;
        std::vector<std::string> route;
        if (c.bought) route = {"UpgradeButton", "Upgrade3Btn", "CloseUpgrades"};
        EXPECT_EQ(w.done, route) << c.key << " " << c.coins;
    }
}

// A pool button pressed during a glide queues a second move after the first.
TEST(ProgressionPlanner, SetsOffForAnotherPoolsShopOnlyFromAStandstill) {
    PlannerWorld w(10);
    w.prefs.SetInt("purchased8", 0);
    w.SetCoins(150000);
    w.ctx.camera->SetLocalPosition(Vec3(5, 0, -10));
    w.Frame();
    EXPECT_FALSE(w.planner->Next(w.engine));
    w.ctx.camera->SetLocalPosition(Vec3(0, 0, -10));
    w.Frame();
    std::optional<AutoAction> a = w.planner->Next(w.engine);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->button, "MapButton2");
}

TEST(ProgressionPlanner, AStoredLevelFarBelowTheFirstBuysNothingFromTheShop) {
    // "maxLevel" is whatever the store holds; the lowest integer once overflowed the
    // planner's shop range.
    for (int maxLevel : {INT32_MIN, -1, 0, 2}) {
        PlannerWorld w(maxLevel);
        w.prefs.SetInt("diamonds", 1000);
        w.PlayUntil([] { return false; }, 2);
        for (const std::string& d : w.done) EXPECT_EQ(d.find("Lvl"), std::string::npos) << d;
        EXPECT_EQ(w.prefs.GetInt("diamonds"), 1000) << maxLevel;
    }
}

TEST(ProgressionPlanner, CollectsTheOfflineEarnings) {
    PlannerWorld w(11);
    w.Frame();
    w.prefs.SetString("cps", "10");
    w.engine.QueueFocus(false);
    w.Frame();
    w.clock.Advance(3600);
    w.engine.QueueFocus(true);
    w.Frame();
    ASSERT_TRUE(w.Active("ManagerMenu"));
    w.SetCoins(0);
    ASSERT_TRUE(w.PlayUntil([&] { return w.Shut(); }));
    EXPECT_EQ(w.done, std::vector<std::string>{"CollectButton"});
    EXPECT_EQ(w.Coins(), 10 * 3600);
}

}  // namespace
}  // namespace evolve::test
