// The order in which one frame runs its steps, when new components start, and the stable
// per-frame order of hooks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>

#include "HookLog.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using ::testing::ElementsAre;

Routine AfterNextFrame(std::function<void()> act) {
    co_await NextFrame{};
    act();
}

Routine AtEndOfFrame(std::function<void()> act) {
    co_await EndOfFrame{};
    act();
}

// A 100x100 button in the middle of the 540x960 view.
Button* MakeButton(Engine& e, const std::string& name) {
    SceneObject* canvas = e.CreateObject(name + "Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* o = e.CreateObject(name, canvas);
    o->AddComponent<UiRect>()->size = {100, 100};
    o->AddComponent<Image>();
    return o->AddComponent<Button>();
}
constexpr Vec2 kViewCentre{270, 480};

TEST(FrameOrder, OneFrameRunsEveryStepInOrder) {
    HookLog log;
    TestWorld world;
    world.frameTime = GameTime::kFixedStep;  // exactly one fixed step a frame
    Engine& e = world.engine;
    auto released = [&] { return std::string(e.GetInput().RawReleased() ? "1" : "0"); };
    MakeButton(e, "Btn")->onClick = [&] { log.Add("click released=" + released(), 0); };
    Recorder* a = MakeRecorded(e, log, "A");
    MakeRecorded(e, log, "C");
    a->onFocus = [&](Recorder&) { log.Add("A sees released=" + released(), 0); };
    world.Frame();
    e.GetInput().PushDown(kViewCentre);
    world.Frame();

    // What the frame under test starts from: a platform event, a release over the button, a
    // component made between frames, a routine waiting for the next frame.
    const uint64_t underTest = e.Time().frame + 1;
    e.QueueFocus(false);
    e.GetInput().PushUp(kViewCentre);
    MakeRecorded(e, log, "B");
    a->StartRoutine(AfterNextFrame([&] { log.Add("routine", 0); }));
    a->onFrame = [&](Recorder& self) {
        if (e.Time().frame != underTest) return;
        self.StartRoutine(AtEndOfFrame([&] { log.Add("end of frame", 0); }));
        e.Destroy(e.Find("C"));
    };
    log.Clear();
    world.Frame();

    EXPECT_THAT(log.Lines(),
                ElementsAre("A.focus(off)", "A sees released=0", "C.focus(off)", "click released=1",
                            "B.create", "A.fixed", "C.fixed", "B.fixed", "A.frame", "B.frame",
                            "routine", "end of frame", "C.destroy"));
}

// Where in a frame a component comes into being, and the frame whose creation step starts
// it. Everything the frame's own events make (clicks, creation hooks) starts in that frame;
// everything made later in the frame waits for the next one.
struct SpawnCase {
    const char* where;
    uint64_t startsInFrame;
};

class SpawnPhase : public ::testing::TestWithParam<SpawnCase> {};

TEST_P(SpawnPhase, CreationHookComesFirstAndStartsInTheRightFrame) {
    const std::string where = GetParam().where;
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    bool spawned = false;
    auto spawn = [&] {
        if (spawned) return;
        spawned = true;
        MakeRecorded(e, log, "N");
    };
    auto inFrame2 = [&] { return e.Time().frame == 2; };

    MakeButton(e, "Btn")->onClick = spawn;
    Recorder* host = MakeRecorded(e, log, "Host");
    host->onFrame = [&](Recorder& self) {
        if (!inFrame2()) return;
        if (where == "frame hook") spawn();
        if (where == "end-of-frame routine") self.StartRoutine(AtEndOfFrame(spawn));
        if (where == "main-thread task") e.PostToMainThread(spawn);
        if (where == "platform event") e.QueueFocus(true);
        if (where == "destruction") e.Destroy(&self.Object());
    };
    host->onFixedStep = [&](Recorder&) {
        if (inFrame2() && where == "fixed step") spawn();
    };
    host->onFocus = [&](Recorder&) {
        // Frame 1 is the host's own start, which also brings a focus event.
        if (where == "platform event" && e.Time().frame >= 2) spawn();
    };
    host->onDestroy = [&](Recorder&) {
        if (where == "destruction") spawn();
    };
    world.Frame();
    if (where == "routine step") host->StartRoutine(AfterNextFrame(spawn));
    if (where == "button click") e.GetInput().PushDown(kViewCentre);
    if (where == "creation hook") {
        MakeRecorded(e, log, "Maker")->onCreate = [&](Recorder&) { spawn(); };
    }
    world.Frame();
    if (where == "button click") e.GetInput().PushUp(kViewCentre);
    if (where == "between frames") spawn();
    world.Frames(2);

    ASSERT_TRUE(spawned) << where;
    std::vector<std::string> hooks = log.Of("N");
    ASSERT_FALSE(hooks.empty());
    EXPECT_EQ(hooks.front(), "create");
    EXPECT_EQ(log.FirstFrame("N.create"), GetParam().startsInFrame);
    EXPECT_EQ(log.FirstFrame("N.frame"), GetParam().startsInFrame);
}

INSTANTIATE_TEST_SUITE_P(
    FrameOrder, SpawnPhase,
    ::testing::Values(SpawnCase{"between frames", 3}, SpawnCase{"button click", 3},
                      SpawnCase{"creation hook", 2}, SpawnCase{"fixed step", 3},
                      SpawnCase{"frame hook", 3}, SpawnCase{"routine step", 3},
                      SpawnCase{"end-of-frame routine", 3}, SpawnCase{"destruction", 3},
                      SpawnCase{"main-thread task", 3}, SpawnCase{"platform event", 3}),
    [](const auto& info) {
        std::string n = info.param.where;
        for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

TEST(FrameOrder, FrameHooksFollowCreationOrderThenComponentOrderEveryFrame) {
    HookLog log;
    TestWorld world;
    Engine& e = world.engine;
    MakeRecorded(e, log, "A");
    SceneObject* b = e.CreateObject("B");
    AddRecorder(b, log, "B1");
    AddRecorder(b, log, "B2");
    Recorder* c = MakeRecorded(e, log, "C");
    c->onFrame = [&](Recorder&) {
        if (e.Time().frame == 1) MakeRecorded(e, log, "D");
    };
    // Fixed steps come and go with the frame time; this is about the other hooks.
    auto inFrame = [&](uint64_t f) { return log.LinesWithout({"fixed", "focus(on)"}, f); };
    world.Frames(2);
    EXPECT_THAT(inFrame(2),
                ElementsAre("D.create", "A.frame", "B1.frame", "B2.frame", "C.frame", "D.frame"));

    // Renaming, retagging and moving in the hierarchy keep the order; a component added
    // later runs after the object's older ones; leaving takes the object out.
    e.Find("A")->SetParent(&c->Object());
    e.Find("A")->SetName("Z");
    b->SetTag("Other");
    AddRecorder(b, log, "B3");
    world.Frame();
    e.Destroy(b);
    world.Frames(2);
    EXPECT_THAT(inFrame(3), ElementsAre("B3.create", "A.frame", "B1.frame", "B2.frame", "B3.frame",
                                        "C.frame", "D.frame"));
    EXPECT_THAT(inFrame(4), ElementsAre("A.frame", "C.frame", "D.frame", "B1.destroy", "B2.destroy",
                                        "B3.destroy"));
    EXPECT_THAT(inFrame(5), ElementsAre("A.frame", "C.frame", "D.frame"));
}

// The per-frame passes call only components with a hook of their own, including one that
// inherits its hook from another component class; the hooks still run in creation order.
class FrameOnly : public Component {
    EVOLVE_COMPONENT(FrameOnly)
public:
    std::vector<std::string>* seen = nullptr;
    std::string name;
    void OnFrame() override { seen->push_back(name + ".frame"); }
};
class FrameInherited : public FrameOnly {
    EVOLVE_COMPONENT(FrameInherited)
};
class FixedOnly : public Component {
    EVOLVE_COMPONENT(FixedOnly)
public:
    std::vector<std::string>* seen = nullptr;
    void OnFixedStep() override { seen->push_back("fixed"); }
};
class NoHooks : public Component {
    EVOLVE_COMPONENT(NoHooks)
};

TEST(FrameOrder, EveryFramePassesReachEachComponentWithItsOwnHookAndNoOther) {
    EXPECT_EQ(NoHooks().EveryFrameHooks(), 0);
    EXPECT_EQ(FrameOnly().EveryFrameHooks(), Component::kFrameHook);
    EXPECT_EQ(FrameInherited().EveryFrameHooks(), Component::kFrameHook);
    EXPECT_EQ(FixedOnly().EveryFrameHooks(), Component::kFixedStepHook);

    TestWorld world;
    world.frameTime = GameTime::kFixedStep;
    Engine& e = world.engine;
    std::vector<std::string> seen;
    auto add = [&](auto* c, const std::string& name) {
        c->seen = &seen;
        c->name = name;
    };
    SceneObject* a = e.CreateObject("A");
    a->AddComponent<NoHooks>();
    add(a->AddComponent<FrameOnly>(), "A");
    SceneObject* b = e.CreateObject("B");
    add(b->AddComponent<FrameInherited>(), "B");
    b->AddComponent<FixedOnly>()->seen = &seen;
    world.Frame();
    seen.clear();
    world.Frame();
    EXPECT_THAT(seen, ElementsAre("fixed", "A.frame", "B.frame"));
}


// A component waiting on a game time of its own: its OnFrame is left out while the game time
// is at most that time and runs in the first frame past it; its fixed steps go on meanwhile.
// A copy starts awake, also one built in the storage of a finished copy that was asleep.
class Dozer : public Component {
    EVOLVE_COMPONENT(Dozer)
public:
    std::vector<uint64_t>* frames = nullptr;  // the frames whose OnFrame reached it
    double until = 0;                          // at each OnFrame it sleeps until this time
    int fixed = 0;
    void OnFrame() override {
        frames->push_back(GetEngine().Time().frame);
        SleepFramesUntil(until);
    }
    void OnFixedStep() override { ++fixed; }
};

TEST(FrameOrder, ASleepingComponentMissesOnlyItsFramesUpToItsTime) {
    TestWorld world;
    world.frameTime = 0.25;  // frame n ends at game time n / 4, exactly
    Engine& e = world.engine;
    e.ReuseFinishedCopies(true);
    std::vector<uint64_t> frames;
    Dozer* d = e.CreateObject("D")->AddComponent<Dozer>();
    d->frames = &frames;
    d->until = 1.0;
    world.Frames(6);
    EXPECT_THAT(frames, ElementsAre(1, 5, 6));  // 0.5, 0.75 and 1.0 slept through
    EXPECT_EQ(d->fixed, 6 * GameTime::kMaxFixedStepsPerFrame);  // as many as a frame takes
    d->until = 0;
    frames.clear();
    world.Frames(2);
    EXPECT_THAT(frames, ElementsAre(7, 8));

    std::vector<uint64_t> copies;
    SceneObject* original = e.CreateTemplate("T");
    original->AddComponent<Dozer>()->frames = &copies;
    original->GetComponent<Dozer>()->until = 100;
    SceneObject* first = e.SpawnMoved(original, nullptr, e.Find("D"));
    world.Frames(2);
    EXPECT_THAT(copies, ElementsAre(9));
    const Component* firstDozer = first->GetComponent<Dozer>();
    e.Destroy(first);
    world.Frame();
    SceneObject* second = e.SpawnMoved(original, nullptr, e.Find("D"));
    ASSERT_EQ(second->GetComponent<Dozer>(), firstDozer);  // the finished copy, used again
    world.Frame();
    EXPECT_THAT(copies, ElementsAre(9, 12));
}

}  // namespace
}  // namespace evolve::test
