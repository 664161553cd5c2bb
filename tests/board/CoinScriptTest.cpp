// Income every 3 seconds, the tap payout once per board object, the raised coins-per-second
// number and the squash animations.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "BoardWorld.h"
#include "board/CoinScript.h"
#include "board/RandomMovement.h"
#include "engine/ParticleSystem.h"
#include "economy/CoinFormat.h"
#include "platform/Amount.h"
#include "state/PrefKeys.h"

namespace evolve::test {
namespace {

std::string CpsText(const BoardWorld& w) {
    return w.parts.cpsText->GetComponent<Text>()->GetText();
}

TEST(CoinScript, AnObjectPaysItsLevelAtItsFirstFrameAndEveryThreeSecondsWithASquash) {
    BoardWorld w;
    w.frameTime = 1.0 / 64;
    SceneObject* o = w.Put(1, {0, 0});
    w.Frame();
    EXPECT_EQ(w.Coins(), 1);
    EXPECT_EQ(o->LocalScale(), Vec3(0.6f, 0.4f, 1));
    auto effects = w.engine.FindAllByTag("particle");
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->Parent(), w.parts.anchors[1]);
    EXPECT_TRUE(effects[0]->GetComponent<ParticleSystem>()->IsPlaying());
    double created = w.engine.Time().time;
    std::vector<Vec3> steps{o->LocalScale()};
    while (w.engine.Time().time < created + 0.3) {
        w.Frame();
        if (o->LocalScale() != steps.back()) {
            steps.push_back(o->LocalScale());
            // Each wait ends in the first frame after its 0.1 s.
            double waits = double(steps.size() - 1);
            EXPECT_NEAR(w.engine.Time().time - created, 0.1 * waits, waits * w.frameTime + 1e-9);
        }
    }
    EXPECT_EQ(steps, (std::vector<Vec3>{{0.6f, 0.4f, 1}, {0.6f, 0.5f, 1}, {0.6f, 0.6f, 1}}));
    while (w.engine.Time().time < created + 3 - 1e-9) {
        EXPECT_EQ(w.Coins(), 1);
        w.Frame();
    }
    EXPECT_EQ(w.Coins(), 2);
    w.Seconds(6);
    EXPECT_EQ(w.Coins(), 4);
}

// Whatever size the object had (a base-level 3 object comes out of its bubble at 1.2), each
// squash steps through the same three scales, the tap one slower, and ends at board size.
TEST(CoinScript, BothSquashesStepAfterTheirWaitAndEndAtBoardSize) {
    struct Case {
        bool tap;
        double wait;
    } cases[] = {{false, 0.1}, {true, 0.15}};
    for (const Case& c : cases) {
        BoardWorld w;
        w.frameTime = 1.0 / 64;
        SceneObject* o = w.Put(3, {0, 0});
        w.Seconds(1);  // the first income squash is over
        const Vec3 odd(1.2f, 1.2f, 0);
        o->SetLocalScale(odd);
        if (c.tap) {
            w.Tap({0, 0});
        } else {
            while (o->LocalScale() == odd) w.Frame();  // the payment at 3 s
        }
        double started = w.engine.Time().time;
        std::vector<Vec3> steps{o->LocalScale()};
        std::vector<double> at;
        while (w.engine.Time().time < started + 3 * c.wait) {
            w.Frame();
            if (o->LocalScale() != steps.back()) {
                steps.push_back(o->LocalScale());
                at.push_back(w.engine.Time().time - started);
            }
        }
        EXPECT_EQ(steps, (std::vector<Vec3>{{0.6f, 0.4f, 1}, {0.6f, 0.5f, 1}, {0.6f, 0.6f, 1}}))
            << c.tap;
        ASSERT_EQ(at.size(), 2u) << c.tap;
        for (size_t i = 0; i < at.size(); ++i) {
            double waits = double(i + 1);
            EXPECT_NEAR(at[i], c.wait * waits, waits * w.frameTime + 1e-9) << c.tap;
        }
    }
}

TEST(CoinScript, IncomePaysTheFixedTableWhileATapPaysTheStoredRate) {
    BoardWorld w;
    w.prefs.SetInt("cps12", 7);
    w.Put(12, {13, 0});
    w.Frame();
    EXPECT_EQ(w.Coins(), 2500);
    w.Tap({13, 0});
    EXPECT_EQ(w.Coins(), 2507);
    EXPECT_EQ(CoinScript::clicked, 7);
}

TEST(CoinScript, OneReleaseOverAnObjectPaysItsRateOncePerBoardObjectAndStopsAllWandering) {
    BoardWorld w;
    std::vector<SceneObject*> board{w.Put(2, {0, 0}, true), w.Put(1, {3, 3}, true),
                                    w.Put(5, {-3, -3}, true)};
    w.Frame();
    int64_t before = w.Coins();
    w.prefs.SetString("cps", "26");  // what the HUD shows
    w.parts.cpsText->GetComponent<Text>()->SetText("26");
    w.Tap({0, 0});
    EXPECT_EQ(w.Coins(), before + 3 * 2);
    EXPECT_EQ(CpsText(w), std::to_string(26 + 3 * 2));
    EXPECT_EQ(CoinScript::clicked, 2);
    for (SceneObject* o : board) EXPECT_FALSE(o->GetComponent<RandomMovement>()->Enabled());
    // One squash per board object on the tapped one, each with its effect.
    size_t anchored = 0;
    for (SceneObject* e : w.engine.FindAllByTag("particle"))
        anchored += e->Parent() == w.parts.anchors[1];
    EXPECT_EQ(anchored, 3u + 3u);  // three income effects, three tap effects
}

// The raised number starts from the stored rate, not from the digits of the formatted text
// ("1.500 M" is not 1500), and is written in the coin-amount format.
TEST(CoinScript, TheRaisedNumberStartsFromTheStoredRateAndIsShownAsACoinAmount) {
    struct Case {
        const char* storedCps;
        const char* shown;
        int level;     // of the tapped object
        int objects;   // on the board, so raises per release
        const char* raised;
    } cases[] = {
        {"1500000", "1.500 M", 1, 1, "1.500 M"},  // not "1501"
        {"12345", "12 K", 12, 1, "14 K"},          // not "2512"
        {"3354000000", "3.354 B", 22, 2, "3.358 B"},
        {"40", "40", 3, 3, "55"},
        {"not a number", "0", 2, 1, "2"},
    };
    for (const Case& c : cases) {
        BoardWorld w;
        w.prefs.SetString("cps", c.storedCps);
        for (int i = 0; i < c.objects; ++i) w.Put(c.level, {float(i) * 3 - 3, 0});
        w.Frame();
        w.parts.cpsText->GetComponent<Text>()->SetText(c.shown);
        w.Tap({-3, 0});
        EXPECT_EQ(CpsText(w), c.raised) << c.storedCps;
    }
}

// The raise is shared by every board object, and so outlives the engine it was shown in
// (tests and benchmarks make one engine after another): a later engine starts afresh and
// never follows a reference into the one that has gone.
TEST(CoinScript, ARaiseShownByAnEngineThatHasGoneIsNotFollowed) {
    auto first = std::make_unique<BoardWorld>();
    first->prefs.SetString("cps", "40");
    first->Put(3, {0, 0});
    first->Frame();
    first->parts.cpsText->GetComponent<Text>()->SetText("40");
    first->Tap({0, 0});
    ASSERT_EQ(CpsText(*first), "45");
    first.reset();

    BoardWorld second;
    second.prefs.SetString("cps", "100");
    second.Put(3, {0, 0});
    second.Frame();
    second.parts.cpsText->GetComponent<Text>()->SetText("45");  // what the first one showed
    second.Tap({0, 0});
    EXPECT_EQ(CpsText(second), "105") << "from this engine's stored rate";
}

TEST(CoinScript, ASecondTapBeforeTheHudCatchesUpRaisesTheShownRaiseAgain) {
    BoardWorld w;
    w.prefs.SetString("cps", "9000");
    w.Put(4, {0, 0});
    w.Frame();
    w.parts.cpsText->GetComponent<Text>()->SetText("9000");
    w.Tap({0, 0});
    EXPECT_EQ(CpsText(w), "9010");
    w.Tap({0, 0});
    EXPECT_EQ(CpsText(w), "9020");
    // Once the real figure is back, a tap starts from the stored rate again.
    w.parts.cpsText->GetComponent<Text>()->SetText("9000");
    w.prefs.SetString("cps", "9500");
    w.Tap({0, 0});
    EXPECT_EQ(CpsText(w), "9510");
}

// Raise after raise, every object's, the text shown is the raised figure's own, also where it
// stays the same for many raises and then moves on (the text is only written when it changes).
TEST(CoinScript, EveryRaiseInARowShowsTheTextOfItsFigure) {
    struct Case {
        const char* storedCps;
        int objects;
    } cases[] = {{"9950", 4}, {"10950", 7}, {"999950", 3}, {"1000950", 5}, {"999998000", 40}};
    for (const Case& c : cases) {
        BoardWorld w;
        w.prefs.SetString("cps", c.storedCps);
        for (int i = 0; i < c.objects; ++i) w.Put(4, {float(i % 5) * 3 - 6, float(i / 5) * 2});
        w.Frame();
        const int64_t rate = w.prefs.GetInt(keys::Cps(4));
        int64_t figure = std::stoll(c.storedCps);
        w.parts.cpsText->GetComponent<Text>()->SetText(FormatCoins(figure));
        for (int tap = 1; tap <= 6; ++tap) {
            w.Tap({-6, 0});
            figure += rate * c.objects;
            EXPECT_EQ(CpsText(w), FormatCoins(figure)) << c.storedCps << " tap " << tap;
        }
    }
}

// Beyond what a 32-bit number holds, the raised number keeps counting and then stops.
TEST(CoinScript, TheRaisedNumberIsComputedInSixtyFourBitsAndSaturates) {
    struct Case {
        const char* shown;
        int32_t rate;
        int64_t raised;
    } cases[] = {
        {"2147483647", 2, 2147483649},
        {"99999999999999999999999", 5, std::numeric_limits<int64_t>::max()},
        {"9223372036854775806", 40, std::numeric_limits<int64_t>::max()},
        {"no digits", 3, 3},
        {"-12", 1, 13},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoinScript::RaisedNumber(c.shown, c.rate), c.raised) << c.shown;
    }
    EXPECT_EQ(CoinScript::GetNumbers("-1.250 K x9"), "12509");
}

TEST(CoinScript, AReleaseOverNothingChangesNothing) {
    BoardWorld w;
    SceneObject* o = w.Put(3, {2, 2}, true);
    w.Frame();
    int64_t before = w.Coins();
    w.Tap({-4, -7});
    EXPECT_EQ(w.Coins(), before);
    EXPECT_EQ(CpsText(w), "0");
    EXPECT_TRUE(o->GetComponent<RandomMovement>()->Enabled());
}

TEST(CoinScript, AReleaseOverABubbleStopsWanderingButPaysNothing) {
    BoardWorld w;
    SceneObject* o = w.Put(3, {2, 2}, true);
    w.PutBubble({-2, -2});
    w.Frame();
    CoinScript::clicked = 9;
    int64_t before = w.Coins();
    w.Tap({-2, -2});
    EXPECT_EQ(w.Coins(), before);
    EXPECT_EQ(CoinScript::clicked, 0);
    EXPECT_EQ(CpsText(w), "0");
    EXPECT_FALSE(o->GetComponent<RandomMovement>()->Enabled());
}

TEST(CoinScript, AnObjectDestroyedMidSquashLeavesItsEffectToPlayOutAndBeSwept) {
    BoardWorld w;
    SceneObject* keeper = w.Put(1, {4, 4});  // its sweep runs on
    SceneObject* o = w.Put(2, {0, 0});
    w.Frames(2);
    w.engine.Destroy(o);
    w.Frame();
    size_t effects = w.Count("particle");
    EXPECT_EQ(effects, 2u);
    w.Seconds(0.6);
    EXPECT_EQ(w.Count("particle"), 0u);
    EXPECT_EQ(keeper->LocalScale(), Vec3(0.6f, 0.6f, 1));
}

TEST(CoinScript, AnUnreadableBalanceCountsAsZeroForTheNextPayment) {
    BoardWorld w;
    w.prefs.SetString("coins", "12x");
    w.Put(4, {0, 0});
    w.Frame();
    EXPECT_EQ(w.prefs.GetString("coins"), "10");
    w.prefs.SetString("coins", std::to_string(std::numeric_limits<int64_t>::max()));
    w.Seconds(3.1);
    EXPECT_EQ(w.Coins(), std::numeric_limits<int64_t>::max());  // stops, never wraps
}

}  // namespace
}  // namespace evolve::test
