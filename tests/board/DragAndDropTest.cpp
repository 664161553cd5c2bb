// Picking up, dragging and merging; unlocks, the merge counter and the diamond bonus.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BoardWorld.h"
#include "board/DragAndDrop.h"
#include "board/RandomMovement.h"
#include "engine/Audio.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

// Picks up, drags and drops objects on a test board and checks merges, unlocks and diamonds. The
// fixture wires one DragAndDrop to the result templates, the popup, the diamond display and the
// merge sound. Most tests place a pair, run a frame and call DropAt, which presses, moves and
// releases over three frames; others spread those steps out to look at the state between them. The
// merge counter and the bonus flag are static members of DragAndDrop, so tests set and read them
// without going through an instance.
class DragWorld : public BoardWorld {
public:
    // The seed goes to the base world and lets a test repeat a randomly placed result with several
    // different draws.
    explicit DragWorld(uint64_t seed = 1) : BoardWorld(seed) {
        SceneObject* board = engine.CreateObject("BoardController");
        drag = board->AddComponent<DragAndDrop>();
        // Slots start at 2 because they hold merge results: two objects of level n - 1 become the
        // template in slot n, and nothing merges into level 1.
        for (int n = 2; n <= kLevelCount; ++n) drag->lvlObj[size_t(n)] = parts.templates[size_t(n)];
        UnlockPopup popup = MakeUnlockPopup();
        menu = popup.menu;
        image = popup.image;
        rate = popup.rate;
        description = popup.description;
        indicator = engine.CreateObject("DiamondEarnIndicator");
        indicator->AddComponent<Image>()->SetFill(0);
        diamondTxt = engine.CreateObject("DiamondTxt");
        diamondTxt->AddComponent<Text>();
        drag->unlockedMenu = menu;
        drag->unlockedImage = image;
        drag->unlockedText = rate;
        drag->unlockedDescription = description;
        drag->diamondEarnIndicator = indicator;
        drag->diamondTxt = diamondTxt;
        drag->particleSys = parts.effect;
        drag->soundHolder = parts.soundHolder;
        drag->merge = AudioClip{"merge", 0.4};
    }

    // Picks up what lies at `from`, drags it to `to` and, just before letting go, puts the
    // dragged object exactly at `drop` (screen round trips are not exact to the last bit).
    void DropAt(Vec2 from, Vec2 drop) {
        // Pick-up and movement need a frame each, since an object does not follow the pointer in
        // the frame that picks it up.
        Press(from);
        Frame();
        MoveTo(drop);
        Frame();
        // Done after the last drag frame and before the release, so the drop is judged from this
        // exact position. The reference is null if nothing was picked up, and then the release
        // simply runs without a placement.
        if (SceneObject* d = drag->DraggedObject().Get()) d->SetPosition(Vec3(drop, 0));
        Release();
        Frame();
    }

    DragAndDrop* drag = nullptr;
    SceneObject* menu = nullptr;
    SceneObject* image = nullptr;
    SceneObject* rate = nullptr;
    SceneObject* description = nullptr;
    SceneObject* indicator = nullptr;
    SceneObject* diamondTxt = nullptr;
};

float Fill(SceneObject* o) {
    return o->GetComponent<Image>()->Fill();
}

// The merge effects (the income effects of the objects sit under the particle anchors).
std::vector<SceneObject*> EffectsIn(const Engine& engine, const SceneObject* pool) {
    std::vector<SceneObject*> out;
    for (SceneObject* o : engine.FindAllByTag("particle")) {
        // The parent tells the two kinds of effect apart, since they share one tag: merge effects
        // are put in the pool, income effects under an anchor.
        if (o->Parent() == pool) out.push_back(o);
    }
    return out;
}

// The reach is a square, not a circle: an offset of (3, 3) is about 4.24 units away and still
// merges, while (3.01, 0) is nearer and does not. One axis out of range is enough to refuse, as
// (-3.01, 1) shows.
TEST(DragAndDrop, MergeReachIsThreeUnitsOnBothAxesBoundsIncluded) {
    struct Case {
        Vec2 offset;
        bool merges;
    } cases[] = {
        {{3.0f, 3.0f}, true}, {{-3.0f, -3.0f}, true}, {{3.01f, 0}, false},
        {{0, 3.01f}, false},  {{-3.01f, 1}, false},   {{0, 0}, true},
    };
    for (const Case& c : cases) {
        DragWorld w;
        ObjectRef partner = w.Put(3, {1, 2});
        ObjectRef dragged = w.Put(3, {-2, -5});
        w.Frame();
        w.DropAt({-2, -5}, Vec2(1, 2) + c.offset);
        EXPECT_EQ(w.Count("4"), c.merges ? 1u : 0u) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(partner.Get() == nullptr, c.merges);
        if (!c.merges) {
            // A refused drop leaves the object where it was let go; it does not return to where it
            // was picked up.
            ASSERT_NE(dragged.Get(), nullptr);
            EXPECT_EQ(Vec2(dragged->Position()), Vec2(1, 2) + c.offset);
        }
    }
}

TEST(DragAndDrop, DifferentLevelsLevelThirtyAndBubblesNeverMerge) {
    struct Case {
        int draggedLevel, partnerLevel;  // 0: a bubble
    } cases[] = {{3, 4}, {30, 30}, {0, 0}};
    for (const Case& c : cases) {
        DragWorld w;
        // Level 0 stands for a bubble, so one table can describe both bubbles and level objects.
        auto put = [&](int level, Vec2 at) { return level ? w.Put(level, at) : w.PutBubble(at); };
        put(c.partnerLevel, {0, 0});
        ObjectRef dragged = put(c.draggedLevel, {-3, -6});
        w.Frame();
        // In merge reach, but not on top of the partner (that would move it aside).
        w.DropAt({-3, -6}, {1.5f, 1.5f});
        EXPECT_NE(dragged.Get(), nullptr) << c.draggedLevel;
        EXPECT_EQ(Vec2(dragged->Position()), Vec2(1.5f, 1.5f));
        // Counts the dragged object's tag: the pair 3 and 4 leaves one object tagged 3, while 30
        // with 30 and bubble with bubble leave both of theirs.
        EXPECT_EQ(w.Count(c.draggedLevel ? LevelTag(c.draggedLevel) : "Bubble"),
                  c.draggedLevel == c.partnerLevel ? 2u : 1u);
        EXPECT_EQ(DragAndDrop::diamondEarnCount, 0);
        EXPECT_EQ(w.parts.soundHolder->GetComponent<AudioSource>()->PlayCount(), 0);
    }
}

TEST(DragAndDrop, MergesWithTheFirstCandidateInFindOrderNotTheNearest) {
    DragWorld w;
    // Both partners are in reach of the drop at (0, 0), at 2.5 and 0.5 units. Creation order
    // decides, so the farther, older one is used up and the nearer one stays.
    ObjectRef older = w.Put(5, {2.5f, 0});
    ObjectRef nearer = w.Put(5, {0.5f, 0});
    w.Put(5, {-3, -6});
    w.Frame();
    w.DropAt({-3, -6}, {0, 0});
    EXPECT_EQ(older.Get(), nullptr);
    EXPECT_NE(nearer.Get(), nullptr);
    EXPECT_EQ(w.Count("6"), 1u);
}

TEST(DragAndDrop, LevelOneMergeGivesABoardSizedStillLevelTwoAtTheDropPoint) {
    DragWorld w;
    w.Put(1, {1, 1});
    w.Put(1, {-3, -4});
    w.Frame();
    w.DropAt({-3, -4}, {2, 0});
    auto made = w.engine.FindAllByTag("2");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->Parent(), w.parts.pools[1]);
    EXPECT_EQ(made[0]->LocalScale(), Vec3(0.6f, 0.6f, 1));
    EXPECT_NEAR(made[0]->Position().x, 2, 1e-5);
    EXPECT_NEAR(made[0]->Position().y, 0, 1e-5);
    // The result starts with its wandering switched off, so it rests where the player dropped it.
    EXPECT_FALSE(made[0]->GetComponent<RandomMovement>()->Enabled());
    EXPECT_EQ(w.Count("1"), 0u);
    // Effect and sound at the drop point.
    auto effects = EffectsIn(w.engine, w.parts.pools[1]);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_NEAR(effects[0]->Position().x, 2, 1e-5);
    EXPECT_EQ(effects[0]->Parent(), w.parts.pools[1]);
    EXPECT_EQ(effects[0]->LocalScale(), Vec3(1, 1, 1));
    EXPECT_TRUE(effects[0]->GetComponent<ParticleSystem>()->IsPlaying());
    EXPECT_EQ(w.parts.soundHolder->GetComponent<AudioSource>()->LastPlayed(), "merge");
}

TEST(DragAndDrop, LastLevelOfAPoolMergesIntoTheNextPoolNearItsStoredSpot) {
    for (uint64_t seed : {1, 2, 3, 4, 5, 6}) {
        DragWorld w(seed);
        // Gives the template a stored spot other than the origin, so the check further down can
        // tell whether that spot enters into the result's position.
        w.parts.templates[7]->SetLocalPosition(Vec3(0, 1, 0));
        w.Put(6, {0, 0});
        w.Put(6, {-3, -6});
        w.Frame();
        w.DropAt({-3, -6}, {1, 1});
        auto made = w.engine.FindAllByTag("7");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->Parent(), w.parts.pools[2]);
        // Takes away pool 2's place at x = 13 and the stored spot (0, 1), leaving the random part.
        // A result at (11, 4) gives (-2, 3): whole steps from -4 to 3 on x and from -6 to 5 on y.
        Vec3 offset = made[0]->Position() - Vec3(13, 1, 0);
        EXPECT_GE(offset.x, -4);
        EXPECT_LE(offset.x, 3);
        EXPECT_GE(offset.y, -6);
        EXPECT_LE(offset.y, 5);
        EXPECT_NEAR(offset.x, std::round(offset.x), 1e-4);
        EXPECT_NEAR(offset.y, std::round(offset.y), 1e-4);
        // The effect stays in pool 1 at the drop point although the new object appears in pool 2.
        auto effects = EffectsIn(w.engine, w.parts.pools[1]);
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_NEAR(effects[0]->Position().x, 1, 1e-5);
        EXPECT_NEAR(effects[0]->Position().y, 1, 1e-5);
    }
}

TEST(DragAndDrop, AFullNextPoolBlocksTheCrossPoolMergeUntilItHasRoom) {
    // Fifteen children make the pool full and fourteen leave room for one more, so the two values
    // sit on either side of the limit.
    for (int children : {15, 14}) {
        DragWorld w;
        w.Crowd(2, children);
        w.Put(6, {0, 0});
        w.Put(6, {-3, -6});
        w.Frame();
        w.DropAt({-3, -6}, {1, 1});
        EXPECT_EQ(w.Count("7"), children == 15 ? 0u : 1u) << children;
        // A blocked merge uses up neither object: both level 6 objects must still be on the board.
        EXPECT_EQ(w.Count("6"), children == 15 ? 2u : 0u) << children;
    }
}

TEST(DragAndDrop, FirstMergeToALevelUnlocksItOnce) {
    struct Case {
        int maxLevel;
        bool unlocks;
    } cases[] = {{2, true}, {5, false}, {-1, false}};
    for (const Case& c : cases) {
        DragWorld w;
        w.prefs.SetInt("maxLevel", c.maxLevel);
        w.prefs.SetInt("diamonds", 4);
        w.Put(2, {0, 0});
        w.Put(2, {-3, -6});
        w.Frame();
        w.DropAt({-3, -6}, {1, 1});
        ASSERT_EQ(w.Count("3"), 1u);
        EXPECT_EQ(w.prefs.GetInt("maxLevel"), c.unlocks ? 3 : c.maxLevel);
        EXPECT_EQ(w.prefs.GetInt("diamonds"), c.unlocks ? 5 : 4);
        EXPECT_EQ(w.menu->ActiveSelf(), c.unlocks);
        if (c.unlocks) {
            EXPECT_EQ(w.description->GetComponent<Text>()->GetText(), "they see my stone rollin'");
            EXPECT_EQ(w.rate->GetComponent<Text>()->GetText(), "5 coins per second");
            EXPECT_EQ(w.image->GetComponent<Image>()->sprite,
                      w.parts.templates[3]->GetComponent<SpriteRenderer>()->sprite);
        }
        // The displayed count is refreshed from the stored one once per frame, so it is given a
        // frame to pick up a diamond earned in the drop frame.
        w.Frame();
        EXPECT_EQ(w.diamondTxt->GetComponent<Text>()->GetText(),
                  std::to_string(w.prefs.GetInt("diamonds")));
    }
}

TEST(DragAndDrop, TwentiethMergePaysADiamondAndEmptiesTheIndicator) {
    DragWorld w;
    w.prefs.SetInt("maxLevel", 30);  // no unlock diamonds in the way
    DragAndDrop::diamondEarnCount = 19;
    // 19 of 20 merges is 0.95, the fill that belongs to the counter set above.
    w.indicator->GetComponent<Image>()->SetFill(0.95f);
    w.Put(1, {0, 0});
    w.Put(1, {-3, -6});
    w.Frame();
    w.DropAt({-3, -6}, {1, 1});
    w.Frame();
    EXPECT_EQ(w.prefs.GetInt("diamonds"), 1);
    EXPECT_EQ(DragAndDrop::diamondEarnCount, 0);
    EXPECT_EQ(Fill(w.indicator), 0);
    // More frames without a merge must not pay again, which holds because the counter has gone
    // back to 0.
    w.Frames(3);
    EXPECT_EQ(w.prefs.GetInt("diamonds"), 1);
}

// The engineer and the player can both merge in one frame: 19 + 2 steps over 20.
TEST(DragAndDrop, ACounterThatStepsOverTwentyStillPaysAndKeepsTheRest) {
    DragWorld w;
    // Set directly, without a merge, because the payout looks at the counter in the frame. 21 pays
    // one diamond and keeps 21 - 20 = 1, which fills 1/20 = 0.05 of the indicator; resetting to 0
    // would lose a merge.
    DragAndDrop::diamondEarnCount = 21;
    w.Frame();
    EXPECT_EQ(w.prefs.GetInt("diamonds"), 1);
    EXPECT_EQ(DragAndDrop::diamondEarnCount, 1);
    EXPECT_FLOAT_EQ(Fill(w.indicator), 0.05f);
}

TEST(DragAndDrop, DiamondBonusFlagAddsExactlyThreeOnce) {
    DragWorld w;
    w.prefs.SetInt("diamonds", 2);
    // The component's start clears the flag, so it has to be over before the flag is raised;
    // otherwise the bonus would be dropped.
    w.Frame();
    DragAndDrop::increaseDiamondCountFromAd = true;
    // Three frames show that the flag is used up by the first: 2 + 3 = 5, not 11.
    w.Frames(3);
    EXPECT_EQ(w.prefs.GetInt("diamonds"), 5);
    EXPECT_FALSE(DragAndDrop::increaseDiamondCountFromAd);
    EXPECT_EQ(w.diamondTxt->GetComponent<Text>()->GetText(), "5");
}

TEST(DragAndDrop, TheSceneStartClearsTheBonusFlag) {
    BoardWorld w;
    // Raised before the component's first frame, like a value left over from an earlier scene,
    // since a static member outlives the engine. It must be dropped without paying.
    DragAndDrop::increaseDiamondCountFromAd = true;
    w.engine.CreateObject("Board")->AddComponent<DragAndDrop>();
    w.Frame();
    EXPECT_FALSE(DragAndDrop::increaseDiamondCountFromAd);
    EXPECT_EQ(w.prefs.GetInt("diamonds"), 0);
}

TEST(DragAndDrop, ADraggedObjectKeepsItsPointerOffsetAndMovesToZZero) {
    DragWorld w;
    SceneObject* o = w.Put(4, {1, 1});
    o->SetLocalPosition(Vec3(1, 1, 3));
    w.Frame();
    w.Press({1.3f, 0.8f});  // inside even while the income squash flattens it
    w.Frame();
    EXPECT_EQ(o->Position().z, 3);  // not moved in the pick-up frame
    w.MoveTo({-2.7f, 3.8f});
    w.Frame();
    // The object lay (0.3, -0.2) away from the pointer when picked up. Taking that from the new
    // pointer position (-2.7, 3.8) gives (-3, 4), so the object does not jump to centre itself
    // under the finger.
    EXPECT_NEAR(o->Position().x, -3, 1e-4);
    EXPECT_NEAR(o->Position().y, 4, 1e-4);
    EXPECT_EQ(o->Position().z, 0);
    w.Release();
    w.Frame();
    EXPECT_FALSE(w.drag->DraggingItem());
}

TEST(DragAndDrop, SlidingOntoAnObjectWhileHeldPicksItUp) {
    DragWorld w;
    SceneObject* o = w.Put(4, {2, 2});
    w.Frame();
    // The press lands on empty board and picks nothing up. Holding is enough for a later pick-up:
    // the pointer only has to reach an object.
    w.Press({-4, -7});
    w.Frame();
    EXPECT_FALSE(w.drag->DraggingItem());
    w.MoveTo({2, 2});
    w.Frame();
    EXPECT_TRUE(w.drag->DraggingItem());
    EXPECT_EQ(w.drag->DraggedObject().Get(), o);
}

// Another part (the engineer, a sale) can destroy the object while it is being dragged.
TEST(DragAndDrop, ADraggedObjectDestroyedDuringTheDragNeverMerges) {
    DragWorld w;
    ObjectRef partner = w.Put(2, {0, 0});
    ObjectRef dragged = w.Put(2, {-3, -6});
    w.Frame();
    w.Press({-3, -6});
    w.Frame();
    w.MoveTo({0.5f, 0.5f});
    w.Frame();
    // By now the object is within reach of its partner, so the release would merge the two if the
    // drop did not notice that its reference has gone null.
    w.engine.Destroy(dragged.Get());
    w.Release();
    w.Frame();
    EXPECT_NE(partner.Get(), nullptr);
    EXPECT_EQ(w.Count("3"), 0u);
    EXPECT_EQ(DragAndDrop::diamondEarnCount, 0);
}

// Destroys its victim in the frame of the release. Its OnFrame has to run before the drag's for
// that to matter, so its object must be created first.
class DestroyOnRelease : public Component {
    EVOLVE_COMPONENT(DestroyOnRelease)
public:
    ObjectRef victim;
    void OnFrame() override {
        if (GetEngine().GetInput().Released()) GetEngine().Destroy(victim.Get());
    }
};

// Destroyed in the release frame itself, before the drop runs: still gone, never merged.
TEST(DragAndDrop, AnObjectMarkedForDestructionInTheDropFrameIsNeverUsed) {
    for (bool destroyPartner : {false, true}) {
        // DragWorld cannot be used, because it creates its DragAndDrop in the constructor, ahead
        // of anything a test could add.
        BoardWorld base;  // the destroyer must run before the drop: create it first
        auto* destroyer = base.engine.CreateObject("Engineer")->AddComponent<DestroyOnRelease>();
        DragAndDrop* drag = base.engine.CreateObject("Board")->AddComponent<DragAndDrop>();
        for (int n = 2; n <= kLevelCount; ++n)
            drag->lvlObj[size_t(n)] = base.parts.templates[size_t(n)];
        ObjectRef partner = base.Put(2, {0, 0});
        ObjectRef dragged = base.Put(2, {-3, -6});
        destroyer->victim = destroyPartner ? partner : dragged;
        base.Frame();
        base.Press({-3, -6});
        base.Frame();
        base.MoveTo({0.5f, 0.5f});
        base.Frame();
        base.Release();
        base.Frame();
        EXPECT_EQ(base.Count("3"), 0u) << destroyPartner;
        // Exactly one of the two is left in both rounds: the one that was not destroyed. Neither a
        // merge result nor a step of the counter may come from the pair.
        EXPECT_EQ(base.Count("2"), 1u) << destroyPartner;
        EXPECT_EQ(DragAndDrop::diamondEarnCount, 0);
    }
}

TEST(DragAndDrop, AMissingResultTemplateIsLoggedAndThePairStays) {
    DragWorld w;
    LogCapture log;
    // Two level 4 objects need slot 5. It has to be looked up before the pair is removed, or both
    // objects would be lost with nothing in their place.
    w.drag->lvlObj[5] = ObjectRef();
    w.Put(4, {0, 0});
    w.Put(4, {-3, -6});
    w.Frame();
    w.DropAt({-3, -6}, {1, 1});
    EXPECT_EQ(w.Count("4"), 2u);
    EXPECT_EQ(DragAndDrop::diamondEarnCount, 0);
    EXPECT_TRUE(log.Contains({"DragAndDrop", "level 5"}));
}

}  // namespace
}  // namespace evolve::test
