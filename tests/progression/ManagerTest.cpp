// Offline earnings: focus loss stamps the time, focus gain offers what the board earned
// meanwhile, up to the bought hours cap.
#include <gtest/gtest.h>

#include "ProgressionWorld.h"
#include "progression/Manager.h"
#include "support/FakeAds.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

// The manager is on from level 11.
struct ManagerWorld : ProgressionWorld {
    // The unlocking switches the manager on in the first frame; it starts in the next.
    // ads: the ads service the scene's ads controller takes at creation (none by default).
    explicit ManagerWorld(ads::AdsService* ads = nullptr)
        : ProgressionWorld(11, 0, [ads](Engine& e) {
              if (ads) e.SetService(ads);
          }) {
        Frame();
    }
    Manager& M() { return *ctx.gameController->GetComponent<Manager>(); }
    void Away(int64_t seconds) {
        engine.QueueFocus(false);
        Frame();
        clock.Advance(double(seconds));
        engine.QueueFocus(true);
        Frame();
    }
    bool Offered() { return Active("ManagerMenu") && Active("ManagerBGTrans"); }
};

TEST(Manager, PaysTheAbsenceUpToTheHoursCap) {
    struct Case {
        int64_t cps;
        int cap;
        int64_t away;
        int64_t offered;
        const char* text;
        const char* line;  // the line that says what was paid for
    };
    const Case cases[] = {
        // 2 whole hours pass the cap of 1
        {10, 1, 2 * 3600 + 3 * 60, 36000, "36 K", "Away 2 h 03 min, paid for 1 h"},
        // 1 hour is not above the cap
        {10, 1, 1 * 3600 + 30 * 60, 54000, "54 K", "Away 1 h 30 min, paid for 1 h 30 min"},
        {10, 24, 26 * 3600 + 10 * 60, 864000, "864 K", "Away 26 h 10 min, paid for 24 h"},
        {10, 120, 3 * 86400 + 5 * 60, (72 * 3600 + 5 * 60) * 10, "2.595 M",
         "Away 72 h 05 min, paid for 72 h 05 min"},
        {7, 5, 5 * 60 + 59, 2100, "2100", "Away 5 min, paid for 5 min"},  // seconds are dropped
        {10, 2, 2 * 3600, 72000, "72 K", "Away 2 h 00 min, paid for 2 h"},
    };
    for (const Case& c : cases) {
        ManagerWorld w;
        w.prefs.SetString("cps", std::to_string(c.cps));
        w.prefs.SetInt("manager", c.cap);
        w.SetCoins(5);
        w.Away(c.away);
        SCOPED_TRACE(c.away);
        ASSERT_TRUE(w.Offered());
        EXPECT_EQ(w.M().coinEarned, c.offered);
        EXPECT_EQ(w.TextOf("EarnedText"), c.text);
        EXPECT_EQ(w.TextOf("AwayText"), c.line);
        EXPECT_EQ(w.prefs.GetInt("managerWorked"), 1);
        EXPECT_EQ(w.prefs.GetString("quitDt"), "");
        ASSERT_TRUE(w.Click("CollectButton"));
        EXPECT_EQ(w.Coins(), 5 + c.offered);
        EXPECT_FALSE(w.Active("ManagerMenu"));
        EXPECT_FALSE(w.Active("ManagerBGTrans"));
    }
}

TEST(Manager, FocusLossStampsTheLocalTimeInTheOneTextForm) {
    ManagerWorld w;
    w.engine.QueueFocus(false);
    w.Frame();
    EXPECT_EQ(w.prefs.GetString("quitDt"), WallClock::LocalText(w.clock.Now()));
    EXPECT_EQ(w.prefs.GetInt("managerWorked"), 0);
}

TEST(Manager, AShortAbsenceIsCarriedOverToTheNextOffer) {
    ManagerWorld w;
    w.prefs.SetString("cps", "10");
    w.prefs.SetInt("manager", 1);
    w.Away(3 * 60);
    EXPECT_FALSE(w.Active("ManagerMenu"));
    EXPECT_EQ(w.M().coinEarned, 1800);
    w.Away(10 * 60);
    ASSERT_TRUE(w.Offered());
    EXPECT_EQ(w.M().coinEarned, 1800 + 6000);
    EXPECT_EQ(w.TextOf("EarnedText"), "7800");
}

TEST(Manager, CollectPaysOnceAndASecondFocusGainDoesNothing) {
    ManagerWorld w;
    w.prefs.SetString("cps", "10");
    w.prefs.SetInt("manager", 24);
    w.SetCoins(0);
    w.Away(3600);
    ASSERT_TRUE(w.Click("CollectButton"));
    EXPECT_EQ(w.Coins(), 36000);
    // Focus comes back again without having gone: nothing is worked out twice.
    w.engine.QueueFocus(true);
    w.Frame();
    EXPECT_FALSE(w.Active("ManagerMenu"));
    EXPECT_EQ(w.M().coinEarned, 0);
    // A new absence pays only itself.
    w.Away(600);
    ASSERT_TRUE(w.Click("CollectButton"));
    EXPECT_EQ(w.Coins(), 36000 + 6000);
}

TEST(Manager, FirstLaunchFindsNothingToPay) {
    ManagerWorld w;  // "managerWorked" is 1 after the defaults
    w.prefs.SetString("cps", "10");
    w.engine.QueueFocus(true);
    w.Frame();
    EXPECT_FALSE(w.Active("ManagerMenu"));
    EXPECT_EQ(w.M().coinEarned, 0);
}

// The relaunch path: the manager starts switched off and hears about the focus it already has
// when the unlocking switches it on.
TEST(Manager, SwitchedOnAfterARelaunchPaysTheTimeTheGameWasClosed) {
    ProgressionWorld w(3);
    EXPECT_FALSE(w.ctx.gameController->GetComponent<Manager>()->Enabled());
    w.prefs.SetString("cps", "20");
    w.prefs.SetInt("manager", 2);
    w.prefs.SetInt("managerWorked", 0);
    w.prefs.SetString("quitDt", WallClock::LocalText(w.clock.Now() - 3600));
    w.prefs.SetInt("maxLevel", 11);
    w.Frames(2);
    EXPECT_TRUE(w.Active("ManagerMenu"));
    EXPECT_EQ(w.TextOf("EarnedText"), "72 K");
}

TEST(Manager, BadStoredTimeIsLoggedAndTriedAgainNextTime) {
    ManagerWorld w;
    LogCapture log;
    w.prefs.SetString("cps", "10");
    for (const char* bad : {"", "yesterday", "2025-13-01 00:00:00"}) {
        w.prefs.SetInt("managerWorked", 0);
        w.prefs.SetString("quitDt", bad);
        w.engine.QueueFocus(true);
        w.Frame();
        EXPECT_EQ(w.prefs.GetInt("managerWorked"), 0) << bad;
        EXPECT_EQ(w.prefs.GetString("quitDt"), bad);
        EXPECT_FALSE(w.Active("ManagerMenu"));
        EXPECT_EQ(w.M().coinEarned, 0);
    }
    EXPECT_TRUE(log.Contains({"Manager", "not a date"}));
    // A good time later is paid as usual.
    w.prefs.SetString("quitDt", WallClock::LocalText(w.clock.Now() - 600));
    w.engine.QueueFocus(true);
    w.Frame();
    EXPECT_EQ(w.M().coinEarned, 6000);
}

// Nothing the store or the clock says makes an offer negative or eats into a later one.
TEST(Manager, NoCapRateOrClockSetBackMakesAnOfferNegative) {
    struct Case {
        const char* what;
        const char* cps;
        int cap;
        int64_t away;
    };
    const Case cases[] = {
        {"a cap below zero", "10", -5, 3 * 3600},
        {"a rate below zero", "-10", 24, 3600},
        {"the clock set back", "10", 24, -(3600 + 5 * 60)},
    };
    for (const Case& c : cases) {
        ManagerWorld w;
        LogCapture log;
        w.prefs.SetString("cps", c.cps);
        w.prefs.SetInt("manager", c.cap);
        w.SetCoins(500);
        w.Away(c.away);
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(w.Active("ManagerMenu"));
        EXPECT_EQ(w.M().coinEarned, 0);
        EXPECT_EQ(w.prefs.GetInt("managerWorked"), 1);
        EXPECT_EQ(w.Coins(), 500);
        if (c.away < 0) {
            EXPECT_TRUE(log.Contains({"Manager", "clock", "counts as none"}));
        }
        // The next real absence is paid in full: 2 hours, capped at 1 hour (or nothing
        // at a cap below zero).
        w.prefs.SetString("cps", "10");
        w.prefs.SetInt("manager", c.cap < 0 ? c.cap : 1);
        w.Away(2 * 3600);
        EXPECT_EQ(w.M().coinEarned, c.cap < 0 ? 0 : 36000);
        EXPECT_EQ(w.Active("ManagerMenu"), c.cap >= 0);
    }
}

TEST(Manager, AnUnparsableRateEarnsNothing) {
    ManagerWorld w;
    w.prefs.SetString("cps", "12x");
    w.Away(3600);
    EXPECT_FALSE(w.Active("ManagerMenu"));
    EXPECT_EQ(w.M().coinEarned, 0);
    EXPECT_EQ(w.prefs.GetInt("managerWorked"), 1);
}

TEST(Manager, WithoutAVideoTheVideoCollectLeavesTheAmountOnOffer) {
    ManagerWorld w;
    w.prefs.SetString("cps", "10");
    w.prefs.SetInt("manager", 24);
    w.SetCoins(0);
    w.Away(3600);
    ASSERT_TRUE(w.Offered());
    EXPECT_FALSE(w.FindAny("DoubleBtn")->GetComponent<Button>()->interactable);
    // The dimmed button says why it is off.
    EXPECT_TRUE(w.Active("VideoNote"));
    EXPECT_EQ(w.TextOf("VideoNote"), "No video ready right now");
    // Even a call that bypasses the switched-off button keeps the offer.
    w.M().DoubleCollectClick();
    EXPECT_TRUE(w.Active("ManagerMenu"));
    EXPECT_EQ(w.M().coinEarned, 36000);
    ASSERT_TRUE(w.Click("CollectButton"));
    EXPECT_EQ(w.Coins(), 36000);
}

TEST(Manager, AVideoCollectPaysTheAmountOnceWhenTheRewardArrives) {
    // No reward, one, and a service that reports the same reward twice.
    for (int rewards : {1, 0, 2}) {
        FakeAds ads;
        ManagerWorld w(&ads);
        w.prefs.SetString("cps", "10");
        w.prefs.SetInt("manager", 24);
        w.SetCoins(100);
        w.Away(3600);
        ASSERT_TRUE(w.FindAny("DoubleBtn")->GetComponent<Button>()->interactable);
        EXPECT_FALSE(w.Active("VideoNote"));
        ASSERT_TRUE(w.Click("DoubleBtn"));
        ASSERT_EQ(ads.video.shows, 1);
        // The service reports the reward of that showing (from its own thread) this often.
        for (int i = 0; i < rewards; ++i) ads.video.Reward(1);
        w.Frames(2);  // the reward reaches the store through the main-thread queue
        EXPECT_EQ(w.Coins(), rewards > 0 ? 100 + 36000 : 100) << rewards;
        EXPECT_EQ(Manager::coinForAds, 36000);
        EXPECT_FALSE(w.Active("ManagerMenu"));
        EXPECT_EQ(w.M().coinEarned, 0);
    }
}

TEST(Manager, AnIncompletePopupLeavesTheAbsenceForLater) {
    ManagerWorld w;
    LogCapture log;
    w.prefs.SetString("cps", "10");
    w.engine.Destroy(w.FindAny("EarnedText"));
    w.Away(3600);
    EXPECT_EQ(w.prefs.GetInt("managerWorked"), 0);
    EXPECT_NE(w.prefs.GetString("quitDt"), "");
    EXPECT_EQ(w.M().coinEarned, 0);
    EXPECT_TRUE(log.Contains({"Manager", "incomplete"}));
}

}  // namespace
}  // namespace evolve::test
