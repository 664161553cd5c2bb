// Pause, focus and quit as the platform delivers them, and the main-thread queue that other
// threads use to reach components.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "HookLog.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using ::testing::ElementsAre;

// Queues pause, focus, quit and cross-thread tasks, runs frames, and compares the hooks that
// Recorder components wrote into a shared HookLog. Queued things take effect inside a later Frame
// call, so the tests usually run a first frame to get components started, clear the log, queue
// something, run again and read the order. The coroutine here lets a test see when a routine
// resumes: it waits for one NextFrame and then calls the given action.
Routine AfterNextFrame(std::function<void()> act) {
    // The action is a by-value parameter, so the coroutine keeps its own copy while suspended; a
    // reference to the caller's temporary would dangle by the time it resumes.
    co_await NextFrame{};
    act();
}

TEST(PlatformEvents, QuitDeliversFocusLostThenPauseThenQuitToEveryComponent) {
    HookLog log;
    TestWorld world;
    MakeRecorded(world.engine, log, "A");
    MakeRecorded(world.engine, log, "B");
    // Gets create and the first focus out of the way, so that the log after Clear holds only what
    // quitting causes.
    world.Frame();
    log.Clear();

    world.engine.RequestQuit();
    world.engine.RequestQuit();  // asking twice quits once
    EXPECT_FALSE(world.engine.HasQuit());
    EXPECT_TRUE(log.Lines().empty()) << "delivered at the start of the next frame";
    world.Frame();
    EXPECT_TRUE(world.engine.HasQuit());
    // One event reaches both components, in creation order, before the next event begins.
    EXPECT_THAT(log.Lines(), ElementsAre("A.focus(off)", "B.focus(off)", "A.pause(on)",
                                         "B.pause(on)", "A.quit", "B.quit"));

    // After quitting nothing runs any more.
    log.Clear();
    // The frame counter stands still after quitting, even though Frame is still called.
    const uint64_t frame = world.engine.Time().frame;
    world.engine.QueueFocus(true);
    world.Frames(3);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(world.engine.Time().frame, frame);
}

TEST(PlatformEvents, WhilePausedOnlyPlatformEventsArrive) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    Recorder* a = MakeRecorded(e, log, "A");
    world.Frame();
    e.QueuePause(true);
    world.Frame();
    log.Clear();

    // A component made while paused, a routine, a focus change: only the focus change comes.
    a->StartRoutine(AfterNextFrame([&] { log.Add("routine", 0); }));
    MakeRecorded(e, log, "Late");
    e.QueueFocus(false);
    // Both focus changes are delivered in order; they are not merged into the final state.
    e.QueueFocus(true);
    world.Frames(10);
    EXPECT_THAT(log.Lines(), ElementsAre("A.focus(off)", "A.focus(on)"));
    EXPECT_TRUE(e.Paused());

    log.Clear();
    e.QueuePause(false);
    world.Frame();
    EXPECT_FALSE(e.Paused());
    // Late is only created now and then told of the focus, while A already heard it during the
    // pause. Each gets a single fixed step, with no catching up for the ten paused frames. The
    // routine resumes after the frame hooks.
    EXPECT_THAT(log.Lines(), ElementsAre("A.pause(off)", "Late.create", "Late.focus(on)", "A.fixed",
                                         "Late.fixed", "A.frame", "Late.frame", "routine"));
}

TEST(PlatformEvents, SwitchedOffComponentsHearNoPlatformEvents) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    MakeRecorded(e, log, "On");
    Recorder* disabled = MakeRecorded(e, log, "Disabled");
    Recorder* inactive = MakeRecorded(e, log, "Inactive");
    SceneObject* parent = e.CreateObject("Parent");
    MakeRecorded(e, log, "UnderInactive", parent);
    // Starts all four while still switched on, so their later silence comes from being switched
    // off: the component itself, its object, or its parent.
    world.Frame();
    disabled->SetEnabled(false);
    inactive->Object().SetActive(false);
    parent->SetActive(false);
    log.Clear();

    e.RequestQuit();
    world.Frame();
    EXPECT_THAT(log.Lines(), ElementsAre("On.focus(off)", "On.pause(on)", "On.quit"));
}

TEST(PlatformEvents, ComponentStartingWhileFocusedHearsFocusGainedOnce) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    MakeRecorded(e, log, "Early");
    world.Frame();
    // The very first frame runs no fixed step.
    EXPECT_EQ(log.Of("Early"), (std::vector<std::string>{"create", "focus(on)", "frame"}));

    // Started while the app has no focus: nothing until the focus comes back, then once.
    e.QueueFocus(false);
    world.Frame();
    log.Clear();
    MakeRecorded(e, log, "Unfocused");
    world.Frames(2);
    EXPECT_EQ(log.Count("Unfocused.focus(on)"), 0u);
    e.QueueFocus(true);
    // The second frame would reveal a repeated delivery.
    world.Frames(2);
    EXPECT_EQ(log.Count("Unfocused.focus(on)"), 1u);

    // Switched off and on again (twice within one frame) while focused: once per frame.
    Recorder* r = e.Find("Early")->GetComponent<Recorder>();
    log.Clear();
    r->SetEnabled(false);
    r->SetEnabled(true);
    r->SetEnabled(false);
    r->SetEnabled(true);
    world.Frames(3);
    // Two off-on pairs before the frame give one focus gained, and the two frames after it add
    // none.
    EXPECT_EQ(log.Count("Early.focus(on)"), 1u);
    EXPECT_EQ(log.Count("Early.create"), 0u) << "created once only";
    ASSERT_FALSE(log.Of("Early").empty());
    EXPECT_EQ(log.Of("Early").front(), "focus(on)") << "before its frame hooks";

    // Switched on while the app has no focus: nothing.
    e.QueueFocus(false);
    world.Frame();
    log.Clear();
    r->SetEnabled(false);
    r->SetEnabled(true);
    world.Frames(2);
    EXPECT_EQ(log.Count("Early.focus(on)"), 0u);
}

TEST(MainThreadQueue, TaskFromAnotherThreadRunsAtTheStartOfTheNextFrameOnTheMainThread) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    MakeRecorded(e, log, "A");
    world.Frame();
    log.Clear();

    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<int> posted{0};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            // i is copied because the loop variable is gone when the task runs; the rest may be
            // references, since the frames run while these locals are alive.
            e.PostToMainThread([&, i] {
                ranOn = std::this_thread::get_id();
                log.Add("task" + std::to_string(i), 0);
                // Uses only log, which outlives both frames; the copied i belongs to the outer
                // task and may be gone by then.
                if (i == 2) e.PostToMainThread([&] { log.Add("task from a task", 0); });
            });
            ++posted;
        }
    });
    // Joining before the frame guarantees that the three tasks are queued, in posting order.
    worker.join();
    ASSERT_EQ(posted.load(), 3);
    EXPECT_TRUE(log.Lines().empty()) << "nothing runs between frames";

    e.QueueFocus(false);
    world.Frame();
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_THAT(log.LinesWithout({"fixed"}),
                ElementsAre("task0", "task1", "task2", "A.focus(off)", "A.frame"));
    log.Clear();
    world.Frame();
    // A task posted by a running task waits for the next frame, so one that keeps reposting itself
    // cannot hold a frame up.
    EXPECT_THAT(log.LinesWithout({"fixed"}), ElementsAre("task from a task", "A.frame"));
}

TEST(MainThreadQueue, TasksPostedWhileFramesRunAreNeitherLostNorRunTwice) {
    TestWorld world;
    Engine& e = world.engine;
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    int ran = 0;  // main thread only
    std::thread worker([&] {
        while (!stop.load()) {
            e.PostToMainThread([&] { ++ran; });
            // Counted after posting, so the number can lag behind the queue until the worker has
            // been joined.
            ++posted;
            std::this_thread::yield();
        }
    });
    while (posted.load() < 200) world.Frame();
    stop = true;
    worker.join();
    // Runs whatever was posted after the last loop frame took its tasks; without it the counts
    // could differ.
    world.Frame();
    // A smaller ran would mean a lost task, a larger one a task run twice.
    EXPECT_EQ(ran, posted.load());
}

}  // namespace
}  // namespace evolve::test
