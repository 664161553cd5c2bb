// Breaking bubbles into base-level objects; the first object ever; the effect sweep.
#include <gtest/gtest.h>

#include "BoardWorld.h"
#include "board/BubleTouch.h"
#include "engine/Audio.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"

namespace evolve::test {
namespace {

// Breaks bubbles by touch on a test board and checks what comes out of them. The fixture builds
// the popup, then wires it, the level templates, the effect and the sound holder into one
// BubleTouch, whose behaviour then depends on stored values such as currentBase, maxLevel and
// sound. A test sets those values first, places bubbles, runs a frame and then presses or taps.
// The results are read from the objects found by tag, the stored values, the popup and the play
// count.
class BreakWorld : public BoardWorld {
public:
    BreakWorld() {
        UnlockPopup popup = MakeUnlockPopup();
        menu = popup.menu;
        image = popup.image;
        rate = popup.rate;
        description = popup.description;
        breaker = engine.CreateObject("BoardController")->AddComponent<BubleTouch>();
        // The slot number is the level itself, so slot 3 holds the level 3 template. Six is the
        // highest base level that breaks a bubble.
        for (int n = 1; n <= 6; ++n) breaker->lvlObj[size_t(n)] = parts.templates[size_t(n)];
        breaker->particleSys = parts.effect;
        breaker->soundHolder = parts.soundHolder;
        breaker->createBreak = AudioClip{"break", 0.3};
        breaker->unlockedMenu = menu;
        breaker->unlockedImage = image;
        breaker->unlockedText = rate;
        breaker->unlockedDescription = description;
    }
    int Plays() const { return parts.soundHolder->GetComponent<AudioSource>()->PlayCount(); }
    std::string TextOf(SceneObject* o) const { return o->GetComponent<Text>()->GetText(); }

    BubleTouch* breaker = nullptr;
    SceneObject* menu = nullptr;
    SceneObject* image = nullptr;
    SceneObject* rate = nullptr;
    SceneObject* description = nullptr;
};

TEST(BubleTouch, TheFirstBubbleEverGivesLevelOneTheFirstDiamondAndThePopup) {
    BreakWorld w;
    w.prefs.SetInt("diamonds", 3);  // set, not added to
    // Held as an ObjectRef because the break destroys the bubble: the reference then yields null,
    // where a plain pointer would dangle.
    ObjectRef first = w.PutBubble({1, 2});
    w.PutBubble({-2, -4});
    w.Frame();
    w.Press({1, 2});
    // The bubble has to break in the frame of the press; the finger is lifted only after all the
    // checks on the first object.
    w.Frame();
    EXPECT_EQ(first.Get(), nullptr);
    auto made = w.engine.FindAllByTag("1");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->Parent(), w.parts.pools[1]);
    EXPECT_NEAR(made[0]->Position().x, 1, 1e-5);
    EXPECT_NEAR(made[0]->Position().y, 2, 1e-5);
    EXPECT_EQ(made[0]->LocalScale(), Vec3(0.6f, 0.6f, 1));
    EXPECT_EQ(w.prefs.GetInt("diamonds"), 1);
    EXPECT_EQ(w.prefs.GetInt("maxLevel"), 1);
    EXPECT_TRUE(w.menu->ActiveSelf());
    EXPECT_EQ(w.TextOf(w.description), "look i just invented something");
    EXPECT_EQ(w.TextOf(w.rate), "1 coins per second");
    EXPECT_EQ(w.image->GetComponent<Image>()->sprite, "level1");
    EXPECT_EQ(w.Plays(), 1);
    auto effects = w.engine.FindAllByTag("particle");
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->Parent(), w.parts.pools[1]);
    EXPECT_EQ(effects[0]->LocalScale(), Vec3(1, 1, 1));
    EXPECT_TRUE(effects[0]->GetComponent<ParticleSystem>()->IsPlaying());

    w.Release();
    w.Frame();
    // Closed by hand so that a second opening would show. With maxLevel now 1, the next bubble
    // must give a plain level 1 object and leave the diamonds at 1.
    w.menu->SetActive(false);
    w.Tap({-2, -4});
    EXPECT_EQ(w.Count("1"), 2u);
    EXPECT_FALSE(w.menu->ActiveSelf());
    EXPECT_EQ(w.prefs.GetInt("diamonds"), 1);
}

TEST(BubleTouch, TheBaseLevelPicksTheTemplateAndOnlyLevelsOneAndTwoAreRescaled) {
    for (int base = 1; base <= 6; ++base) {
        BreakWorld w;
        // A stored level of 4 means the first-object unlock is already past, so base 1 behaves
        // like the other five here and the popup stays shut.
        w.prefs.SetInt("maxLevel", 4);
        w.prefs.SetInt("currentBase", base);
        w.PutBubble({0, 3});
        w.Frame();
        w.Press({0, 3});
        w.Frame();
        auto made = w.engine.FindAllByTag(LevelTag(base));
        ASSERT_EQ(made.size(), 1u) << base;
        // Under the bubble a level template had 0.6 x bubble scale (2, 2, 0).
        Vec3 expected = base <= 2 ? Vec3(0.6f, 0.6f, 1) : Vec3(1.2f, 1.2f, 0);
        // For bases 3 to 6 the inherited scale is kept: 0.6 x 2 = 1.2 on x and y, and anything x 0
        // = 0 on z. Bases 1 and 2 are set back to board size with z 1.
        EXPECT_EQ(made[0]->LocalScale(), expected) << base;
        EXPECT_EQ(w.prefs.GetInt("maxLevel"), 4);
        EXPECT_FALSE(w.menu->ActiveSelf());
    }
}

// The first-object unlock needs base 1 as well as an untouched maxLevel. With base 3 the object
// appears, yet maxLevel stays at its initial -1 and no diamond is given.
TEST(BubleTouch, ABaseAboveOneNeverUnlocksEvenBeforeTheFirstObject) {
    BreakWorld w;
    w.prefs.SetInt("currentBase", 3);
    w.PutBubble({0, 3});
    w.Frame();
    w.Tap({0, 3});
    EXPECT_EQ(w.Count("3"), 1u);
    EXPECT_EQ(w.prefs.GetInt("maxLevel"), -1);
    EXPECT_EQ(w.prefs.GetInt("diamonds"), 0);
    EXPECT_FALSE(w.menu->ActiveSelf());
}

TEST(BubleTouch, ABaseOutsideOneToSixPlaysTheSoundAndLeavesTheBubble) {
    // 0 and 7 lie just outside the range and -1 covers negative values. The sound still counts one
    // play, so it does not depend on an object being made.
    for (int base : {0, 7, -1}) {
        BreakWorld w;
        w.prefs.SetInt("currentBase", base);
        ObjectRef bubble = w.PutBubble({0, 3});
        w.Frame();
        w.Tap({0, 3});
        EXPECT_NE(bubble.Get(), nullptr) << base;
        EXPECT_EQ(w.Plays(), 1) << base;
        EXPECT_EQ(w.Count("particle"), 0u);
    }
}

TEST(BubleTouch, OnlyAFirstHitBubbleBreaks) {
    // Overlapping colliders under the finger: the newer one lies on top and is the first hit.
    for (bool bubbleOnTop : {true, false}) {
        BreakWorld w;
        ObjectRef bubble, object;
        if (bubbleOnTop) {
            object = w.Put(4, {2, 2});
            bubble = w.PutBubble({2, 2});
        } else {
            bubble = w.PutBubble({2, 2});
            object = w.Put(4, {2, 2});
        }
        w.Frame();
        w.Tap({2, 2});
        // One expectation covers both orders: the bubble must be gone exactly when it was on top.
        // The level 4 object survives either way.
        EXPECT_EQ(bubble.Get() == nullptr, bubbleOnTop);
        EXPECT_NE(object.Get(), nullptr);
        EXPECT_EQ(w.Plays(), bubbleOnTop ? 1 : 0);
    }
}

TEST(BubleTouch, WithSoundOffNothingPlaysAndTheBubbleStillBreaks) {
    BreakWorld w;
    // The setting silences the clip and nothing else; the bubble is still replaced by a level 1
    // object.
    w.prefs.SetInt("sound", 0);
    w.PutBubble({0, 3});
    w.Frame();
    w.Tap({0, 3});
    EXPECT_EQ(w.Count("Bubble"), 0u);
    EXPECT_EQ(w.Count("1"), 1u);
    EXPECT_EQ(w.Plays(), 0);
}

// Whichever part made it (an effect that never played counts as stopped).
TEST(BubleTouch, EffectsAreSweptTheFirstFrameTheyAreFoundStopped) {
    BreakWorld w;
    // Both effects are spawned straight from the template with no bubble broken, so the sweep has
    // to find them without having made them.
    ObjectRef played = w.engine.Spawn(w.parts.effect, Vec3(0, 0, 0), SpawnRotation());
    ObjectRef never = w.engine.Spawn(w.parts.effect, Vec3(0, 0, 0), SpawnRotation());
    played->GetComponent<ParticleSystem>()->Play();
    w.Frame();
    EXPECT_EQ(never.Get(), nullptr);
    EXPECT_NE(played.Get(), nullptr);
    // Stops while two frames still fit before 0.5 s, so after the frame in the body the effect has
    // more than one frame left and must be alive. With frames of 1/16 s the loop ends at 0.375 s
    // and the two frames below reach 0.5 s.
    while (w.engine.Time().time + 2 * w.frameTime < 0.5) {
        w.Frame();
        ASSERT_NE(played.Get(), nullptr);
    }
    w.Frames(2);  // the frame in which its half second ends
    EXPECT_EQ(played.Get(), nullptr);
}

}  // namespace
}  // namespace evolve::test
