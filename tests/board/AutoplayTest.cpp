// The built-in player: its pace, its reports and what the board planner chooses.
#include <gtest/gtest.h>

#include "BoardWorld.h"
#include "board/Autoplay.h"
#include "engine/Frontend.h"
#include "engine/Runner.h"
#include "engine/Script.h"
#include "scenes/UiFactory.h"

namespace evolve::test {
namespace {

class CountPresses : public Component {
    EVOLVE_COMPONENT(CountPresses)
public:
    int presses = 0;
    void OnFrame() override { presses += GetEngine().GetInput().RawPressed() ? 1 : 0; }
};

class AlwaysTap : public AutoplayPlanner {
public:
    explicit AlwaysTap(int& count) : asked(count) {}
    std::optional<AutoAction> Next(Engine& /*engine*/) override {
        ++asked;
        AutoAction a;
        a.from = Vec2(-5, -9);
        return a;
    }
    int& asked;
};

std::vector<std::unique_ptr<AutoplayPlanner>> TapEveryTurn(int& asked) {
    std::vector<std::unique_ptr<AutoplayPlanner>> planners;
    planners.push_back(std::make_unique<AlwaysTap>(asked));
    return planners;
}

// Where each release of the pointer happened, by frame.
class LogReleases : public Component {
    EVOLVE_COMPONENT(LogReleases)
public:
    std::vector<std::pair<uint64_t, Vec2>> releases;
    void OnFrame() override {
        const Input& input = GetEngine().GetInput();
        if (input.RawReleased())
            releases.emplace_back(GetEngine().Time().frame, input.ScreenPosition());
    }
};

int RunFor(BoardWorld& w, double seconds, std::vector<std::unique_ptr<AutoplayPlanner>> planners,
           Script* script = nullptr) {
    Frontend headless;
    RunOptions options;
    options.seconds = seconds;
    options.script = script;
    Runner runner(w.engine, headless, w.prefs, w.clock, options);
    InstallAutoplay(w.engine, runner, std::move(planners));
    return runner.Run();
}

TEST(Autoplay, NeverActsMoreThanFourTimesASecondOfGameTime) {
    BoardWorld w;
    auto* counter = w.engine.CreateObject("counter")->AddComponent<CountPresses>();
    int asked = 0;
    std::vector<std::unique_ptr<AutoplayPlanner>> planners = TapEveryTurn(asked);
    ASSERT_EQ(RunFor(w, 30, std::move(planners)), 0);
    EXPECT_LE(counter->presses, 4 * 30);
    EXPECT_GE(counter->presses, 4 * 30 - 2);
    EXPECT_LE(asked, counter->presses + 1);  // the last one may start in the quit frame
}

// A script's drag owns the pointer until its release: the player's taps wait for it, or
// the first one would let go of the drag where the player tapped.
TEST(Autoplay, WaitsForAScriptsGestureToLetGoOfThePointer) {
    BoardWorld w;
    auto* log = w.engine.CreateObject("log")->AddComponent<LogReleases>();
    int asked = 0;
    std::vector<std::unique_ptr<AutoplayPlanner>> planners = TapEveryTurn(asked);
    Script script;
    std::string error;
    ASSERT_TRUE(script.Parse("drag 0 0 2 3 60\nwait 2\n", error)) << error;
    const uint64_t start = w.engine.Time().frame;
    ASSERT_EQ(RunFor(w, 3, std::move(planners), &script), 0);
    ASSERT_FALSE(log->releases.empty());
    const Vec2 end = w.engine.WorldToScreen(Vec3(2, 3, 0));
    EXPECT_EQ(log->releases.front().first, start + 62) << "the drag's own release comes first";
    EXPECT_NEAR(log->releases.front().second.x, end.x, 1e-3);
    EXPECT_NEAR(log->releases.front().second.y, end.y, 1e-3);
    EXPECT_GE(log->releases.size(), 5u) << "and the player taps after it";
}

TEST(Autoplay, ReportsEverySixtySecondsOfGameTimeAndSumsUpAtTheEnd) {
    BoardWorld w;
    w.prefs.SetInt("maxLevel", 4);
    w.prefs.SetString("coins", "1234");
    w.Put(2, {0, 0});
    w.Put(8, {13, 0});
    testing::internal::CaptureStdout();
    ASSERT_EQ(RunFor(w, 150, {}), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("autoplay: 60 s, highest level 4, coins "), std::string::npos) << out;
    EXPECT_NE(out.find("objects per pool 1 1 0 0 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("autoplay: 120 s,"), std::string::npos) << out;
    EXPECT_EQ(out.find("autoplay: 180 s,"), std::string::npos) << out;
    EXPECT_NE(out.find("autoplay summary: 150 s, highest level 4, coins "), std::string::npos)
        << out;
}

// A board with a HUD strip across the top, the unlock popup's close button and three pool
// buttons that move the camera at once; the planner is asked directly.
class PlannerWorld : public BoardWorld {
public:
    PlannerWorld() {
        SceneObject* canvas = ui::Canvas(engine, "Canvas");
        ui::Image(engine, canvas, "TopBar", {{0.5f, 0}, {0, 0}, {540, 165}, {0.5f, 0}}, "panel", {},
                  true);
        popup = ui::Fill(engine, canvas, "UnlockedMenu");
        ui::Button(engine, popup, "CloseUnlocked", {{0.5f, 0.5f}, {0, 0}, {100, 50}}, "button",
                   "OK", [] {});
        popup->SetActive(false);
        SceneObject* cam = parts.camera;
        for (int pool = 1; pool <= 3; ++pool) {
            ui::Button(engine, canvas, "MapButton" + std::to_string(pool),
                       {{0.5f, 1}, {100 * float(pool - 2), -40}, {80, 60}}, "button",
                       std::to_string(pool),
                       [cam, pool] { cam->SetLocalPosition(Vec3(PoolOffset(pool), 0, -10)); });
        }
        planner = MakeBoardPlanner();
        Frame();
        planner->Next(engine);  // the first look only notes where the camera is
    }
    std::optional<AutoAction> Next() { return planner->Next(engine); }
    // Carries out the pool button click asked for; the planner then waits for the camera.
    void Go(const std::optional<AutoAction>& a) {
        ASSERT_TRUE(a);
        ASSERT_EQ(a->kind, AutoAction::Kind::Click);
        ASSERT_TRUE(Click(a->button));
        EXPECT_FALSE(Next());  // the camera moved: wait until it rests
    }
    // Where the pointer ray of an action's press lands ("" on nothing).
    std::string TagAt(Vec2 world) const {
        const SceneObject* o = engine.Physics().PointerRay(world).object;
        return o ? o->Tag() : "";
    }
    // The camera stands at a pool, seen by the planner.
    void StandAt(int pool) {
        parts.camera->SetLocalPosition(Vec3(PoolOffset(pool), 0, -10));
        Frame();
        Next();
    }
    SceneObject* popup = nullptr;
    std::unique_ptr<AutoplayPlanner> planner;
};

void ExpectTapOn(PlannerWorld& w, const std::optional<AutoAction>& a, const std::string& tag) {
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, AutoAction::Kind::Tap);
    EXPECT_EQ(w.TagAt(a->from), tag);
}

void ExpectClick(const std::optional<AutoAction>& a, const std::string& button) {
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, AutoAction::Kind::Click);
    EXPECT_EQ(a->button, button);
}

TEST(BoardPlanner, ClosesTheUnlockPopupBeforeAnythingElse) {
    PlannerWorld w;
    w.PutBubble({0, 0});
    w.popup->SetActive(true);
    ExpectClick(w.Next(), "CloseUnlocked");
}

TEST(BoardPlanner, BreaksABubbleFirstThenMergesTheLowestPairItCanReach) {
    PlannerWorld w;
    w.Put(3, {-3, -5});
    w.Put(3, {3, -5});
    w.Put(2, {-3, 0});
    w.Put(2, {3, 0});
    w.Put(1, {0, 9});  // a pair of level 1, one of them under the top bar
    w.Put(1, {0, -8});
    ObjectRef bubble = w.PutBubble({0, 3});
    w.Frame();
    auto a = w.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, AutoAction::Kind::Tap);
    EXPECT_EQ(w.engine.Physics().PointerRay(a->from).object, bubble.Get());
    w.engine.Destroy(bubble.Get());
    w.Frame();
    a = w.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, AutoAction::Kind::Drag);
    EXPECT_EQ(w.TagAt(a->from), "2");
    EXPECT_EQ(w.TagAt(a->to), "2");
}

// The newer of two overlapping colliders takes a press on both: a bubble under an object that
// came down on it is broken at its rim, or it would wait there for ever.
TEST(BoardPlanner, BreaksABubbleThatAnObjectCameDownOn) {
    PlannerWorld w;
    ObjectRef bubble = w.PutBubble({1, -2});
    w.Put(2, {1, -2});
    w.Frame();
    ASSERT_EQ(w.TagAt({1, -2}), "2");
    auto a = w.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, AutoAction::Kind::Tap);
    EXPECT_EQ(w.engine.Physics().PointerRay(a->from).object, bubble.Get());
}

// A pair of the first pool's last level leaves for the next pool and frees two places at once,
// so it goes before lower pairs, unless the next pool is full.
TEST(BoardPlanner, MergesTheFirstPoolsLastLevelFirstUnlessTheNextPoolIsFull) {
    struct Case {
        int nextPoolChildren;
        const char* dragged;
    };
    for (Case c : {Case{14, "6"}, Case{15, "4"}}) {
        PlannerWorld w;
        w.Put(6, {-3, -5});
        w.Put(6, {3, -5});
        w.Put(4, {-3, 0});
        w.Put(4, {3, 0});
        w.Crowd(2, c.nextPoolChildren);
        w.Frame();
        auto a = w.Next();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->kind, AutoAction::Kind::Drag);
        EXPECT_EQ(w.TagAt(a->from), c.dragged) << c.nextPoolChildren;
        EXPECT_EQ(w.TagAt(a->to), c.dragged) << c.nextPoolChildren;
    }
}

TEST(BoardPlanner, VisitsAnotherPoolThroughItsButtonWhenThatIsWhereTheWorkIs) {
    PlannerWorld w;
    w.Put(8, {10, -4});
    w.Put(8, {16, 4});
    w.Frame();
    auto a = w.Next();
    ExpectClick(a, "MapButton2");
    w.Go(a);
    a = w.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, AutoAction::Kind::Drag);
    EXPECT_EQ(w.TagAt(a->from), "8");
}

// A tap pays the tapped object's rate once per object on the board: with nothing else to do,
// every turn goes to the best object, in its own pool.
TEST(BoardPlanner, WithNothingElseToDoTapsTheBestObjectEveryTurnInItsPool) {
    PlannerWorld w;
    EXPECT_FALSE(w.Next());  // an empty board leaves the turn to the other planners
    w.Put(1, {-3, -5});
    w.Put(5, {3, -5});
    w.Frame();
    ExpectTapOn(w, w.Next(), "5");
    ExpectTapOn(w, w.Next(), "5");
    w.Put(9, {16, 0});
    w.Frame();
    auto a = w.Next();
    ExpectClick(a, "MapButton2");
    w.Go(a);
    ExpectTapOn(w, w.Next(), "9");
}

// Bubbles wait in the first pool until it is about to fill up (the spawner and the engineer stop
// at 15 children); then one visit breaks them all and the player goes back to its best object.
TEST(BoardPlanner, FetchesTheFirstPoolsBubblesWhenThePoolIsAboutToFillUp) {
    PlannerWorld w;
    w.Put(9, {13, 0});
    w.StandAt(2);
    std::vector<ObjectRef> bubbles;
    for (int i = 0; i < 5; ++i) bubbles.push_back(w.PutBubble({float(i) - 2, -4}));
    w.Crowd(1, 7);  // twelve children
    w.Frame();
    ExpectTapOn(w, w.Next(), "9");
    w.PutBubble({0, 2});  // thirteen
    w.Frame();
    auto a = w.Next();
    ExpectClick(a, "MapButton1");
    w.Go(a);
    ExpectTapOn(w, w.Next(), "Bubble");
    w.engine.Destroy(w.engine.FindFirstByTag("Bubble"));
    w.Frame();
    ExpectTapOn(w, w.Next(), "Bubble");
    for (SceneObject* b : w.engine.FindAllByTag("Bubble")) w.engine.Destroy(b);
    w.Frame();
    ExpectClick(w.Next(), "MapButton2");
}

// A first pool crowded with things no press can clear (the engineer's pair, objects under the
// HUD) would otherwise call the camera back on every turn.
TEST(BoardPlanner, DoesNotShuttleToAFirstPoolItCannotClear) {
    PlannerWorld w;
    w.Put(9, {13, 0});
    w.StandAt(2);
    w.Crowd(1, 14);
    w.Frame();
    auto a = w.Next();
    ExpectClick(a, "MapButton1");
    w.Go(a);
    a = w.Next();
    ExpectClick(a, "MapButton2");
    w.Go(a);
    ExpectTapOn(w, w.Next(), "9");
    w.Seconds(20);
    ExpectTapOn(w, w.Next(), "9");
    w.Seconds(11);
    ExpectClick(w.Next(), "MapButton1");
}

}  // namespace
}  // namespace evolve::test
