// The engineer: its timer, when it comes, the pull, the merge and the merge counter.
#include <gtest/gtest.h>

#include "BoardWorld.h"
#include "board/DragAndDrop.h"
#include "board/Engineer.h"
#include "engine/Audio.h"
#include "engine/Physics2D.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

// Lets the engineer merge pairs by itself on a test board and checks when it comes, which pair it
// takes and what it leaves behind. The fixture wires one Engineer to its template, the merge
// results, two indicators and two sound holders, and stores a period of two seconds. Tests place
// objects, wait with AwaitEngineer until it appears and with AwaitNoEngineer until it has gone,
// then look at the board. Its merges step the same static counter that DragAndDrop uses for
// diamonds.
class EngineerWorld : public BoardWorld {
public:
    EngineerWorld() {
        engineerFill = engine.CreateObject("EngineerFill");
        engineerFill->AddComponent<Image>()->SetFill(0);
        diamondFill = engine.CreateObject("DiamondEarnIndicator");
        diamondFill->AddComponent<Image>()->SetFill(0);
        working = engine.CreateObject("EngineerAudio");
        working->AddComponent<AudioSource>();
        engineer = engine.CreateObject("GameController")->AddComponent<Engineer>();
        engineer->engineer = parts.engineer;
        // It merges pairs of levels 1 to 6, so the results run from 2 to 7; level 7 is the one
        // that belongs to pool 2.
        for (int n = 2; n <= 7; ++n) engineer->lvlObj[size_t(n)] = parts.templates[size_t(n)];
        engineer->engineerImageToBeFilled = engineerFill;
        engineer->diamondImageToBeFilled = diamondFill;
        engineer->audioSource = working;
        engineer->soundHolder = parts.soundHolder;
        engineer->merge = AudioClip{"merge", 0.4};
        engineer->roboticRepair = AudioClip{"robotic", 1.0};
        // The stored value is the period in seconds, so the first visit is due at about 2 s.
        prefs.SetInt("engineer", 2);
    }
    float Fill(SceneObject* o) const { return o->GetComponent<Image>()->Fill(); }
    // Runs until an engineer shows up (its world position) or the time is over.
    std::optional<Vec3> AwaitEngineer(double seconds) {
        double end = engine.Time().time + seconds;
        while (engine.Time().time < end) {
            Frame();
            // Checked after each frame, so the caller gets control back in the very frame the
            // engineer appears, before it has pulled anything.
            if (SceneObject* e = engine.FindFirstByTag("engineer")) return e->Position();
        }
        // An empty result means the time ran out, which some tests expect: they check that the
        // engineer stays away.
        return std::nullopt;
    }
    void AwaitNoEngineer(double seconds) {
        // Reaching the time limit is not reported, so callers have to check the board afterwards
        // to know that the merge took place.
        double end = engine.Time().time + seconds;
        while (engine.Time().time < end && Count("engineer") > 0) Frame();
    }

    Engineer* engineer = nullptr;
    SceneObject* engineerFill = nullptr;
    SceneObject* diamondFill = nullptr;
    SceneObject* working = nullptr;
};

TEST(Engineer, ComesAfterItsPeriodPullsTheOnlyPairInAndMergesItAtItsSpot) {
    EngineerWorld w;
    w.parts.engineer->SetLocalPosition(Vec3(0, 1, 0));
    ObjectRef a = w.Put(1, {-3, -7});
    ObjectRef b = w.Put(1, {3, 6});
    std::optional<Vec3> at = w.AwaitEngineer(5);
    ASSERT_TRUE(at);
    EXPECT_NEAR(w.engine.Time().time, 2.0, 2 * w.frameTime);
    EXPECT_EQ(w.engine.FindFirstByTag("engineer")->Parent(), w.parts.pools[1]);
    Vec3 offset = *at - Vec3(0, 1, 0);
    EXPECT_TRUE(offset.x >= -4 && offset.x <= 3 && offset.y >= -6 && offset.y <= 5);
    // The indicator is emptied when the engineer arrives, not when its merge is done.
    EXPECT_EQ(w.Fill(w.engineerFill), 0);
    w.Frame();
    // Colliders are switched off for the two objects being pulled, which also lets tests see which
    // pair was chosen.
    EXPECT_FALSE(a->GetComponent<BoxCollider2D>()->Enabled());
    EXPECT_FALSE(b->GetComponent<BoxCollider2D>()->Enabled());
    w.AwaitNoEngineer(10);
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.Get(), nullptr);
    auto made = w.engine.FindAllByTag("2");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->Parent(), w.parts.pools[1]);
    // The local position can be compared with a world position because pool 1 stands at the
    // origin; the check above relies on this too.
    EXPECT_EQ(made[0]->LocalPosition(), *at);
    EXPECT_EQ(DragAndDrop::diamondEarnCount, 1);
    EXPECT_FLOAT_EQ(w.Fill(w.diamondFill), 0.05f);
    EXPECT_EQ(w.prefs.GetInt("maxLevel"), -1);  // engineer merges unlock nothing
}

TEST(Engineer, TheLowestLevelWithAPairGoesFirst) {
    EngineerWorld w;
    // The level 4 pair is created first, so creation order would favour it. The level 2 pair must
    // still go first and is the only one merged in this visit.
    w.Put(4, {-3, 5});
    w.Put(4, {3, 5});
    w.Put(2, {-3, -5});
    w.Put(2, {3, -5});
    ASSERT_TRUE(w.AwaitEngineer(5));
    w.AwaitNoEngineer(10);
    EXPECT_EQ(w.Count("3"), 1u);
    EXPECT_EQ(w.Count("4"), 2u);
    EXPECT_EQ(w.Count("5"), 0u);
}

TEST(Engineer, ALevelSixPairWaitsForRoomInPoolTwoWithAFullIndicator) {
    EngineerWorld w;
    w.Put(6, {-3, 5});
    w.Put(6, {3, -5});
    w.Crowd(2, 15);
    EXPECT_FALSE(w.AwaitEngineer(5));
    EXPECT_EQ(w.Fill(w.engineerFill), 1);
    // Takes pool 2 from 15 children to 14. The indicator is already full, so the engineer comes
    // within a second instead of waiting out another period.
    w.engine.Destroy(w.parts.pools[2]->Children().front());
    ASSERT_TRUE(w.AwaitEngineer(1));
    EXPECT_EQ(w.engine.FindFirstByTag("engineer")->Parent(), w.parts.pools[1]);
    w.AwaitNoEngineer(10);
    auto made = w.engine.FindAllByTag("7");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->Parent(), w.parts.pools[2]);
    // Pool 2 stands at x = 13, so the world position is 13 plus the local one; the result really
    // belongs to that pool and was not just placed nearby.
    EXPECT_NEAR(made[0]->Position().x, 13 + made[0]->LocalPosition().x, 1e-4);
}

TEST(Engineer, ACrowdedFirstPoolKeepsItAwayEvenWithALevelSixPairAndRoomInPoolTwo) {
    EngineerWorld w;
    w.Put(1, {-3, 5});
    w.Put(1, {3, 5});
    w.Put(6, {-3, -5});
    w.Put(6, {3, -5});
    // The four objects above and these 11 make 15, a full pool 1. The engineer itself needs a
    // place there, so even the level 6 pair, whose result would go to pool 2, has to wait.
    w.Crowd(1, 11);  // 15 children in all
    EXPECT_FALSE(w.AwaitEngineer(6));
    EXPECT_EQ(w.Fill(w.engineerFill), 1);
}

TEST(Engineer, WhenAPulledObjectGoesItTurnsToTheNextFirstPair) {
    EngineerWorld w;
    ObjectRef a = w.Put(1, {-3, -7});
    ObjectRef b = w.Put(1, {3, 6});
    ObjectRef c = w.Put(1, {-3, 6});
    ASSERT_TRUE(w.AwaitEngineer(5));
    w.Frames(3);
    // The third object is not part of the chosen pair and keeps its collider, so it can still be
    // told apart from the two being pulled.
    EXPECT_TRUE(c->GetComponent<BoxCollider2D>()->Enabled());
    w.engine.Destroy(a.Get());  // as if the player merged it away
    // With the first object gone, the first remaining pair is the second and third. Both must now
    // be pulled, and the engineer stays for them.
    w.Frames(2);
    EXPECT_FALSE(b->GetComponent<BoxCollider2D>()->Enabled());
    EXPECT_FALSE(c->GetComponent<BoxCollider2D>()->Enabled());
    w.AwaitNoEngineer(10);
    EXPECT_EQ(w.Count("1"), 0u);
    EXPECT_EQ(w.Count("2"), 1u);
}

TEST(Engineer, WithNoPairLeftTheEngineerLeavesAndNothingCounts) {
    EngineerWorld w;
    ObjectRef a = w.Put(1, {-3, -7});
    w.Put(1, {3, 6});
    ASSERT_TRUE(w.AwaitEngineer(5));
    // One level 1 object is left, which is no pair. The engineer goes without a result, and the
    // counter stays where it was.
    w.engine.Destroy(a.Get());
    w.Frame();
    w.Frame();
    EXPECT_EQ(w.Count("engineer"), 0u);
    EXPECT_EQ(w.Count("2"), 0u);
    EXPECT_EQ(DragAndDrop::diamondEarnCount, 0);
}

TEST(Engineer, PlaysItsWorkingSoundWhileSilentAndTheMergeSoundAtTheEnd) {
    for (int sound : {1, 0}) {
        EngineerWorld w;
        w.prefs.SetInt("sound", sound);
        w.Put(1, {-3, -7});
        w.Put(1, {3, 6});
        ASSERT_TRUE(w.AwaitEngineer(5));
        w.AwaitNoEngineer(10);
        auto* robotic = w.working->GetComponent<AudioSource>();
        auto* merge = w.parts.soundHolder->GetComponent<AudioSource>();
        if (sound == 1) {
            // One-second clip over a pull of about two seconds: started again once silent.
            EXPECT_GE(robotic->PlayCount(), 2);
            EXPECT_LE(robotic->PlayCount(), 4);
            EXPECT_FALSE(robotic->IsPlaying());  // stopped for the merge sound
            EXPECT_EQ(merge->LastPlayed(), "merge");
        } else {
            EXPECT_EQ(robotic->PlayCount(), 0);
            EXPECT_EQ(merge->PlayCount(), 0);
        }
    }
}

// A stored 0 is treated as 1, so the first visit comes at about 1 s, and the log line names both
// the setting and the value found.
TEST(Engineer, APeriodOfZeroOrLessCountsAsOneSecondWithALogLine) {
    EngineerWorld w;
    LogCapture log;
    w.prefs.SetInt("engineer", 0);
    w.Put(1, {-3, -7});
    w.Put(1, {3, 6});
    ASSERT_TRUE(w.AwaitEngineer(5));
    EXPECT_NEAR(w.engine.Time().time, 1.0, 2 * w.frameTime);
    EXPECT_TRUE(log.Contains({"Engineer", "\"engineer\"", "0"}));
}

// A full indicator tries again every frame; a missing scene value is one log line, not a
// flood, and the pair stays on the board.
TEST(Engineer, AMissingSceneValueIsLoggedOnceAndThePairStays) {
    for (const char* missing : {"engineer", "lvl2Obj", "indicator"}) {
        EngineerWorld w;
        LogCapture log;
        std::string what = missing;
        if (what == "engineer") w.engineer->engineer = ObjectRef();
        if (what == "lvl2Obj") w.engineer->lvlObj[2] = ObjectRef();
        if (what == "indicator") w.engineer->engineerImageToBeFilled = ObjectRef();
        w.Put(1, {-1, -1});
        w.Put(1, {1, 1});
        // Eight seconds are four periods of two, so a line for each attempt would show up clearly
        // in the count below.
        w.Seconds(8);
        size_t lines = 0;
        // The comparison adds 1 for a matching line and 0 otherwise, so other log output does not
        // disturb the count.
        for (const auto& l : log.Lines()) lines += l.find("Engineer: no") != std::string::npos;
        EXPECT_EQ(lines, 1u) << missing;
        EXPECT_EQ(w.Count("1"), 2u) << missing;
        EXPECT_EQ(w.Count("2"), 0u) << missing;
        EXPECT_EQ(DragAndDrop::diamondEarnCount, 0) << missing;
    }
}

// The engineer runs before the drag in each frame (as in the scene): the object it merges
// away while the player holds it is gone for the drop, which must not merge it again with
// another object in reach.
TEST(Engineer, AnObjectTheEngineerMergesAwayIsNeverMergedAgainByTheDrop) {
    EngineerWorld w;
    // Created after the fixture's Engineer, so it runs later in each frame and sees the board as
    // the engineer has left it.
    DragAndDrop* drag = w.engine.CreateObject("BoardController")->AddComponent<DragAndDrop>();
    for (int n = 2; n <= kLevelCount; ++n) drag->lvlObj[size_t(n)] = w.parts.templates[size_t(n)];
    ObjectRef a = w.Put(1, {-1, -1});
    w.Put(1, {1, 1});
    w.Frame();
    w.Press({-1, -1});
    w.Frame();
    ASSERT_EQ(drag->DraggedObject().Get(), a.Get());
    std::optional<Vec3> e = w.AwaitEngineer(5);
    ASSERT_TRUE(e);
    // A third level 1 object 1.5 units from the engineer, inside the drop's reach of 3. It would
    // be the partner if the drop still used the object that was merged away.
    ObjectRef c = w.Put(1, Vec2(*e) + Vec2(1.5f, 0));
    w.MoveTo(Vec2(*e));
    while (a) w.Frame();
    w.Release();
    w.Frames(2);
    // One level 2 object is the engineer's own result. A second one, or a counter of 2, would mean
    // the held object had been merged twice.
    EXPECT_EQ(w.Count("2"), 1u);
    EXPECT_NE(c.Get(), nullptr);
    EXPECT_EQ(DragAndDrop::diamondEarnCount, 1);
}

}  // namespace
}  // namespace evolve::test
