// The built-in player: its pace, its reports and what the board planner chooses.
#include <gtest/gtest.h>

#include "BoardWorld.h"
#include "board/Autoplay.h"
#include "engine/Frontend.h"
#include "engine/Runner.h"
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

int RunFor(BoardWorld& w, double seconds, std::vector<std::unique_ptr<AutoplayPlanner>> planners) {
    Frontend headless;
    RunOptions options;
    options.seconds = seconds;
    Runner runner(w.engine, headless, w.prefs, w.clock, options);
    InstallAutoplay(w.engine, runner, std::move(planners));
    return runner.Run();
}

TEST(Autoplay, NeverActsMoreThanFourTimesASecondOfGameTime) {
    BoardWorld w;
    auto* counter = w.engine.CreateObject("counter")->AddComponent<CountPresses>();
    std::vector<std::unique_ptr<AutoplayPlanner>> planners;
    int asked = 0;
    planners.push_back(std::make_unique<AlwaysTap>(asked));
    ASSERT_EQ(RunFor(w, 30, std::move(planners)), 0);
    EXPECT_LE(counter->presses, 4 * 30);
    EXPECT_GE(counter->presses, 4 * 30 - 2);
    EXPECT_LE(asked, counter->presses + 1);  // the last one may start in the quit frame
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

// A board with a HUD strip across the top, the unlock popup's close button and one pool
// button; the planner is asked directly.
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
        ui::Button(engine, canvas, "MapButton2", {{0.5f, 1}, {0, -40}, {80, 60}}, "button", "2",
                   [cam] { cam->SetLocalPosition(Vec3(13, 0, -10)); });
        planner = MakeBoardPlanner();
        Frame();
        planner->Next(engine);  // the first look only notes where the camera is
    }
    std::optional<AutoAction> Next() { return planner->Next(engine); }
    SceneObject* popup = nullptr;
    std::unique_ptr<AutoplayPlanner> planner;
};

TEST(BoardPlanner, ClosesTheUnlockPopupBeforeAnythingElse) {
    PlannerWorld w;
    w.PutBubble({0, 0});
    w.popup->SetActive(true);
    auto a = w.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, AutoAction::Kind::Click);
    EXPECT_EQ(a->button, "CloseUnlocked");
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
    EXPECT_EQ(w.engine.Physics().PointerRay(a->from).object->Tag(), "2");
    EXPECT_EQ(w.engine.Physics().PointerRay(a->to).object->Tag(), "2");
}

TEST(BoardPlanner, SkipsALastLevelPairWhoseNextPoolIsFull) {
    PlannerWorld w;
    w.Put(6, {-3, -5});
    w.Put(6, {3, -5});
    w.Put(4, {-3, 0});
    w.Put(4, {3, 0});
    w.Crowd(2, 15);
    w.Frame();
    auto a = w.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(w.engine.Physics().PointerRay(a->from).object->Tag(), "4");
}

TEST(BoardPlanner, VisitsAnotherPoolThroughItsButtonWhenThatIsWhereTheWorkIs) {
    PlannerWorld w;
    w.Put(8, {10, -4});
    w.Put(8, {16, 4});
    w.Frame();
    auto a = w.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, AutoAction::Kind::Click);
    EXPECT_EQ(a->button, "MapButton2");
    w.parts.camera->SetLocalPosition(Vec3(13, 0, -10));
    EXPECT_FALSE(w.Next());  // the camera moved: wait until it rests
    a = w.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, AutoAction::Kind::Drag);
}

TEST(BoardPlanner, TapsTheBestObjectInViewNowAndThenAndOtherwiseLeavesTheTurn) {
    PlannerWorld w;
    w.Put(1, {-3, -5});
    w.Put(5, {3, -5});
    w.Frame();
    EXPECT_FALSE(w.Next());  // too early for a tap: other planners may act
    w.Seconds(5);
    auto a = w.Next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, AutoAction::Kind::Tap);
    EXPECT_EQ(w.engine.Physics().PointerRay(a->from).object->Tag(), "5");
    EXPECT_FALSE(w.Next());
}

}  // namespace
}  // namespace evolve::test
