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
    void (*switchOff)(Recorder&);
    void (*switchOn)(Recorder&);
};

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
    GetParam().switchOff(*r);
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
    EXPECT_THAT(log.LinesWithout({"fixed"}), ElementsAre("R.create", "R.focus(on)", "R.frame"));

    // Off again after creation: silent again, and never a second creation.
    GetParam().switchOff(*r);
    log.Clear();
    e.QueueFocus(false);
    e.QueuePause(true);
    e.QueuePause(false);
    world.Frames(3);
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
    Recorder* first = MakeRecorded(e, log, "First");
    MakeRecorded(e, log, "Disabled");
    MakeRecorded(e, log, "Inactive");
    SceneObject* both = e.CreateObject("Both");
    AddRecorder(both, log, "Both1");
    AddRecorder(both, log, "Both2");
    world.Frame();
    first->onFrame = [&](Recorder&) {
        e.Find("Disabled")->GetComponent<Recorder>()->SetEnabled(false);
        e.Find("Inactive")->SetActive(false);
    };
    // A component may switch off the one after it on its own object.
    both->GetComponent<Recorder>()->onFrame = [&](Recorder&) {
        both->Components()[1]->SetEnabled(false);
    };
    log.Clear();
    world.Frame();
    EXPECT_THAT(log.LinesWithout({"fixed"}), ElementsAre("First.frame", "Both1.frame"));
}

TEST(ActiveEnabled, ChildrenOfAnInactiveParentStartWithIt) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* root = e.CreateObject("Root");
    root->SetActive(false);
    SceneObject* mid = e.CreateObject("Mid", root);
    MakeRecorded(e, log, "Leaf", mid);
    Recorder* offLeaf = MakeRecorded(e, log, "OffLeaf", mid);
    offLeaf->Object().SetActive(false);
    world.Frames(2);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(mid->ActiveInHierarchy());
    EXPECT_TRUE(mid->ActiveSelf());

    root->SetActive(true);
    world.Frame();
    ASSERT_FALSE(log.Of("Leaf").empty());
    EXPECT_EQ(log.Of("Leaf").front(), "create");
    EXPECT_TRUE(log.Of("OffLeaf").empty()) << "its own switch is still off";
}

}  // namespace
}  // namespace evolve::test
