// The shop and the collection through the real binary and its buttons.
#include <gtest/gtest.h>

#include "E2E.h"

namespace evolve::e2e {
namespace {

using nlohmann::json;

// The balance is stored as text and the sums here exceed 32 bits, hence the 64-bit parse.
int64_t Coins(const json& snap) {
    return std::stoll(snap.at("prefs").at("coins").get<std::string>());
}
// Takes two signs together: the button is enabled and its colour has full alpha.
// EXPECT_FALSE(On(...)) is met when either is missing, so a test that cares about the dimming
// reads the alpha itself.
bool On(const json& snap, const std::string& button) {
    json o = Object(snap, button);
    EXPECT_FALSE(o.is_null()) << button;
    return !o.is_null() && o.at("buttonEnabled").get<bool>() &&
           o.at("color").at(3).get<double>() == 1.0;
}

TEST(ProgressionShop, BothCurrenciesShareTheCounterAndTheTopPriceIsSinglePrecision) {
    DataDir dir;
    // Level 28 lives in pool 5: go there first, then open the shop.
    std::string script =
        "pref-int maxLevel 30\npref-string coins 200000000000\npref-int diamonds 10\nwait 4\n"
        "click MapButton5\nwait 6\nclick ShopButton\nframes 1\ndump " +
        dir.File("before.json") + "\nclick Lvl28CoinBtn\nframes 1\ndump " + dir.File("coin.json") +
        "\nclick Lvl28GasBtn\nclick Lvl28GasBtn\nframes 1\ndump " + dir.File("gas.json") + "\n";
    Result r = RunScript(dir, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json before = ReadJson(dir.File("before.json"));
    json coin = ReadJson(dir.File("coin.json"));
    json gas = ReadJson(dir.File("gas.json"));

    EXPECT_EQ(Object(before, "BuyScroll5").at("active"), true);
    EXPECT_EQ(Text(before, "Lvl28ValueText"), "120.000 B");
    EXPECT_EQ(Text(before, "Lvl28GasValueText"), "3");
    EXPECT_EQ(Text(before, "Lvl28PurchasedText"), "0 purchased");

    // The bought object pays its rate (120M) on arrival: the charge is what is left over.
    int64_t spent = Coins(before) - Coins(coin);
    // 120 billion in a float: at this size neighbouring floats lie 8192 apart, 120000000000 falls
    // halfway between two of them, and the tie goes to the even one, 4096 higher.
    int64_t charge = 120000004096;
    bool exact = false;
    // Income between the two dumps lowers the apparent spending by 120000000 per payment. Zero to
    // two payments are accepted, so one payment gives 119880004096; any other difference fails.
    for (int k = 0; k <= 2; ++k) exact = exact || spent == charge - k * int64_t(120000000);
    EXPECT_TRUE(exact) << spent;
    EXPECT_EQ(coin.at("prefs").at("purchased28"), 1);
    EXPECT_EQ(Text(coin, "Lvl28ValueText"), "240.000 B");
    auto bought = WithTag(coin, "28");
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(bought[0].at("parent"), "Pool5");
    EXPECT_EQ(bought[0].at("components").at("RandomMovement"), false);

    // Diamonds: counter 1 costs 3, counter 2 costs 6; the coin price moved on with them.
    EXPECT_EQ(gas.at("prefs").at("diamonds"), 1);
    // 10 - 3 - 6 leaves 1 diamond, and the counter goes from 1 to 3 because the coin purchase
    // already took its first step.
    EXPECT_EQ(gas.at("prefs").at("purchased28"), 3);
    EXPECT_EQ(Text(gas, "Lvl28GasValueText"), "9");
    EXPECT_EQ(Text(gas, "Lvl28PurchasedText"), "3 purchased");
    EXPECT_FALSE(On(gas, "Lvl28GasBtn"));  // 1 diamond, 9 shown
    // Some 80 billion coins are left, less than even the 240 billion asked after the first
    // purchase.
    EXPECT_FALSE(On(gas, "Lvl28CoinBtn"));
    EXPECT_EQ(WithTag(gas, "28").size(), 3u);
}

TEST(ProgressionShop, ButtonsAreSwitchedOffByPriceOfferAndCrowding) {
    DataDir dir;
    // Fifteen level-1 objects crowd the first pool.
    std::string script =
        "pref-int maxLevel 5\npref-string coins 10000\npref-int diamonds 3\npref-int "
        "objectCount1 15\nwait 4\nclick ShopButton\nframes 1\ndump " +
        dir.File("crowded.json") + "\n";
    // 10000 coins are ten times the level 1 price of 1000, so it is the crowd and not the price
    // that switches the coin button off.
    Result r = RunScript(dir, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json s = ReadJson(dir.File("crowded.json"));
    EXPECT_FALSE(On(s, "Lvl1GasBtn"));
    EXPECT_FALSE(On(s, "Lvl1CoinBtn"));
    EXPECT_FLOAT_EQ(Object(s, "Lvl1CoinBtn").at("color").at(3).get<float>(), 0.4f);
    EXPECT_EQ(Object(s, "Notif").at("active"), true);  // affordable before the crowding test

    // A fresh data directory, so that the fifteen objects of the first run do not crowd this one
    // too.
    DataDir roomy;
    script =
        "pref-int maxLevel 5\npref-string coins 5000\npref-int diamonds 3\nwait 4\n"
        "click ShopButton\nframes 1\ndump " +
        roomy.File("s.json") + "\n";
    r = RunScript(roomy, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    s = ReadJson(roomy.File("s.json"));
    EXPECT_TRUE(On(s, "Lvl1CoinBtn"));  // 1000
    EXPECT_TRUE(On(s, "Lvl2CoinBtn"));  // 2000
    // The setup gives exactly this price, so an equal balance has to be enough.
    EXPECT_TRUE(On(s, "Lvl3CoinBtn"));  // 5000
    EXPECT_TRUE(On(s, "Lvl3GasBtn"));
    EXPECT_FALSE(On(s, "Lvl4CoinBtn"));  // not on offer below level 6
    // The diamond test ignores the offer; the hidden buy area keeps the button out of reach.
    EXPECT_TRUE(On(s, "Lvl4GasBtn"));
    EXPECT_EQ(Object(s, "Pool1Lvl4BuyArea").at("active"), false);
    EXPECT_EQ(Text(s, "Lvl4ValueText"), "10 K");
}

TEST(ProgressionShop, TheCollectionRevealsTheLevelsReached) {
    DataDir dir;
    std::string script =
        "pref-int maxLevel 5\nwait 4\nclick ShopButton\nclick CollectionTab\n"
        "frames 1\ndump " +
        dir.File("s.json") + "\nclick BuyTab\ndump " + dir.File("buy.json") + "\n";
    Result r = RunScript(dir, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json s = ReadJson(dir.File("s.json"));
    EXPECT_EQ(Object(s, "CollectionScroll").at("active"), true);
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(Object(s, "BuyScroll" + std::to_string(k)).at("active"), false);
    // These objects are active for the levels not yet reached: with maxLevel 5, 1 to 5 are off and
    // 6 to 30 are on.
    for (int n = 1; n <= 30; ++n)
        EXPECT_EQ(Object(s, "Collection" + std::to_string(n)).at("active"), n > 5) << n;
    json buy = ReadJson(dir.File("buy.json"));
    EXPECT_EQ(Object(buy, "CollectionScroll").at("active"), false);
    // The buy tab brings back the list of the pool in view. No map button was clicked here, so
    // that is pool 1; the first test went to pool 5 and got BuyScroll5.
    EXPECT_EQ(Object(buy, "BuyScroll1").at("active"), true);
}

}  // namespace
}  // namespace evolve::e2e
