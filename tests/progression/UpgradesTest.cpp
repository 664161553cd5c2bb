// The upgrades panel through its real buttons: ladders, prices, the exact-price purchase and
// the ends of the ladders.
#include <gtest/gtest.h>

#include "ProgressionWorld.h"
#include "progression/Upgrades.h"

namespace evolve::test {
namespace {

// Every entry open (maxLevel 12), the panel shown.
struct UpgradesWorld : ProgressionWorld {
    // The checks are EXPECT because ASSERT returns from the function, which gtest does not allow
    // in a constructor; a test therefore runs on even if the panel did not open.
    UpgradesWorld() : ProgressionWorld(12) {
        EXPECT_TRUE(Click("UpgradeButton"));
        EXPECT_TRUE(Active("UpgradesPanel"));
    }
    std::string Label(int e) { return TextOf("Upgrade" + std::to_string(e) + "Txt"); }
    std::string Price(int e) { return TextOf("Upgrade" + std::to_string(e) + "PriceTxt"); }
    std::string Btn(int e) { return "Upgrade" + std::to_string(e) + "Btn"; }
};

// The value is written straight to the store while the panel is open, so one frame has to pick up
// both value and balance. The coins sit at a price or one below it: 1999 leaves the 2000 button
// off, 2000 turns it on, and 1199999999 is one short of 1.2B.
TEST(Upgrades, EntryShowsItsRungAndTheButtonFollowsTheBalance) {
    struct Case {
        const char* key;
        int value;
        int64_t coins;
        int entry;
        const char* label;
        const char* price;
        bool on;
    };
    const Case cases[] = {
        {"baseSpawnTime", 10, 1999, 1, "10 Seconds", "2000", false},
        {"baseSpawnTime", 10, 2000, 1, "10 Seconds", "2000", true},
        {"baseSpawnTime", 9, 79999, 1, "9 Seconds", "80000", false},
        {"currentBase", 3, 10000000, 2, "Lvl 3", "10M", true},
        {"engineer", 5, 1199999999, 3, "5 Seconds", "1.2B", false},
        {"manager", 24, 125000000000, 4, "24 Hours", "125B", true},
        {"manager", 96, 999999999999, 4, "96 Hours", "1T", false},
    };
    for (const Case& c : cases) {
        UpgradesWorld w;
        w.prefs.SetInt(c.key, c.value);
        w.SetCoins(c.coins);
        w.Frame();
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        EXPECT_EQ(w.Label(c.entry), c.label);
        EXPECT_EQ(w.Price(c.entry), c.price);
        EXPECT_EQ(w.ButtonOn(w.Btn(c.entry)), c.on);
        EXPECT_EQ(w.Alpha(w.Btn(c.entry)), c.on ? 1.0f : 0.4f);
    }
}

TEST(Upgrades, BuyingAtTheExactPriceLeavesNothingAndMovesTheEntryOn) {
    UpgradesWorld w;
    w.SetCoins(2000);
    w.Frame();
    ASSERT_TRUE(w.ButtonOn("Upgrade1Btn"));
    ASSERT_TRUE(w.Click("Upgrade1Btn"));
    EXPECT_EQ(w.Coins(), 0);
    EXPECT_EQ(w.prefs.GetInt("baseSpawnTime"), 9);
    // The store changes with the click, but texts and button are read only after a frame. The next
    // rung costs 80000 against a balance of 0, so the button must be off.
    w.Frame();
    EXPECT_EQ(w.Label(1), "9 Seconds");
    EXPECT_EQ(w.Price(1), "80000");
    EXPECT_FALSE(w.ButtonOn("Upgrade1Btn"));
    // A second click on the switched-off button buys nothing.
    ASSERT_TRUE(w.Click("Upgrade1Btn"));
    EXPECT_EQ(w.Coins(), 0);
    EXPECT_EQ(w.prefs.GetInt("baseSpawnTime"), 9);
}

TEST(Upgrades, LaddersClimbInOrderAndEndAtInfinity) {
    struct Case {
        int entry;
        const char* key;
        std::vector<std::string> prices;  // in the order of purchase
        int end;
        const char* endLabel;
    };
    // Neither key is set beforehand, so each climb begins at the start value: engineer goes from
    // 10 down to 2 in eight purchases, currentBase from 1 up to 6 in five.
    const Case cases[] = {
        {3,
         "engineer",
         {"15K", "100K", "500K", "5M", "250M", "1.2B", "60B", "100B"},
         2,
         "2 Seconds"},
        {2, "currentBase", {"100K", "1M", "10M", "100M", "1B"}, 6, "Lvl 6"},
    };
    for (const Case& c : cases) {
        UpgradesWorld w;
        std::vector<std::string> seen;
        for (size_t i = 0; i < c.prices.size(); ++i) {
            // 2^50 is about 1.1 quadrillion, more than the dearest rung, and is refilled each turn
            // so that only the ladder ends the climb. The price is read before the click, because
            // the purchase moves the entry on.
            w.SetCoins(int64_t(1) << 50);
            w.Frame();
            seen.push_back(w.Price(c.entry));
            ASSERT_TRUE(w.Click(w.Btn(c.entry)));
        }
        w.Frame();
        EXPECT_EQ(seen, c.prices);
        EXPECT_EQ(w.prefs.GetInt(c.key), c.end);
        EXPECT_EQ(w.Label(c.entry), c.endLabel);
        EXPECT_EQ(w.Price(c.entry), "∞");
        EXPECT_FALSE(w.ButtonOn(w.Btn(c.entry)));
    }
}

TEST(Upgrades, ManagerJumpsByWholeDaysAfterTwentyFourHours) {
    UpgradesWorld w;
    w.prefs.SetInt("manager", 24);
    std::vector<int> caps;
    // Five clicks for four rungs: the last one lands at 120, where nothing is left to buy, and
    // must leave the value there.
    for (int i = 0; i < 5; ++i) {
        w.SetCoins(int64_t(1) << 50);
        w.Frame();
        ASSERT_TRUE(w.Click("Upgrade4Btn"));
        caps.push_back(w.prefs.GetInt("manager"));
    }
    EXPECT_EQ(caps, (std::vector<int>{48, 72, 96, 120, 120}));
    EXPECT_EQ(w.Label(4), "120 Hours");
    EXPECT_EQ(w.Price(4), "∞");
    EXPECT_FALSE(w.FindAny("Upgrade4Btn")->GetComponent<Button>()->Enabled());
}

// Only the base-level entry dims at its end; the others keep whatever colour they had.
TEST(Upgrades, OnlyTheBaseLevelEntryIsDimmedAtTheEndOfItsLadder) {
    UpgradesWorld w;
    w.SetCoins(int64_t(1) << 50);
    w.Frame();
    // Full alpha is asserted first, because an alpha of 1 at the end only shows that the entry was
    // left alone if the button was not dim before.
    for (int e = 1; e <= 4; ++e) ASSERT_EQ(w.Alpha(w.Btn(e)), 1.0f);
    w.prefs.SetInt("baseSpawnTime", 1);
    w.prefs.SetInt("currentBase", 6);
    w.prefs.SetInt("engineer", 2);
    w.prefs.SetInt("manager", 120);
    w.Frame();
    for (int e = 1; e <= 4; ++e) {
        EXPECT_EQ(w.Price(e), "∞") << e;
        EXPECT_FALSE(w.FindAny(w.Btn(e))->GetComponent<Button>()->Enabled()) << e;
        EXPECT_EQ(w.Alpha(w.Btn(e)), e == 2 ? 0.4f : 1.0f) << e;
    }
    EXPECT_EQ(w.Label(1), "1 Seconds");
    EXPECT_EQ(w.Label(2), "Lvl 6");
}

TEST(Upgrades, TwoPurchasesInOneFrameEachPayTheirOwnPrice) {
    UpgradesWorld w;
    w.SetCoins(100000);
    w.Frame();
    // Calling the component directly leaves no frame between the purchases. The second must see
    // the 98000 the first left and end at 83000; paying from a balance kept since the last frame
    // would end at 85000.
    auto* upgrades = w.ctx.gameController->GetComponent<Upgrades>();
    upgrades->UpgradeClick(1);
    upgrades->UpgradeClick(3);
    EXPECT_EQ(w.Coins(), 100000 - 2000 - 15000);
    EXPECT_EQ(w.prefs.GetInt("baseSpawnTime"), 9);
    EXPECT_EQ(w.prefs.GetInt("engineer"), 9);
}

TEST(Upgrades, AValueOffTheLadderAndTheFifthEntryChangeNothing) {
    UpgradesWorld w;
    w.SetCoins(int64_t(1) << 50);
    w.Frame();
    std::string label = w.Label(1), price = w.Price(1);
    w.prefs.SetInt("baseSpawnTime", 11);  // only an altered store holds this
    w.Frame();
    EXPECT_EQ(w.Label(1), label);
    EXPECT_EQ(w.Price(1), price);
    // With 2^50 coins the balance cannot be the reason for a refusal: the value 11 has no rung to
    // sell, and 5 lies past the four entries.
    w.ctx.gameController->GetComponent<Upgrades>()->UpgradeClick(1);
    w.ctx.gameController->GetComponent<Upgrades>()->UpgradeClick(5);
    EXPECT_EQ(w.prefs.GetInt("baseSpawnTime"), 11);
    EXPECT_EQ(w.Coins(), int64_t(1) << 50);
}

}  // namespace
}  // namespace evolve::test
