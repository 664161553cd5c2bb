// Saving the board as counts and rebuilding it at scene start.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "BoardWorld.h"
#include "board/CoinScript.h"
#include "board/ObjectsInScene.h"
#include "board/RandomMovement.h"
#include "state/PrefKeys.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

constexpr int kBoardScene = 40;
constexpr int kOtherScene = 41;

// The board as a loadable scene, so restores and scene changes run as in the game.
class RestoreWorld : public BoardWorld {
public:
    RestoreWorld() {
        engine.RegisterScene(kBoardScene, "Board", [this](Engine& e) {
            parts = BuildBoardParts(e);
            saver = e.CreateObject("BoardController")->AddComponent<ObjectsInScene>();
            for (int n = 1; n <= kLevelCount; ++n)
                saver->lvlObj[size_t(n)] = parts.templates[size_t(n)];
            saver->bubble = parts.bubble;
        });
        engine.RegisterScene(kOtherScene, "Other", [](Engine& e) { e.CreateObject("Nothing"); });
    }
    void Start() {
        engine.LoadScene(kBoardScene);
        Frame();
    }
    // Two objects of level 2 and one of level 14 on the started board; the first of them back.
    SceneObject* StartWithThree() {
        Start();
        SceneObject* first = Put(2, {0, 0});
        Put(2, {1, 1});
        Put(14, {26, 0});
        return first;
    }
    ObjectsInScene* saver = nullptr;
};

TEST(ObjectsInScene, FirstLaunchRestoresNoObjectsAndExactlyOneBubbleInPoolOne) {
    RestoreWorld w;
    w.Start();
    for (int n = 1; n <= kLevelCount; ++n) EXPECT_EQ(w.Count(LevelTag(n)), 0u) << n;
    auto bubbles = w.engine.FindAllByTag("Bubble");
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0]->Parent(), w.parts.pools[1]);
}

TEST(ObjectsInScene, SavedCountsComeBackWithOneBubbleMore) {
    RestoreWorld w;
    w.prefs.SetInt("objectCount3", 2);
    w.prefs.SetInt("objectCount20", 1);
    w.prefs.SetInt("objectCount4", 0);
    w.prefs.SetInt("objectCount5", -3);
    w.prefs.SetInt("BubbleCount", 4);
    w.Start();
    EXPECT_EQ(w.Count("3"), 2u);
    EXPECT_EQ(w.Count("20"), 1u);
    EXPECT_EQ(w.Count("4"), 0u);
    EXPECT_EQ(w.Count("5"), 0u);
    EXPECT_EQ(w.Count("Bubble"), 5u);
    EXPECT_EQ(w.saver->ObjCount(3), 2);
    EXPECT_EQ(w.saver->ObjCount(5), -3);
    for (SceneObject* o : w.engine.FindAllByTag("3")) EXPECT_EQ(o->Parent(), w.parts.pools[1]);
    EXPECT_EQ(w.engine.FindAllByTag("20")[0]->Parent(), w.parts.pools[4]);
}

TEST(ObjectsInScene, RestoredObjectsSitAtWholeOffsetsOfTheirPoolAtUnitScaleAndWander) {
    RestoreWorld w;
    w.prefs.SetInt("objectCount13", 60);
    w.engine.LoadScene(kBoardScene);
    // No income squash, so the scale stays the restore's.
    w.parts.templates[13]->GetComponent<CoinScript>()->SetEnabled(false);
    w.Frame();
    auto restored = w.engine.FindAllByTag("13");
    ASSERT_EQ(restored.size(), 60u);
    bool sawLow = false, sawHigh = false;
    for (SceneObject* o : restored) {
        EXPECT_EQ(o->Parent(), w.parts.pools[3]);
        Vec3 p = o->LocalPosition();
        EXPECT_GE(p.x, -3);
        EXPECT_LE(p.x, 3);
        EXPECT_GE(p.y, -8);
        EXPECT_LE(p.y, 7);
        EXPECT_NEAR(p.x, std::round(p.x), 1e-4);
        EXPECT_NEAR(p.y, std::round(p.y), 1e-4);
        EXPECT_EQ(o->LocalScale(), Vec3(1, 1, 1));
        EXPECT_TRUE(o->GetComponent<RandomMovement>()->Enabled());
        sawLow = sawLow || p.y < -6.5f;
        sawHigh = sawHigh || p.y > 5.5f;
    }
    EXPECT_TRUE(sawLow && sawHigh);  // the whole range is used
}

TEST(ObjectsInScene, PauseResumeAndQuitEachWriteAll31CountsAndFlush) {
    RestoreWorld w;
    w.Start();
    w.Put(2, {0, 0});
    w.Put(2, {1, 1});
    w.Put(30, {52, 0});
    w.engine.CreateObject("extra")->SetTag("31");
    w.engine.Spawn(w.parts.engineer, Vec3(0, 0, 0), SpawnRotation());
    SceneObject* gone = w.Put(7, {13, 0});
    w.Frame();
    for (const char* event : {"pause", "resume", "quit"}) {
        for (int n = 1; n <= kLevelCount; ++n) w.prefs.SetInt(keys::ObjectCount(n), 99);
        w.prefs.SetInt("BubbleCount", 99);
        std::string e = event;
        if (e == "quit") {
            w.engine.Destroy(gone);  // destroyed this frame: no longer counted
            w.engine.RequestQuit();
        } else {
            w.engine.QueuePause(e == "pause");
        }
        w.Frame();
        for (int n = 1; n <= kLevelCount; ++n) {
            int expected = n == 2 ? 2 : n == 30 ? 1 : n == 7 ? (e == "quit" ? 0 : 1) : 0;
            EXPECT_EQ(w.prefs.GetInt(keys::ObjectCount(n)), expected) << event << " " << n;
        }
        EXPECT_EQ(w.prefs.GetInt("BubbleCount"), 1) << event;
        EXPECT_FALSE(w.prefs.HasKey("objectCount31"));
        EXPECT_FALSE(w.prefs.Dirty()) << event;
    }
}

// Loading the puzzle replaces the main scene: the board is saved on the way out.
TEST(ObjectsInScene, ReplacingTheSceneSavesTheBoard) {
    RestoreWorld w;
    w.Start();
    w.Put(4, {0, 0});
    w.Put(9, {13, 2});
    w.Frame();
    w.engine.LoadScene(kOtherScene);
    EXPECT_EQ(w.prefs.GetInt("objectCount4"), 1);
    EXPECT_EQ(w.prefs.GetInt("objectCount9"), 1);
    EXPECT_EQ(w.prefs.GetInt("BubbleCount"), 1);
    EXPECT_FALSE(w.prefs.Dirty());
    w.Start();
    EXPECT_EQ(w.Count("4"), 1u);
    EXPECT_EQ(w.Count("9"), 1u);
}

TEST(ObjectsInScene, EachSaveAndRestoreCycleAddsOneBubble) {
    RestoreWorld w;
    for (size_t launch = 1; launch <= 4; ++launch) {
        w.Start();
        EXPECT_EQ(w.Count("Bubble"), launch);
        w.engine.QueuePause(true);
        w.Frame();
        w.engine.QueuePause(false);
        w.Frame();
    }
}

TEST(ObjectsInScene, AnImpossibleStoredCountIsCappedWithALogLineAndKeptInTheStore) {
    RestoreWorld w;
    LogCapture log;
    w.prefs.SetInt("objectCount2", 2000000000);
    w.prefs.SetInt("BubbleCount", 2147483647);
    w.Start();
    EXPECT_EQ(w.Count("2"), size_t(ObjectsInScene::kMaxRestorePerLevel));
    EXPECT_EQ(w.Count("Bubble"), size_t(ObjectsInScene::kMaxRestoredBubbles) + 1);
    EXPECT_TRUE(log.Contains({"objectCount2", "2000000000"}));
    EXPECT_TRUE(log.Contains({"BubbleCount", "2147483647"}));
    // What was not restored stays in the store, also through the pause save; the extra
    // bubble of the launch saturates.
    w.Frame();
    w.engine.QueuePause(true);
    w.Frame();
    EXPECT_EQ(w.prefs.GetInt("objectCount2"), 2000000000);
    EXPECT_EQ(w.prefs.GetInt("BubbleCount"), 2147483647);
}

// The player who opens the game again and again without breaking a bubble gets one more each
// time, and the launches well past the old cap of 64 keep every one.
TEST(ObjectsInScene, LaunchAfterLaunchNothingStoredEverShrinks) {
    RestoreWorld w;
    w.prefs.SetInt("BubbleCount", 63);
    w.prefs.SetInt("objectCount1", 63);
    w.prefs.SetInt("objectCount6", 2);
    for (int32_t launch = 1; launch <= 4; ++launch) {
        w.Start();
        EXPECT_EQ(w.Count("Bubble"), size_t(63 + launch));
        EXPECT_EQ(w.Count("1"), 63u);
        EXPECT_EQ(w.Count("6"), 2u);
        w.engine.QueuePause(true);
        w.Frame();
        w.engine.QueuePause(false);
        w.Frame();
        EXPECT_EQ(w.prefs.GetInt("BubbleCount"), 63 + launch);
        EXPECT_EQ(w.prefs.GetInt("objectCount6"), 2);
    }
}

// A crash between two pauses must not take the board back to the last pause while the coins
// it earned (or paid for it) are current: the counts are in the store after every frame.
TEST(ObjectsInScene, EveryFrameLeavesTheCurrentCountsInTheStoreForTheAutosave) {
    RestoreWorld w;
    SceneObject* a = w.StartWithThree();
    w.Frame();
    EXPECT_EQ(w.prefs.GetInt("objectCount2"), 2);
    EXPECT_EQ(w.prefs.GetInt("objectCount14"), 1);
    EXPECT_EQ(w.prefs.GetInt("BubbleCount"), 1);
    w.engine.Destroy(a);
    w.Put(3, {0, 2});
    w.Frame();
    EXPECT_EQ(w.prefs.GetInt("objectCount2"), 1);
    EXPECT_EQ(w.prefs.GetInt("objectCount3"), 1);
    for (int n = 1; n <= kLevelCount; ++n) EXPECT_TRUE(w.prefs.HasKey(keys::ObjectCount(n))) << n;
    // Written, not flushed: the platform's autosave (at most a second later) does that.
    EXPECT_TRUE(w.prefs.Dirty());
    // Nothing changed: nothing more to write.
    w.prefs.Save();
    w.Frame();
    EXPECT_FALSE(w.prefs.Dirty());
}

// Frames where the board stays as it was write nothing: whatever changes the board under
// the counts, or the counts under the board, is still set right at the end of that frame.
TEST(ObjectsInScene, EveryFramePutsBackWhatChangedTheBoardOrTheStoredCounts) {
    RestoreWorld w;
    SceneObject* a = w.StartWithThree();
    SceneObject* parent = w.engine.CreateObject("holder");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"a count written over", [&] { w.prefs.SetInt("objectCount2", 7); }},
        {"a count removed", [&] { w.prefs.DeleteKey("objectCount14"); }},
        {"a count written as text", [&] { w.prefs.SetString("objectCount2", "2"); }},
        {"a count written as an amount", [&] { w.prefs.SetAmount("BubbleCount", 1); }},
        {"an object switched off", [&] { a->SetActive(false); }},
        {"and on again", [&] { a->SetActive(true); }},
        {"an object retagged", [&] { a->SetTag("3"); }},
        {"moved under a parent switched off", [&] {
             a->SetParent(parent, true);
             parent->SetActive(false);
         }},
        {"the parent switched on", [&] { parent->SetActive(true); }},
        {"an object destroyed", [&] { w.engine.Destroy(a); }},
        {"a bubble added", [&] { w.PutBubble({2, 2}); }},
    };
    for (const auto& [what, change] : changes) {
        w.Frame();  // a frame with nothing new before each change
        change();
        w.Frame();
        for (int n = 0; n <= kLevelCount; ++n) {
            const std::string key = n == 0 ? std::string("BubbleCount") : keys::ObjectCount(n);
            const char* tag = n == 0 ? "Bubble" : LevelTag(n).c_str();
            ASSERT_TRUE(w.prefs.HasKey(key)) << what << ": " << key;
            ASSERT_EQ(w.prefs.GetInt(key), int32_t(w.engine.CountByTag(tag))) << what << ": " << key;
        }
    }
    EXPECT_EQ(w.prefs.GetInt("objectCount2"), 1);
    EXPECT_EQ(w.prefs.GetInt("objectCount3"), 0);
    EXPECT_EQ(w.prefs.GetInt("BubbleCount"), 2);
}

TEST(ObjectsInScene, HostileCountsFillEachPoolOnlyUpToWhatPlayCanReach) {
    RestoreWorld w;
    LogCapture log;
    for (int n = 1; n <= kLevelCount; ++n) w.prefs.SetInt(keys::ObjectCount(n), 1000000);
    w.prefs.SetInt("BubbleCount", 1000000);
    w.Start();
    for (int k = 1; k <= kPoolCount; ++k) {
        size_t inPool = 0;
        for (int n = kLevelsPerPool * (k - 1) + 1; n <= kLevelsPerPool * k; ++n)
            inPool += w.Count(LevelTag(n));
        EXPECT_EQ(inPool, size_t(ObjectsInScene::kMaxRestorePerPool)) << "pool " << k;
    }
    // The highest level of each pool takes the room: what is cut is the least valuable.
    EXPECT_EQ(w.Count("6"), size_t(ObjectsInScene::kMaxRestorePerPool));
    EXPECT_EQ(w.Count("5"), 0u);
    EXPECT_EQ(w.Count("1"), 0u);
    EXPECT_EQ(w.Count("Bubble"), size_t(ObjectsInScene::kMaxRestoredBubbles) + 1);
    EXPECT_TRUE(log.Contains({"objectCount6", "1000000", "restoring 1000", "keeps 1000000"}));
    EXPECT_TRUE(log.Contains({"objectCount1", "restoring 0"}));
    // Never written back: a guard against a hostile store never shrinks what it holds.
    w.Frame();
    EXPECT_EQ(w.prefs.GetInt("objectCount1"), 1000000);
    EXPECT_EQ(w.prefs.GetInt("objectCount6"), 1000000);
    EXPECT_EQ(w.prefs.GetInt("BubbleCount"), 1000001);
}

// Where the cap cuts a pool, the low levels go first: 999 level 1 and 2 level 6 come back as
// 998 and 2, and the store keeps counting the level-1 object that was not restored.
TEST(ObjectsInScene, TheCapCutsTheLowestLevelsOfAPoolFirst) {
    RestoreWorld w;
    w.prefs.SetInt("objectCount1", 999);
    w.prefs.SetInt("objectCount6", 2);
    w.Start();
    EXPECT_EQ(w.Count("6"), 2u);
    EXPECT_EQ(w.Count("1"), 998u);
    w.Frame();
    EXPECT_EQ(w.prefs.GetInt("objectCount1"), 999);
    EXPECT_EQ(w.prefs.GetInt("objectCount6"), 2);
}

// The spot is drawn before the level is looked at, so a bad level still uses up two draws.
TEST(ObjectsInScene, DrawingAnOutOfRangeLevelCreatesNothingButStillDraws) {
    RestoreWorld drawn, reference;
    drawn.Start();
    reference.Start();
    size_t before = drawn.engine.Objects().size();
    for (int tag : {0, 31, -4}) drawn.saver->DrawObjectsInScene(tag);
    EXPECT_EQ(drawn.engine.Objects().size(), before);
    for (int i = 0; i < 3; ++i) {
        reference.engine.Rand().Range(-3, 3);
        reference.engine.Rand().Range(-8, 7);
    }
    EXPECT_EQ(drawn.engine.Rand().Range(0, 1 << 30), reference.engine.Rand().Range(0, 1 << 30));
}

}  // namespace
}  // namespace evolve::test
