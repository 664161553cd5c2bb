// Active objects and enabled components: what is switched off gets no hooks, and a component
// that was never on is created when it first comes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HookLog.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using ::testing::ElementsAre;

// The ways a component can be off, and how it is switched back on.
struct OffCase {
    const char* name;
    // Both functions get only the recorder and reach its object or parent from there. switchOn has
    // to undo exactly what switchOff did.
    void (*switchOff)(Recorder&);
    void (*switchOn)(Recorder&);
};

// Runs one test body for each OffCase, which holds the three kinds of switch to the same rules.
class SwitchedOff : public ::testing::TestWithParam<OffCase> {};

void Disable(Recorder& r) {
    r.SetEnabled(false);
}
void Enable(Recorder& r) {
    r.SetEnabled(true);
}
void Deactivate(Recorder& r) {
    r.Object().SetActive(false);
}
void Activate(Recorder& r) {
    r.Object().SetActive(true);
}
void DeactivateParent(Recorder& r) {
    // Needs an object with a parent. The object's own switch stays on, so only the hierarchy turns
    // the component off.
    r.Object().Parent()->SetActive(false);
}
void ActivateParent(Recorder& r) {
    r.Object().Parent()->SetActive(true);
}

TEST_P(SwitchedOff, GetsNoHooksAndIsCreatedOnlyWhenSwitchedOn) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    Recorder* r = MakeRecorded(e, log, "R", e.CreateObject("Parent"));
    // No frame has run yet, so the component exists but its creation hook is still owed.
    GetParam().switchOff(*r);
    // The events end with the engine resumed and focused, so the silence over five frames cannot
    // come from a pause that is still in force.
    e.QueueFocus(false);
    e.QueuePause(true);
    e.QueuePause(false);
    e.QueueFocus(true);
    world.Frames(5);
    EXPECT_TRUE(log.Lines().empty()) << "no hooks at all, not even creation";
    EXPECT_FALSE(r->Created());
    EXPECT_FALSE(r->IsActiveAndEnabled());

    GetParam().switchOn(*r);
    EXPECT_TRUE(log.Lines().empty()) << "created at the next frame's creation step";
    world.Frame();
    // No focus event is queued at this point: a component that starts late is told the current
    // focus state right after its creation hook. Fixed steps are left out because they depend on
    // the frame time.
    EXPECT_THAT(log.LinesWithout({"fixed"}), ElementsAre("R.create", "R.focus(on)", "R.frame"));

    // Off again after creation: silent again, and never a second creation.
    GetParam().switchOff(*r);
    log.Clear();
    e.QueueFocus(false);
    e.QueuePause(true);
    e.QueuePause(false);
    world.Frames(3);
    // Quitting is one more event that would reach a component that is on.
    e.RequestQuit();
    world.Frame();
    EXPECT_TRUE(log.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(ActiveEnabled, SwitchedOff,
                         ::testing::Values(OffCase{"ComponentDisabled", Disable, Enable},
                                           OffCase{"ObjectInactive", Deactivate, Activate},
                                           OffCase{"ParentInactive", DeactivateParent,
                                                   ActivateParent}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ActiveEnabled, SwitchingOffWithinAFrameStopsTheRestOfThatFramesHooks) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* three = e.CreateObject("Three");
    Recorder* three1 = AddRecorder(three, log, "Three1");
    AddRecorder(three, log, "Three2");
    AddRecorder(three, log, "Three3");
    Recorder* first = MakeRecorded(e, log, "First");
    Recorder* disabled = MakeRecorded(e, log, "Disabled");
    Recorder* inactive = MakeRecorded(e, log, "Inactive");
    SceneObject* both = e.CreateObject("Both");
    Recorder* both1 = AddRecorder(both, log, "Both1");
    AddRecorder(both, log, "Both2");
    // Creation is over before the hooks below are installed, so the frame that is checked holds
    // only per-frame hooks.
    world.Frame();
    // First is older than Disabled and Inactive, so it runs before them and takes away hooks that
    // were still to come in the same frame.
    first->onFrame = [&](Recorder&) {
        disabled->SetEnabled(false);
        inactive->Object().SetActive(false);
    };
    // A component may switch off the one after it on its own object; the ones in between
    // still run.
    both1->onFrame = [&](Recorder&) { both->Components()[1]->SetEnabled(false); };
    // Index 2 is Three3, two places further on, so Three2 must still get its hook.
    three1->onFrame = [&](Recorder&) { three->Components()[2]->SetEnabled(false); };
    log.Clear();
    world.Frame();
    EXPECT_THAT(log.LinesWithout({"fixed"}),
                ElementsAre("Three1.frame", "Three2.frame", "First.frame", "Both1.frame"));
}

TEST(ActiveEnabled, MovingUnderAnInactiveParentSwitchesOffAndMovingOutSwitchesOn) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* off = e.CreateObject("Off");
    off->SetActive(false);
    SceneObject* holder = e.CreateObject("Holder");
    Recorder* r = MakeRecorded(e, log, "Mover", holder);
    world.Frame();
    ASSERT_TRUE(e.Find("Mover"));

    // Mover's own switch is not touched; its state follows from its new ancestor. Both checks come
    // before the next frame, so the move has to take effect at once, for lookups by name too.
    r->Object().SetParent(off);
    EXPECT_FALSE(r->Object().ActiveInHierarchy());
    EXPECT_EQ(e.Find("Mover"), nullptr);
    log.Clear();
    world.Frame();
    EXPECT_TRUE(log.Lines().empty());

    // A null parent puts the object at the top level, where no ancestor can hold it off.
    r->Object().SetParent(nullptr);
    EXPECT_TRUE(r->Object().ActiveInHierarchy());
    EXPECT_EQ(e.Find("Mover"), &r->Object());
    world.Frame();
    EXPECT_EQ(log.Count("Mover.frame"), 1u);
}

TEST(ActiveEnabled, ChildrenOfAnInactiveParentStartWithIt) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* root = e.CreateObject("Root");
    // Root is off before its descendants are made. They begin with their own switches on but
    // inactive in the hierarchy, which is why Mid later reads true for ActiveSelf and false for
    // ActiveInHierarchy.
    root->SetActive(false);
    SceneObject* mid = e.CreateObject("Mid", root);
    MakeRecorded(e, log, "Leaf", mid);
    Recorder* offLeaf = MakeRecorded(e, log, "OffLeaf", mid);
    // OffLeaf is now off for two reasons, and switching Root on removes only one of them.
    offLeaf->Object().SetActive(false);
    world.Frames(2);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(mid->ActiveInHierarchy());
    EXPECT_TRUE(mid->ActiveSelf());

    root->SetActive(true);
    world.Frame();
    // This must be an ASSERT, because calling front() on an empty list is undefined.
    ASSERT_FALSE(log.Of("Leaf").empty());
    EXPECT_EQ(log.Of("Leaf").front(), "create");
    EXPECT_TRUE(log.Of("OffLeaf").empty()) << "its own switch is still off";
}

}  // namespace
}  // namespace evolve::test
