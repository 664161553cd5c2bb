// The shop: purchases in both currencies, prices, offers, the crowding limit and the tabs,
// through the real shop panel.
#include <gtest/gtest.h>

#include "ProgressionWorld.h"
#include "board/RandomMovement.h"
#include "engine/Random.h"
#include "progression/GarageButton.h"
#include "progression/MoveBetweenPools.h"
#include "state/PrefKeys.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

// The tests build a ShopWorld with the shop open, write balances, counters and the highest level
// into the store, and run a frame so that labels and buttons catch up. They then click a button by
// name or call the purchase methods directly, which bypasses the button's state. Results are read
// back from the same store, from the labels and from the objects found on the board. The purchase
// counter of a level links the parts: both currencies raise it, and both prices are worked out
// from it. Table-driven tests build a fresh world for each case, so counters and balances do not
// carry over.
std::string Lvl(int n, const char* part) {
    return "Lvl" + std::to_string(n) + part;
}

struct ShopWorld : ProgressionWorld {
    explicit ShopWorld(int maxLevel = 30) : ProgressionWorld(maxLevel) { OpenShop(); }
    GarageButton& Shop() { return *FindAny("ShopPanel")->GetComponent<GarageButton>(); }
    // Finds objects by the tag of their level, so anything on the board with that tag counts,
    // whether it was bought or not.
    std::vector<SceneObject*> Bought(int level) { return engine.FindAllByTag(LevelTag(level)); }
    // Fills the pool up to the given total; children already there count towards it, and a pool
    // that holds more is left alone.
    void Crowd(int pool, int children) {
        SceneObject* p = ctx.pools[size_t(pool)];
        while (int(p->ChildCount()) < children) engine.CreateObject("filler", p);
    }
};

TEST(GarageButton, DiamondPurchasesChargeThreeTimesTheCounterAndPlaceTheObject) {
    ShopWorld w;
    w.prefs.SetInt("diamonds", 9);
    // The buttons follow the balance when a frame runs, so the new diamonds must be seen before
    // the first click.
    w.Frame();
    std::vector<int> diamonds;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.Click("Lvl1GasBtn"));
        diamonds.push_back(w.prefs.GetInt("diamonds"));
    }
    EXPECT_EQ(diamonds, (std::vector<int>{9, 6, 0}));  // 0, then 3, then 6
    EXPECT_EQ(w.prefs.GetInt("purchased1"), 3);
    auto bought = w.Bought(1);
    ASSERT_EQ(bought.size(), 3u);
    for (SceneObject* o : bought) {
        EXPECT_EQ(o->Parent(), w.ctx.pools[1]);
        EXPECT_EQ(o->LocalScale(), Vec3(1, 1, 1));
        Quat tilt = SpawnRotation();
        // A quaternion and its negative describe the same rotation, so the absolute dot product is
        // compared: 1 means equal.
        EXPECT_NEAR(std::abs(glm::dot(o->Rotation(), tilt)), 1.0f, 1e-6f);
        EXPECT_FALSE(o->GetComponent<RandomMovement>()->Enabled());
    }
}

TEST(GarageButton, BoughtObjectsLandAtTheTemplatePlusPoolOffsetAndARandomSpot) {
    ShopWorld w;
    std::set<int> xs, ys;
    // The sum 0 to 299 is 44,850, so each level costs 134,550 diamonds and both together 269,100,
    // well within this balance.
    w.prefs.SetInt("diamonds", 1000000);  // 3 x (0 + 1 + ... + 299) for each level
    for (int level : {1, 25}) {
        for (int i = 0; i < 300; ++i) w.Shop().OnBuyClickedGas(level);
        int pool = PoolOfLevel(level);
        for (SceneObject* o : w.Bought(level)) {
            EXPECT_EQ(o->Parent(), w.ctx.pools[size_t(pool)]);
            // The template sits at (0.5, -1); the offsets are whole units.
            Vec3 off = o->Position() - Vec3(0.5f + PoolOffset(pool), -1, 0);
            xs.insert(int(std::lround(off.x)));
            ys.insert(int(std::lround(off.y)));
            // The check on x alone would pass after rounding, so this one makes sure the offset
            // was a whole number to begin with.
            EXPECT_FLOAT_EQ(off.x, std::round(off.x));
        }
    }
    // With 600 draws in total, the eight x and twelve y values are all expected to turn up. Both
    // ends of each range are included: -4 and 3, -6 and 5.
    EXPECT_EQ(xs, (std::set<int>{-4, -3, -2, -1, 0, 1, 2, 3}));
    EXPECT_EQ(ys, (std::set<int>{-6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}));
}

// The charge is the base price times 2 to the power of the counter, so level 1 at counter 3 costs
// 1000 x 8 = 8000. Floats near 15,000,000,000 lie 1024 apart and the exact price falls halfway
// between two of them, so it becomes 15,000,000,512. Near 120,000,000,000 the step is 8192, which
// gives 120,000,004,096, while 4,000,000,000 is hit exactly.
TEST(GarageButton, CoinChargesDoubleWithTheCounterInSinglePrecision) {
    struct Case {
        int level;
        int counter;
        int64_t charge;
    };
    const Case cases[] = {
        {1, 0, 1000},        {1, 3, 8000},         {23, 0, 4000000000},
        {23, 1, 8000000000}, {25, 0, 15000000512}, {28, 0, 120000004096},
    };
    for (const Case& c : cases) {
        ShopWorld w;
        // 2 to the power of 52 coins cover the dearest case, and the difference is taken in 64-bit
        // integers, so no rounding is added by the test itself.
        const int64_t start = int64_t(1) << 52;
        w.SetCoins(start);
        w.prefs.SetInt("purchased" + std::to_string(c.level), c.counter);
        w.Shop().OnBuyClickedCoin(c.level);
        EXPECT_EQ(start - w.Coins(), c.charge) << c.level << " " << c.counter;
        EXPECT_EQ(w.prefs.GetInt("purchased" + std::to_string(c.level)), c.counter + 1);
        EXPECT_EQ(w.Bought(c.level).size(), 1u);
    }
}

TEST(GarageButton, BothCurrenciesRaiseTheSameCounter) {
    ShopWorld w;
    w.prefs.SetInt("diamonds", 3);
    w.SetCoins(1000000);
    w.Frame();
    ASSERT_TRUE(w.Click("Lvl5GasBtn"));
    ASSERT_TRUE(w.Click("Lvl5GasBtn"));
    // The first diamond purchase is free at counter 0 and the second costs 3 x 1, which uses up
    // the balance and leaves the counter at 2.
    EXPECT_EQ(w.prefs.GetInt("diamonds"), 0);
    w.Frame();
    EXPECT_EQ(w.TextOf("Lvl5ValueText"), "160 K");  // shown: 2 x 4 x 20000
    ASSERT_TRUE(w.Click("Lvl5CoinBtn"));
    EXPECT_EQ(w.Coins(), 1000000 - 4 * 20000);  // charged: 4 x 20000
    EXPECT_EQ(w.prefs.GetInt("purchased5"), 3);
}

// The diamond label is 3 times the counter, with the counter taken as at least 1. The coin label
// is that same factor times 2 to the power of the counter times the base price: level 5 at counter
// 4 gives 4 x 16 x 20,000 = 1,280,000. A button is on when the balance reaches the price on its
// label, so 7999 coins are too few for a label of 8000.
TEST(GarageButton, PriceTextsAndButtonsFollowTheCounterAndTheBalance) {
    struct Case {
        int level;
        int counter;
        int diamonds;
        int64_t coins;
        const char* gasText;
        const char* coinText;
        bool gasOn;
        bool coinOn;
    };
    const Case cases[] = {
        {1, 0, 3, 1000, "3", "1000", true, true},
        {1, 1, 3, 999, "3", "2000", true, false},
        {1, 2, 5, 7999, "6", "8000", false, false},
        {1, 2, 6, 8000, "6", "8000", true, true},
        {3, 2, 0, 0, "6", "40 K", false, false},
        {5, 4, 12, 1280000, "12", "1.280 M", true, true},
        // The balance is compared exactly: 3999999999 would round up to 4e9 in single
        // precision, and the click would overdraw.
        {23, 0, 0, 3999999000, "3", "4.000 B", false, false},
        {23, 0, 0, 3999999999, "3", "4.000 B", false, false},
        {23, 0, 0, 4000000000, "3", "4.000 B", false, true},
        // A counter below 1 shows "3" and counts as 1 for the factor; 2^p still applies.
        {1, -2, 3, 250, "3", "250", true, true},
    };
    for (const Case& c : cases) {
        ShopWorld w;
        w.prefs.SetInt("purchased" + std::to_string(c.level), c.counter);
        w.prefs.SetInt("diamonds", c.diamonds);
        w.SetCoins(c.coins);
        // Everything was written straight into the store, so one frame is needed before labels and
        // buttons show it.
        w.Frame();
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.counter));
        EXPECT_EQ(w.TextOf(Lvl(c.level, "GasValueText")), c.gasText);
        EXPECT_EQ(w.TextOf(Lvl(c.level, "ValueText")), c.coinText);
        EXPECT_EQ(w.TextOf(Lvl(c.level, "PurchasedText")),
                  std::to_string(c.counter) + " purchased");
        EXPECT_EQ(w.ButtonOn(Lvl(c.level, "GasBtn")), c.gasOn);
        EXPECT_EQ(w.ButtonOn(Lvl(c.level, "CoinBtn")), c.coinOn);
        // A coin button that is off is also drawn fainter.
        EXPECT_EQ(w.Alpha(Lvl(c.level, "CoinBtn")), c.coinOn ? 1.0f : 0.4f);
    }
}

// The labels of an open shop follow the store from one frame to the next: a purchase moves
// all three of its level's labels, a new rate only the price.
TEST(GarageButton, LabelsFollowTheCountersAndTheRateFrameByFrame) {
    ShopWorld w;
    w.Frame();
    const std::string before = w.TextOf(Lvl(1, "ValueText"));
    w.prefs.SetInt("purchased1", 2);
    w.Frame();
    EXPECT_EQ(w.TextOf(Lvl(1, "GasValueText")), "6");
    EXPECT_EQ(w.TextOf(Lvl(1, "PurchasedText")), "2 purchased");
    const std::string bought = w.TextOf(Lvl(1, "ValueText"));
    EXPECT_NE(bought, before);
    // With a rate r this stores 2r + 7, which differs from r for any rate that is not negative, so
    // the price label has to change.
    w.prefs.SetInt(keys::Cps(1), 2 * w.prefs.GetInt(keys::Cps(1)) + 7);
    w.Frame();
    EXPECT_NE(w.TextOf(Lvl(1, "ValueText")), bought) << "the rate sets the price";
    EXPECT_EQ(w.TextOf(Lvl(1, "PurchasedText")), "2 purchased");
    w.prefs.SetInt("purchased1", 0);
    // The rate is led back in two steps: first 2r + 7 - 7 = 2r, then half of it, r. A frame runs
    // after each, so the label must also follow a falling rate.
    w.prefs.SetInt(keys::Cps(1), w.prefs.GetInt(keys::Cps(1)) - 7);
    w.Frame();
    w.prefs.SetInt(keys::Cps(1), (w.prefs.GetInt(keys::Cps(1))) / 2);
    w.Frame();
    EXPECT_EQ(w.TextOf(Lvl(1, "ValueText")), before) << "back to where it started";
    EXPECT_EQ(w.TextOf(Lvl(1, "GasValueText")), "3");
}

TEST(GarageButton, TheTopPricesAreShownInSinglePrecision) {
    ShopWorld w;
    w.Frame();
    EXPECT_EQ(w.TextOf("Lvl28ValueText"), "120.000 B");
    // The first argument is the level's rate and not its price: 120,000,000 at counter 0 gives
    // about 1000 times as much, rounded to single precision.
    EXPECT_EQ(GarageButton::CoinCharge(120000000, 0), 120000004096);
    // A counter that has run away saturates instead of wrapping.
    EXPECT_EQ(GarageButton::CoinCharge(120000000, 200), INT64_MAX);
    w.prefs.SetInt("purchased28", 200);
    w.SetCoins(INT64_MAX);
    w.Frame();
    // Not even the largest balance an int64_t can hold switches the button on for such a counter.
    EXPECT_FALSE(w.ButtonOn("Lvl28CoinBtn"));
}

// Buying lags two levels behind the highest one, so level 5 offers 1 to 3, while the collection is
// uncovered up to the level itself. Values of 0 or less and the value 31 offer and uncover
// nothing.
TEST(GarageButton, OffersAndCollectionFollowTheHighestLevel) {
    struct Case {
        int maxLevel;
        int offered;   // levels 1 .. offered have their buy area shown
        int revealed;  // collection covers 1 .. revealed are gone
    };
    const Case cases[] = {{-1, 0, 0}, {0, 0, 0},    {1, 0, 1},    {2, 0, 2}, {3, 1, 3},
                          {5, 3, 5},  {29, 27, 29}, {30, 28, 30}, {31, 0, 0}};
    for (const Case& c : cases) {
        ShopWorld w(c.maxLevel);
        // Coins and diamonds are plentiful, so the offer alone decides whether a button is on.
        w.SetCoins(INT64_MAX / 2);
        w.prefs.SetInt("diamonds", 1000);
        w.Frame();
        GarageButton& shop = w.Shop();
        for (int n = 1; n <= GarageButton::kShopLevels; ++n) {
            // Six levels share a pool, and j is the place within it: level 9 lies in pool 2 and
            // gives 9 - 6 = 3, hence "Pool2Lvl3BuyArea".
            int pool = PoolOfLevel(n), j = n - 6 * (pool - 1);
            std::string area =
                "Pool" + std::to_string(pool) + "Lvl" + std::to_string(j) + "BuyArea";
            ASSERT_EQ(w.FindAny(area)->ActiveSelf(), n <= c.offered) << c.maxLevel << " " << n;
            ASSERT_EQ(shop.Opened(n), n <= c.offered);
            // A level not on offer keeps its coin button off, whatever the balance.
            ASSERT_EQ(w.FindAny(Lvl(n, "CoinBtn"))->GetComponent<Button>()->Enabled(),
                      n <= c.offered);
        }
        for (int n = 1; n <= kLevelCount; ++n) {
            ASSERT_EQ(w.FindAny("Collection" + std::to_string(n))->ActiveSelf(), n > c.revealed)
                << c.maxLevel << " " << n;
        }
    }
}

// Level 9 comes on offer at highest level 11, as 11 - 2 = 9. Going back to 10 leaves its buy area
// and the uncovered collection entry as they are, but the coin button goes off, because that is
// decided anew from the current level.
TEST(GarageButton, RaisingTheLevelOffersTheNextOneAndLoweringHidesNothing) {
    ShopWorld w(10);
    w.SetCoins(INT64_MAX / 2);
    w.Frame();
    EXPECT_FALSE(w.FindAny("Pool2Lvl3BuyArea")->ActiveSelf());
    w.prefs.SetInt("maxLevel", 11);
    w.Frame();
    EXPECT_TRUE(w.FindAny("Pool2Lvl3BuyArea")->ActiveSelf());
    EXPECT_TRUE(w.ButtonOn("Lvl9CoinBtn"));
    w.prefs.SetInt("maxLevel", 10);
    w.Frame();
    EXPECT_TRUE(w.FindAny("Pool2Lvl3BuyArea")->ActiveSelf());
    EXPECT_FALSE(w.FindAny("Collection11")->ActiveSelf());
    EXPECT_FALSE(w.ButtonOn("Lvl9CoinBtn"));
}

TEST(GarageButton, ACrowdedPoolSwitchesOffBothButtonsOfAllItsLevels) {
    // The two values sit on either side of the limit: 14 children still allow purchases, 15 do
    // not.
    for (int children : {14, 15}) {
        ShopWorld w;
        w.SetCoins(INT64_MAX / 2);
        w.prefs.SetInt("diamonds", 1000);
        w.Crowd(1, children);
        w.Frame();
        bool crowded = children > 14;
        for (int n = 1; n <= 6; ++n) {
            EXPECT_EQ(w.ButtonOn(Lvl(n, "GasBtn")), !crowded) << children << " " << n;
            EXPECT_EQ(w.ButtonOn(Lvl(n, "CoinBtn")), !crowded) << children << " " << n;
        }
        EXPECT_TRUE(w.ButtonOn("Lvl7CoinBtn"));  // other pools go on as before
        // Levels in other pools can still be bought, so the notifier stays even when pool 1 is
        // full.
        EXPECT_TRUE(w.FindAny("Notif")->ActiveSelf());
    }
}

// Highest level 5 offers levels 1 to 3. The cheapest of them is level 1 at 1000 coins, so 999 must
// not raise the notifier and 1000 must.
TEST(GarageButton, TheNotifierShowsOnceACoinPurchaseIsAffordable) {
    ShopWorld w(5);
    ASSERT_TRUE(w.Click("CloseShop"));
    EXPECT_FALSE(w.FindAny("Notif")->ActiveSelf());
    w.OpenShop();
    w.SetCoins(999);
    w.Frame();
    EXPECT_FALSE(w.FindAny("Notif")->ActiveSelf());
    w.SetCoins(1000);
    w.Frame();
    EXPECT_TRUE(w.FindAny("Notif")->ActiveSelf());
    // The shop button takes it away again.
    ASSERT_TRUE(w.Click("CloseShop"));
    EXPECT_TRUE(w.FindAny("Notif")->ActiveSelf());
    // Emptied first, so that no affordable purchase can raise the notifier again once the shop
    // button has cleared it.
    w.SetCoins(0);
    ASSERT_TRUE(w.Click("ShopButton"));
    EXPECT_FALSE(w.FindAny("Notif")->ActiveSelf());
}

TEST(GarageButton, TheShopTabShowsTheScrollOfThePoolInView) {
    ShopWorld w;
    // Lists the numbers of the scrolls that are switched on, so a comparison with a single number
    // also proves that the other four are off.
    auto shown = [&] {
        std::vector<int> out;
        for (int k = 1; k <= 5; ++k) {
            if (w.FindAny("BuyScroll" + std::to_string(k))->ActiveSelf()) out.push_back(k);
        }
        return out;
    };
    EXPECT_EQ(shown(), std::vector<int>{1});
    ASSERT_TRUE(w.Click("CloseShop"));
    w.GoToPool(3);
    w.OpenShop();
    EXPECT_EQ(shown(), std::vector<int>{3});
    EXPECT_FALSE(w.FindAny("CollectionScroll")->ActiveSelf());

    ASSERT_TRUE(w.Click("CollectionTab"));
    EXPECT_TRUE(w.Shop().CollectionClicked());
    EXPECT_TRUE(w.Active("CollectionScroll"));
    EXPECT_EQ(shown(), std::vector<int>{});
    // The tab that is not selected has its text at half opacity, and the selected one at full.
    EXPECT_EQ(w.FindAny("BuyBtnText")->GetComponent<Text>()->GetColor(), (Color{1, 1, 1, 0.5f}));
    EXPECT_EQ(w.FindAny("CollectionBtnText")->GetComponent<Text>()->GetColor(),
              (Color{1, 1, 1, 1}));
    // A change of pool while the collection is up shows no buy scroll.
    MoveBetweenPools::map = {false, false, true, false, false, false};
    w.ctx.camera->GetComponent<MoveBetweenPools>()->ToPool(5);
    w.Frame();
    EXPECT_EQ(shown(), std::vector<int>{});

    ASSERT_TRUE(w.Click("BuyTab"));
    // The pool changed while the collection was up. Going back to the buy tab picks the scroll of
    // the pool now in view and not the one shown before.
    EXPECT_EQ(shown(), std::vector<int>{5});
    EXPECT_FALSE(w.FindAny("CollectionScroll")->ActiveSelf());
    EXPECT_EQ(w.FindAny("BuyBtnText")->GetComponent<Text>()->GetColor(), (Color{1, 1, 1, 1}));

    // With no pool named, the scrolls stay as they are.
    MoveBetweenPools::map = {};
    w.Frame();
    EXPECT_EQ(shown(), std::vector<int>{5});
}

TEST(GarageButton, TheBuyListScrollsByDragAndWheelAndPressesStayOffTheBoard) {
    ShopWorld w;
    SceneObject* scroll = w.FindAny("BuyScroll1");
    auto* view = scroll->GetComponent<ScrollView>();
    Vec2 centre = scroll->GetComponent<UiRect>()->ScreenRect().Center();
    w.engine.GetInput().PushDown(centre);
    // A frame runs after each input event, so press, move and release are handled as separate
    // steps of one drag.
    w.Frame();
    EXPECT_FALSE(w.engine.GetInput().Pressed());  // the board never sees it
    w.engine.GetInput().PushMove(centre - Vec2(0, 60));
    w.Frame();
    w.engine.GetInput().PushUp(centre - Vec2(0, 60));
    w.Frame();
    EXPECT_GT(view->Scroll(), 0.0f);
    // Back to the top, so that a scroll above zero afterwards can come from the wheel alone.
    view->SetScroll(0);
    w.engine.GetInput().PushWheel(-1);
    w.Frame();
    EXPECT_GT(view->Scroll(), 0.0f);
    // Scrolled to the end, the last area's coin button is inside the view and takes a click.
    view->SetScroll(1e6f);
    // Exactly the price of level 6 at counter 0, so the click empties the balance.
    w.SetCoins(40000);
    w.Frame();
    int64_t before = w.Coins();
    ASSERT_TRUE(w.Click("Lvl6CoinBtn"));
    EXPECT_EQ(before - w.Coins(), 40000);
}

// The buttons keep a price out of reach from being clicked; a purchase reached another way
// (a script, a direct call) still never leaves a negative balance, and changes nothing.
TEST(GarageButton, APurchaseBeyondTheBalanceIsRefusedWithALogLine) {
    struct Case {
        bool gas;
        int64_t coins;
        int diamonds;
        int counter;
    };
    const Case cases[] = {
        {false, 3999999999, 0, 0},  // level 23 costs 4000000000 coins
        {false, -1, 0, 0},          // already below zero
        {true, 0, 5, 2},            // the third diamond purchase costs 6
    };
    for (const Case& c : cases) {
        // No frame runs in this loop. The purchase methods are called directly, so the refusal has
        // to come from them and not from a button that is off.
        ShopWorld w;
        LogCapture log;
        w.SetCoins(c.coins);
        w.prefs.SetInt("diamonds", c.diamonds);
        w.prefs.SetInt("purchased23", c.counter);
        if (c.gas)
            w.Shop().OnBuyClickedGas(23);
        else
            w.Shop().OnBuyClickedCoin(23);
        SCOPED_TRACE(std::to_string(c.coins) + " " + std::to_string(c.diamonds));
        // Balance, counter and board are all checked, because a refused purchase must leave no
        // partial trace, such as a raised counter without an object.
        EXPECT_EQ(w.Coins(), c.coins);
        EXPECT_EQ(w.prefs.GetInt("diamonds"), c.diamonds);
        EXPECT_EQ(w.prefs.GetInt("purchased23"), c.counter);
        EXPECT_TRUE(w.Bought(23).empty());
        EXPECT_TRUE(log.Contains({"GarageButton", "level 23", "nothing bought"}));
    }
    // At the exact price it is bought, down to zero.
    ShopWorld w;
    // The limit itself is allowed: a balance equal to the price is spent completely.
    w.SetCoins(4000000000);
    w.Shop().OnBuyClickedCoin(23);
    EXPECT_EQ(w.Coins(), 0);
    EXPECT_EQ(w.Bought(23).size(), 1u);
}

// A purchase uses two random draws even when it fails, so later random results do not depend on
// whether it worked. Balance, counter and board stay as they were, and the log names what could
// not be found along with the level.
TEST(GarageButton, AMissingTemplateOrPoolIsLoggedAndCostsNothingButUsesItsDraws) {
    struct Case {
        bool dropTemplate;  // otherwise the pool object goes
        const char* logged;
    };
    const Case cases[] = {{true, "template"}, {false, "pool object"}};
    for (const Case& c : cases) {
        ShopWorld w;
        LogCapture log;
        if (c.dropTemplate)
            w.Shop().lvlObj[4] = ObjectRef();
        else
            w.ctx.pools[1]->SetActive(false);  // "Pool1" is no longer found
        w.prefs.SetInt("diamonds", 10);
        w.SetCoins(100000);
        for (bool gas : {true, false}) {
            // A working purchase draws its x and then its y offset; a failing one does too.
            Random expected = w.engine.Rand();
            expected.Range(-4, 3);
            expected.Range(-6, 5);
            if (gas)
                w.Shop().OnBuyClickedGas(4);
            else
                w.Shop().OnBuyClickedCoin(4);
            // Both generators give the same next number if the purchase made the same two draws.
            // This extra draw also moves the engine on, so the second round takes a fresh copy.
            EXPECT_EQ(w.engine.Rand().Range(0, 1 << 30), expected.Range(0, 1 << 30))
                << c.logged << " " << gas;
        }
        SCOPED_TRACE(c.logged);
        EXPECT_EQ(w.prefs.GetInt("diamonds"), 10);
        EXPECT_EQ(w.Coins(), 100000);
        EXPECT_EQ(w.prefs.GetInt("purchased4"), 0);
        EXPECT_TRUE(w.Bought(4).empty());
        EXPECT_TRUE(log.Contains({"GarageButton", c.logged, "level 4"}));
    }
}

}  // namespace
}  // namespace evolve::test
