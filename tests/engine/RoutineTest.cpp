// Routines: the four waits, starting runs to the first wait, stopping (also from inside),
// cancellation when the owner leaves, and routines started by routines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "HookLog.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using ::testing::ElementsAre;

// Counts how often a routine's frame was torn down.
struct Guard {
    // Points at a counter that must outlive the routine, since the destructor writes through it.
    int* destroyed;
    ~Guard() { ++*destroyed; }
};

// What a routine writes: its name, the step and the frame.
struct Trace {
    // Set in the fixture's SetUp; Add reads the frame number through it, so no routine may start
    // before that.
    Engine* engine = nullptr;
    std::vector<std::string> lines;
    void Add(const std::string& what) {
        lines.push_back(what + "@" + std::to_string(engine->Time().frame));
    }
};

// The name is taken by value because a coroutine keeps its parameters in its own frame. A
// reference to the caller's temporary string would dangle after the first wait.
Routine WaitThenNote(Trace* t, std::string name, double seconds) {
    t->Add(name + " start");
    co_await WaitSeconds{seconds};
    t->Add(name + " done");
}

Routine EveryFrame(Trace* t, std::string name, int* destroyed) {
    // The loop below never ends, so this local is destroyed only when the suspended frame itself
    // is torn down. That makes the counter a proof of cancellation.
    Guard guard{destroyed};
    t->Add(name + " start");
    for (;;) {
        co_await NextFrame{};
        t->Add(name);
    }
}

Routine EveryEndOfFrame(Trace* t, std::string name) {
    for (;;) {
        co_await EndOfFrame{};
        t->Add(name);
    }
}

Routine UntilFlag(Trace* t, const bool* flag) {
    co_await Until{[flag] { return *flag; }};
    t->Add("until");
}

Routine StopsItself(Trace* t, Component* owner, int* destroyed) {
    Guard guard{destroyed};
    co_await NextFrame{};
    t->Add("stopping");
    // Stops the routine that is running this very line. It still runs on to its next wait, and the
    // line after that wait is there to show that it is never resumed.
    owner->StopAllRoutines();
    co_await NextFrame{};
    t->Add("after stop");
}

Routine Child(Trace* t) {
    t->Add("child start");
    co_await NextFrame{};
    t->Add("child resumed");
}

Routine Parent(Trace* t, Component* owner) {
    co_await NextFrame{};
    t->Add("parent before");
    // The child runs inside this call up to its own first wait, so its first line lands between
    // the parent's two.
    owner->StartRoutine(Child(t));
    t->Add("parent after");
    co_await NextFrame{};
    t->Add("parent resumed");
}

// Each round: a timed wait, the end of the frame, the next frame (or first the end of the frame).
Routine Rounds(Trace* t, std::string name, double seconds, int rounds, bool endFirst) {
    for (int round = 1; round <= rounds; ++round) {
        const std::string at = name + std::to_string(round);
        if (endFirst) {
            co_await EndOfFrame{};
            t->Add(at + " first end of frame");
        }
        co_await WaitSeconds{seconds};
        t->Add(at + " timed");
        co_await EndOfFrame{};
        t->Add(at + " end of frame");
        co_await NextFrame{};
        t->Add(at + " next frame");
    }
}

struct RoundsCase {
    const char* name;
    double seconds;
    int rounds;
    int stopAtFrame;  // its owner stops it then (0: never)
    int offFrom = 0;  // its owner is switched off for the frames from here (0: never)...
    int offTo = 0;    // ...up to before this one
    bool endFirst = false;  // waits for the end of the frame as it starts, and in each round
};

// The owner switched off or on, for the frame about to run.
void SwitchFor(const RoundsCase& c, Component& owner, int frame) {
    if (c.offFrom != 0) owner.Object().SetActive(frame < c.offFrom || frame >= c.offTo);
}

// The lines a routine leaves when its owner is the only one with routines.
std::vector<std::string> Alone(const RoundsCase& c, int frames) {
    HookLog log;
    Trace trace;
    TestWorld world;
    trace.engine = &world.engine;
    world.Frame();  // as the fixture's own first frame
    Recorder* owner = MakeRecorded(world.engine, log, "Alone");
    world.Frame();
    owner->StartRoutine(Rounds(&trace, c.name, c.seconds, c.rounds, c.endFirst));
    owner->onFrame = [&](Recorder& self) {
        if (int(world.engine.Time().frame) == c.stopAtFrame) self.StopAllRoutines();
    };
    for (int i = 0; i < frames; ++i) {
        SwitchFor(c, *owner, int(world.engine.Time().frame) + 1);
        world.Frame();
    }
    return trace.lines;
}

Routine Throws(Trace* t) {
    co_await NextFrame{};
    t->Add("throwing");
    // Thrown after a wait, so the exception surfaces while the engine resumes the routine and not
    // in the StartRoutine call.
    throw std::runtime_error("broken routine");
}

class Routines : public ::testing::Test {
protected:
    // One frame is run here, so every test starts at frame 1 and the first frame a test runs
    // itself is number 2.
    void SetUp() override {
        trace.engine = &e;
        owner = MakeRecorded(e, log, "Owner");
        other = MakeRecorded(e, log, "Other");
        world.Frame();
    }
    // Declared before the world: routines still running are torn down with it.
    HookLog log;
    Trace trace;
    int destroyed = 0;
    // Destroyed before the counter and the trace, since members go in reverse order. Guards in
    // routines that are still suspended at the end of a test can therefore still write to the
    // counter.
    TestWorld world;
    Engine& e = world.engine;
    Recorder* owner = nullptr;
    Recorder* other = nullptr;
};

TEST_F(Routines, StartingRunsToTheFirstWaitAtOnce) {
    owner->StartRoutine(WaitThenNote(&trace, "w", 0.5));
    EXPECT_THAT(trace.lines, ElementsAre("w start@1"));
    EXPECT_EQ(e.RoutineCount(), 1u);
}

// A wait of S seconds ends in the first routine step whose game time is at least S later.
struct SecondsCase {
    const char* name;
    double frameTime;
    double seconds;
    int framesUntilDone;  // counted from the frame after the start
};

class WaitSecondsCase : public Routines, public ::testing::WithParamInterface<SecondsCase> {};

TEST_P(WaitSecondsCase, EndsOnceEnoughGameTimeHasPassed) {
    const SecondsCase& c = GetParam();
    world.frameTime = c.frameTime;
    owner->StartRoutine(WaitThenNote(&trace, "w", c.seconds));
    const uint64_t start = e.Time().frame;
    // Stops one frame short to show that the wait has not ended early; the single frame after it
    // must then end it.
    world.Frames(c.framesUntilDone - 1);
    EXPECT_THAT(trace.lines, ElementsAre("w start@" + std::to_string(start)));
    world.Frame();
    EXPECT_THAT(trace.lines, ElementsAre("w start@" + std::to_string(start),
                                         "w done@" + std::to_string(start + c.framesUntilDone)));
    EXPECT_EQ(e.RoutineCount(), 0u);
}

// With 0.1 s frames, 0.55 s is not reached after five frames (0.5) but is after six (0.6). Sixty
// additions of 1/60 need not give exactly 1 in floating point, so that case also guards against
// rounding costing an extra frame.
INSTANTIATE_TEST_SUITE_P(Routine, WaitSecondsCase,
                         ::testing::Values(SecondsCase{"Exact", 0.1, 0.5, 5},
                                           SecondsCase{"BetweenFrames", 0.1, 0.55, 6},
                                           SecondsCase{"SixtyHertz", 1.0 / 60.0, 1.0, 60},
                                           SecondsCase{"ShorterThanAFrame", 0.25, 0.1, 1},
                                           // A 2 s hitch counts as 1/3 s of game time.
                                           SecondsCase{"Hitches", 2.0, 1.0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Routines, WaitSecondsDoesNotRunOnWhilePaused) {
    world.frameTime = 0.1;
    owner->StartRoutine(WaitThenNote(&trace, "w", 0.3));
    world.Frame();
    // Takes effect from the next frame on. The twenty paused frames add neither game time nor
    // frame numbers: the wait collects 0.1 s in each of frames 2, 3 and 4, and so ends at frame 4.
    e.QueuePause(true);
    world.Frames(20);
    e.QueuePause(false);
    world.Frame();
    EXPECT_EQ(trace.lines.size(), 1u);
    world.Frame();
    EXPECT_THAT(trace.lines, ElementsAre("w start@1", "w done@4"));
}

TEST_F(Routines, NextFrameAndEndOfFrameResumeOncePerFrame) {
    owner->onFrame = [&](Recorder& self) {
        // Starts the pair once, from a frame hook. The end of frame 2 is still to come, so that
        // routine resumes in the same frame, while NextFrame waits until frame 3.
        if (e.Time().frame != 2) return;
        self.StartRoutine(EveryFrame(&trace, "next", &destroyed));
        self.StartRoutine(EveryEndOfFrame(&trace, "end"));
    };
    world.Frames(3);
    EXPECT_THAT(trace.lines,
                ElementsAre("next start@2", "end@2", "next@3", "end@3", "next@4", "end@4"));
}

TEST_F(Routines, UntilResumesInTheFirstStepItsConditionHolds) {
    bool flag = false;
    owner->StartRoutine(UntilFlag(&trace, &flag));
    other->onFrame = [&](Recorder&) {
        // Frame hooks run before the routine step, so a flag set in frame 4 is seen in frame 4 and
        // not one frame later.
        if (e.Time().frame == 4) flag = true;
    };
    world.Frames(2);
    EXPECT_TRUE(trace.lines.empty());
    world.Frame();
    EXPECT_THAT(trace.lines, ElementsAre("until@4"));
}

TEST_F(Routines, StopAllRoutinesFromInsideOneStopsEveryRoutineOfThatComponentOnly) {
    // Started first, so in frame 2 it resumes before its sibling and stops it. That is why the
    // sibling never writes a line after its start, while the other component's routine goes on.
    owner->StartRoutine(StopsItself(&trace, owner, &destroyed));
    owner->StartRoutine(EveryFrame(&trace, "sibling", &destroyed));
    other->StartRoutine(EveryFrame(&trace, "other", &destroyed));
    world.Frames(3);
    EXPECT_THAT(trace.lines, ElementsAre("sibling start@1", "other start@1", "stopping@2",
                                         "other@2", "other@3", "other@4"));
    EXPECT_EQ(destroyed, 2) << "both of the owner's routines were torn down";
    EXPECT_EQ(e.RoutineCount(), 1u);
}

TEST_F(Routines, LeavingOwnerCancelsItsRoutinesAtOnce) {
    owner->StartRoutine(EveryFrame(&trace, "owned", &destroyed));
    owner->StartRoutine(EveryEndOfFrame(&trace, "owned end"));
    other->onFrame = [&](Recorder&) {
        if (e.Time().frame == 3) e.Destroy(&owner->Object());
    };
    world.Frames(4);
    // Frame 3 destroys the owner before the routine step: no step in frame 3 at all.
    EXPECT_THAT(trace.lines, ElementsAre("owned start@1", "owned@2", "owned end@2"));
    // Only the first of the two routines holds a Guard; the routine count below covers the second.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(e.RoutineCount(), 0u);
}

TEST_F(Routines, RoutineStartedFromARoutineRunsAtOnceThenOnItsOwn) {
    owner->StartRoutine(Parent(&trace, owner));
    world.Frames(2);
    // In frame 3 the parent resumes ahead of the child, although the child began its wait first.
    // The child's wait, begun during the step of frame 2, is not served again in that same step.
    EXPECT_THAT(trace.lines, ElementsAre("parent before@2", "child start@2", "parent after@2",
                                         "parent resumed@3", "child resumed@3"));
    EXPECT_EQ(e.RoutineCount(), 0u);
}

// Routines side by side, out of step with each other, some ending or stopped while the others
// sleep: each resumes in the frames and passes it would alone.
TEST_F(Routines, EachRoutineAmongOthersResumesAsItWouldAlone) {
    const RoundsCase cases[] = {
        {"a", 0.02, 1, 0},  {"b", 0.1, 4, 0},  {"c", 0.05, 2, 0},   {"d", 0.0, 6, 0},
        {"e", 0.03, 9, 7},  {"f", 0.2, 2, 0},  {"g", 0.0, 1, 0},    {"h", 0.07, 5, 12},
        // Switched off while waiting: for a timed wait that ends meanwhile (i, j), for the
        // next frame (k), for the end of the frame (l); and waiting for it first (l, m, n).
        {"i", 0.05, 6, 0, 4, 9}, {"j", 0.2, 2, 0, 20, 31}, {"k", 0.0, 8, 0, 3, 5},
        {"l", 0.04, 4, 0, 3, 6, true}, {"m", 0.0, 5, 0, 0, 0, true},
        {"n", 0.0, 3, 0, 0, 0, true},
    };
    constexpr int kFrames = 60;
    std::vector<Recorder*> owners;
    for (const RoundsCase& c : cases) {
        Recorder* o = MakeRecorded(e, log, std::string("Owner ") + c.name);
        owners.push_back(o);
        o->onFrame = [this, &c](Recorder& self) {
            if (int(e.Time().frame) == c.stopAtFrame) self.StopAllRoutines();
        };
    }
    world.Frame();
    for (size_t i = 0; i < std::size(cases); ++i)
        owners[i]->StartRoutine(Rounds(&trace, cases[i].name, cases[i].seconds, cases[i].rounds,
                                         cases[i].endFirst));
    for (int f = 0; f < kFrames; ++f) {
        for (size_t i = 0; i < std::size(cases); ++i)
            SwitchFor(cases[i], *owners[i], int(e.Time().frame) + 1);
        world.Frame();
    }
    for (const RoundsCase& c : cases) {
        std::vector<std::string> own;
        for (const std::string& line : trace.lines)
            if (line.starts_with(c.name)) own.push_back(line);
        EXPECT_EQ(own, Alone(c, kFrames)) << c.name;
        EXPECT_FALSE(own.empty()) << c.name;
    }
    // Within a frame the routines take their turns in the order they were started: every
    // other step's before the end-of-frame step's.
    std::map<std::string, std::vector<std::pair<bool, char>>> turns;  // by frame
    for (const std::string& line : trace.lines) {
        const size_t at = line.find('@');
        turns[line.substr(at)].push_back({line.find("end of frame") != std::string::npos, line[0]});
    }
    for (const auto& [frame, order] : turns)
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "frame " << frame;
    EXPECT_EQ(e.RoutineCount(), 0u) << "every routine has ended or been stopped";
}

TEST_F(Routines, ThrowingRoutineIsLoggedAndEndsWithoutHarmingOthers) {
    LogCapture logs;
    // Started before the healthy routine, so it throws first in the step of frame 2. The line
    // "other@2" shows that the rest of that step still ran.
    owner->StartRoutine(Throws(&trace));
    other->StartRoutine(EveryFrame(&trace, "other", &destroyed));
    world.Frames(2);
    EXPECT_TRUE(logs.Contains({"broken routine"}));
    EXPECT_THAT(trace.lines, ElementsAre("other start@1", "throwing@2", "other@2", "other@3"));
    EXPECT_EQ(e.RoutineCount(), 1u);
}

}  // namespace
}  // namespace evolve::test
