// Scenes by build index: synchronous and asynchronous loads, what survives them, OnDestroy of
// the replaced scene while it is still whole, and the store flush after every change.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HookLog.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using ::testing::ElementsAre;

// B1 exists only in the new scene and A2 only in the old one, so the line tells which scene is in
// place when the frame ends.
Routine NoteScenesAtEndOfFrame(Engine* e, HookLog* log) {
    co_await EndOfFrame{};
    log->Add(std::string("end of frame sees B1=") + (e->Find("B1") ? "1" : "0") +
                 " A2=" + (e->Find("A2") ? "1" : "0"),
             e->Time().frame);
}

Routine CountFrames(int* n) {
    for (;;) {
        co_await NextFrame{};
        ++*n;
    }
}

// Two small scenes whose objects record their hooks; scene 1 also has a component that makes
// another one in its creation hook (as the board makes its pieces).
class SceneLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // The builder captures the fixture and runs again on every load of its index, so each load
        // makes fresh objects that write to the same log.
        e.RegisterScene(0, "Alpha", [this](Engine& en) {
            for (const char* n : {"A1", "A2", "A3"})
                MakeRecorded(en, log, n)->Object().SetTag("Alpha");
        });
        e.RegisterScene(1, "Beta", [this](Engine& en) {
            // The hook is set right after B1 is made, which is early enough because creation hooks
            // run in a later frame and not inside MakeRecorded.
            MakeRecorded(en, log, "B1")->onCreate = [this](Recorder& r) {
                MakeRecorded(r.GetEngine(), log, "B1Made");
            };
            MakeRecorded(en, log, "B2");
        });
        // Called outside a frame, so the scene is in place when this returns. The assertion keeps
        // tests from running on an empty world.
        ASSERT_TRUE(e.LoadScene(0));
    }

    // Declared before the world so that it outlives the engine and the recorders that write to it.
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
};

TEST_F(SceneLoading, ScenesAreKnownByBuildIndexAndUnknownOnesAreReported) {
    EXPECT_EQ(e.ActiveScene().buildIndex, 0);
    EXPECT_EQ(e.ActiveScene().name, "Alpha");
    const int firstId = e.ActiveScene().id;
    LogCapture logs;
    EXPECT_FALSE(e.LoadScene(7));
    // A refused asynchronous load gives a null handle, so a caller must check it before reading
    // done.
    EXPECT_EQ(e.LoadSceneAsync(-1), nullptr);
    EXPECT_TRUE(logs.Contains({"7"}));
    EXPECT_TRUE(logs.Contains({"-1"}));
    EXPECT_EQ(e.ActiveScene().buildIndex, 0) << "a bad index changes nothing";
    EXPECT_NE(e.Find("A1"), nullptr);

    ASSERT_TRUE(e.LoadScene(0));  // loading the same scene again builds it afresh
    // The build index is the same after a reload, so only the id tells the two instances apart.
    // The tag count of 3, not 6, shows that the first instance is gone.
    EXPECT_GT(e.ActiveScene().id, firstId);
    EXPECT_EQ(e.CountByTag("Alpha"), 3u);
}

TEST_F(SceneLoading, AsyncLoadBuildsAtTheFrameBoundaryAndReportsDoneFromTheNextFrame) {
    // Lets the creation hooks of the first scene run now, so they do not mix with the lines of the
    // load frame.
    world.Frame();
    std::shared_ptr<SceneLoad> load;
    Recorder* a1 = e.Find("A1")->GetComponent<Recorder>();
    a1->onFrame = [&](Recorder& self) {
        // The hook runs every frame; the handle doubles as the mark that the load has already been
        // asked for.
        if (load) return;
        load = e.LoadSceneAsync(1);
        log.Add(std::string("done=") + (load->done ? "1" : "0"), e.Time().frame);
        self.StartRoutine(NoteScenesAtEndOfFrame(&e, &log));
    };
    log.Clear();
    world.Frame();
    const uint64_t loadFrame = e.Time().frame;
    ASSERT_TRUE(load);
    EXPECT_EQ(e.ActiveScene().buildIndex, 1);
    EXPECT_EQ(e.ActiveScene().name, "Beta");
    EXPECT_TRUE(load->done);
    EXPECT_EQ(load->buildIndex, 1);
    // Shows the order inside the load frame: all frame hooks, then the end-of-frame routine, which
    // still sees the old scene (B1=0 A2=1), then the destroy hooks in creation order.
    EXPECT_THAT(
        log.LinesWithout({"fixed"}, loadFrame),
        ElementsAre("A1.frame", "done=0", "A2.frame", "A3.frame", "end of frame sees B1=0 A2=1",
                    "A1.destroy", "A2.destroy", "A3.destroy"));

    // The new scene's creation hooks, also those of what they make, all come before its
    // first frame hook.
    world.Frame();
    // B1Made is created while B1's hook runs, so it queues behind B2, which was already waiting.
    // Its creation hook still comes before any frame hook.
    EXPECT_THAT(log.LinesWithout({"fixed", "focus(on)"}, loadFrame + 1),
                ElementsAre("B1.create", "B2.create", "B1Made.create", "B1.frame", "B2.frame",
                            "B1Made.frame"));
    EXPECT_EQ(e.Find("A1"), nullptr);
}

TEST_F(SceneLoading, LoadReplacesEverythingButTheObjectsKeptAcrossLoads) {
    SceneObject* keeper = e.CreateObject("Keeper");
    Recorder* kept = MakeRecorded(e, log, "KeptChild", keeper);
    e.KeepAcrossLoads(&kept->Object());  // the whole tree stays, whichever member is named
    SceneObject* tmpl = e.CreateTemplate("AlphaTemplate");
    // A reference yields null once its object is gone, whereas a raw pointer kept across the load
    // would dangle.
    const ObjectRef tmplRef = tmpl;
    const ObjectRef a1 = e.Find("A1");
    world.Frames(2);
    log.Clear();

    e.LoadSceneAsync(1);
    world.Frame();
    EXPECT_EQ(a1.Get(), nullptr);
    EXPECT_EQ(tmplRef.Get(), nullptr) << "templates go with the scene that made them";
    EXPECT_EQ(e.Find("Keeper"), keeper);
    EXPECT_EQ(e.Find("KeptChild"), &kept->Object());
    EXPECT_EQ(log.Count("KeptChild.destroy"), 0u);

    // Survivors carry on without a second start, through any number of loads.
    ASSERT_TRUE(e.LoadScene(0));
    // One frame for each of the two loads since the log was cleared, which gives the two frame
    // hooks that the survivor must have at least.
    world.Frame();
    EXPECT_EQ(log.Count("KeptChild.create"), 0u);
    EXPECT_GE(log.Count("KeptChild.frame"), 2u);
    EXPECT_EQ(e.Find("KeptChild"), &kept->Object());
    EXPECT_EQ(e.Find("B1"), nullptr);
    std::vector<std::string> names;
    for (SceneObject* o : e.Objects()) names.push_back(o->Name());
    // Survivors keep their place at the front of the object list, and the new scene's objects
    // follow.
    EXPECT_THAT(names, ElementsAre("Keeper", "KeptChild", "A1", "A2", "A3"));
}

TEST_F(SceneLoading, ReplacedSceneIsWholeDuringItsOnDestroyAndTheStoreIsFlushedAfter) {
    world.Frame();
    std::vector<size_t> seen;
    for (SceneObject* o : e.FindAllByTag("Alpha")) {
        o->GetComponent<Recorder>()->onDestroy = [&](Recorder& r) {
            // Counts the scene from within each destroy hook. Removing the objects one by one
            // between hooks would give 3, 2, 1 instead of 3, 3, 3.
            seen.push_back(e.CountByTag("Alpha"));
            // Written during the destroy hooks, so the store is clean afterwards only if the flush
            // comes after the last of them.
            r.Prefs().SetInt("saved" + r.label, 1);
        };
    }
    int changes = 0;
    // Starts as true, so the check below can pass only if the hook ran and found the store clean.
    bool dirtyAtChange = true;
    e.onSceneChanged = [&] {
        ++changes;
        dirtyAtChange = e.Prefs().Dirty();
    };
    e.LoadSceneAsync(1);
    world.Frame();
    EXPECT_EQ(seen, (std::vector<size_t>{3, 3, 3}));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(dirtyAtChange) << "saved before the scene-change hook runs";
    EXPECT_FALSE(world.prefs.Dirty());
    EXPECT_EQ(world.prefs.GetInt("savedA3"), 1);

    world.prefs.SetInt("written", 5);
    ASSERT_TRUE(e.LoadScene(0));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(world.prefs.Dirty()) << "synchronous loads flush too";
}

TEST_F(SceneLoading, WhatTheLeavingSceneMakesInItsOnDestroyLeavesWithIt) {
    world.Frame();
    // An object made this late belongs to the scene being replaced. It must go without a single
    // hook of its own, so the log holds no line for it, not even a creation.
    e.Find("A1")->GetComponent<Recorder>()->onDestroy = [&](Recorder& r) {
        MakeRecorded(r.GetEngine(), log, "MadeWhileLeaving");
    };
    e.LoadSceneAsync(1);
    world.Frames(2);
    EXPECT_EQ(e.Find("MadeWhileLeaving"), nullptr);
    EXPECT_TRUE(log.Of("MadeWhileLeaving").empty());
}

TEST_F(SceneLoading, ObjectsMovedUnderASurvivorSurviveWithTheirChildren) {
    SceneObject* keeper = e.CreateObject("Keeper");
    e.KeepAcrossLoads(keeper);
    SceneObject* moved = e.CreateObject("Moved");
    e.CreateObject("MovedChild", moved);
    // Moved after the keeper was marked. What counts at the load is the tree an object is in then,
    // not where it was when KeepAcrossLoads was called.
    moved->SetParent(keeper);
    // And the other way: a kept object put under a scene object goes with that scene.
    SceneObject* leaving = e.CreateObject("Leaving");
    SceneObject* wasKept = e.CreateObject("WasKept");
    e.CreateObject("WasKeptChild", wasKept);
    e.KeepAcrossLoads(wasKept);
    // Being kept does not travel with the object: under a parent that leaves, it and its child
    // leave too.
    wasKept->SetParent(leaving);
    world.Frame();

    ASSERT_TRUE(e.LoadScene(1));
    world.Frame();
    EXPECT_NE(e.Find("Moved"), nullptr);
    ASSERT_NE(e.Find("MovedChild"), nullptr);
    EXPECT_EQ(e.Find("MovedChild")->Parent(), e.Find("Moved"));
    EXPECT_EQ(e.Find("WasKept"), nullptr);
    EXPECT_EQ(e.Find("WasKeptChild"), nullptr);
}

TEST_F(SceneLoading, LeavingComponentsRoutinesAreCancelled) {
    world.Frame();
    int resumed = 0;
    e.Find("A1")->GetComponent<Recorder>()->StartRoutine(CountFrames(&resumed));
    world.Frame();
    ASSERT_EQ(resumed, 1);
    e.LoadSceneAsync(1);
    // One step in the earlier frame and one in the load frame make 2. The remaining two frames
    // would raise the count if the routine had outlived its owner.
    world.Frames(3);
    EXPECT_EQ(resumed, 2) << "the load frame's step, then nothing";
    EXPECT_EQ(e.RoutineCount(), 0u);
}

TEST_F(SceneLoading, SynchronousLoadFromInsideAFrameWaitsForTheFrameBoundary) {
    world.Frame();
    LogCapture logs;
    e.Find("A1")->GetComponent<Recorder>()->onFrame = [&](Recorder& r) {
        // LoadScene returns to the hook before anything is replaced, since the objects whose hooks
        // are running belong to the old scene. A2 and A3 come after A1 and still get their turn.
        if (r.GetEngine().ActiveScene().buildIndex == 0) r.GetEngine().LoadScene(1);
    };
    log.Clear();
    world.Frame();
    EXPECT_EQ(e.ActiveScene().buildIndex, 1);
    EXPECT_EQ(log.Count("A2.frame"), 1u) << "the rest of the frame ran on the old scene";
    EXPECT_EQ(log.Count("A3.frame"), 1u);
    // The new scene's creation hooks run at the start of this frame, not in the one that replaced
    // the scene.
    world.Frame();
    EXPECT_EQ(log.Count("B1.create"), 1u);
}

}  // namespace
}  // namespace evolve::test
