// The primary pointer as components see it frame by frame, and screen <-> world through the
// orthographic main camera.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PointerLog.h"
#include "engine/Camera.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using ::testing::ElementsAreArray;

// Feeds raw pointer and wheel events into the engine's Input between frames and checks what is
// visible once a frame has run. The pointer tests read back what a PointerLog component noted
// frame by frame, so events have to be pushed before the Frame call that should show them. The
// camera tests share a fixture with one tagged orthographic camera and compare screen, viewport
// and world positions against corners worked out by hand.
struct PointerCase {
    const char* name;
    // Raw events before each frame: 'd' down, 'u' up, 'm' move; one string per frame.
    std::vector<std::string> eventsBeforeFrame;
    // One entry per frame: P for the press, H while held, R for the release and "-" for none of
    // them. The press frame already counts as held, hence "PH".
    std::vector<std::string> seen;
};

class PointerFrames : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerFrames, ShowPressHoldAndReleaseOncePerChange) {
    const PointerCase& c = GetParam();
    TestWorld world;
    auto* watcher = world.engine.CreateObject("Watcher")->AddComponent<PointerLog>();
    Input& in = world.engine.GetInput();
    float x = 0;
    for (const std::string& events : c.eventsBeforeFrame) {
        for (char ev : events) {
            // Gives each event its own x, so a move really changes the position; this test does
            // not check the coordinates.
            x += 10;
            if (ev == 'd') in.PushDown({x, 1});
            if (ev == 'u') in.PushUp({x, 1});
            if (ev == 'm') in.PushMove({x, 1});
        }
        world.Frame();
    }
    // Compares the length too, so a frame that noted nothing or noted twice fails as well.
    EXPECT_THAT(watcher->frames, ElementsAreArray(c.seen));
}

// At most one change shows per frame and the rest wait. "dudu" holds four changes, so it fills
// four frames with PH, R, PH, R, and only the fifth reads "-". In "ud" after a press, the release
// shows in that frame and the new press in the next, though no event precedes that one.
INSTANTIATE_TEST_SUITE_P(
    Input, PointerFrames,
    ::testing::Values(
        PointerCase{"PressHoldRelease", {"d", "", "m", "u", ""}, {"PH", "H", "H", "R", "-"}},
        // Both in one frame still show as a press, then a release in the next frame.
        PointerCase{"PressAndReleaseInOneFrame", {"du", "", ""}, {"PH", "R", "-"}},
        PointerCase{"TwoTapsInOneFrame", {"dudu", "", "", "", ""}, {"PH", "R", "PH", "R", "-"}},
        PointerCase{"ReleaseAndPressInOneFrame", {"d", "ud", "", "u"}, {"PH", "R", "PH", "R"}},
        // A second down while held, or an up with nothing held, is no change.
        PointerCase{
            "RepeatedEdgesChangeNothing", {"u", "d", "d", "u", "u"}, {"-", "PH", "H", "R", "-"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Input, PositionFollowsTheEventsOfEachFrame) {
    TestWorld world;
    auto* watcher = world.engine.CreateObject("Watcher")->AddComponent<PointerLog>();
    Input& in = world.engine.GetInput();
    in.PushDown({10, 20});
    world.Frame();
    in.PushMove({30, 40});
    // Two moves before one frame: the later one wins, so the frame sees (50, 60) and never (30,
    // 40).
    in.PushMove({50, 60});
    world.Frame();
    in.PushUp({70, 80});
    world.Frame();
    // Stops here on a wrong count, since the lines below index three entries.
    ASSERT_EQ(watcher->screen.size(), 3u);
    EXPECT_EQ(watcher->screen[0], Vec2(10, 20));
    EXPECT_EQ(watcher->screen[1], Vec2(50, 60));
    EXPECT_EQ(watcher->screen[2], Vec2(70, 80)) << "the release happens where it happens";
}

TEST(Input, WheelCountsOnlyInTheFrameItTurned) {
    TestWorld world;
    Input& in = world.engine.GetInput();
    in.PushWheel(1);
    in.PushWheel(2);
    world.Frame();
    // Turns within one frame add up: 1 + 2 = 3.
    EXPECT_EQ(in.Wheel(), 3);
    world.Frame();
    EXPECT_EQ(in.Wheel(), 0);
}

// A camera at (13, 2) showing 5 units above and below its centre on a 540x960 view, so 2.8125
// units either side.
class CameraView : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* o = world.engine.CreateObject("Main Camera");
        o->SetTag("MainCamera");
        o->SetPosition({13, 2, -10});
        cam = o->AddComponent<Camera>();
        cam->orthographicSize = 5;
    }
    TestWorld world;
    Camera* cam = nullptr;
    // Half the height times the view's aspect ratio; it has to change along with orthographicSize
    // or the view size.
    static constexpr float kHalfWidth = 5.0f * 540.0f / 960.0f;
};

// Screen y grows downwards while viewport and world y grow upwards. Pixel (135, 720) is a quarter
// across and three quarters down, so viewport (0.25, 0.25) and world y -3 + 0.25 * 10 = -0.5.
TEST_F(CameraView, ScreenAndViewportCornersMapToTheVisibleWorld) {
    struct Corner {
        Vec2 screen;
        Vec2 viewport;
        Vec2 world;
    };
    const float hw = kHalfWidth;
    for (const Corner& c :
         {Corner{{0, 0}, {0, 1}, {13 - hw, 7}}, Corner{{540, 0}, {1, 1}, {13 + hw, 7}},
          Corner{{0, 960}, {0, 0}, {13 - hw, -3}}, Corner{{540, 960}, {1, 0}, {13 + hw, -3}},
          Corner{{270, 480}, {0.5f, 0.5f}, {13, 2}},
          Corner{{135, 720}, {0.25f, 0.25f}, {13 - hw / 2, -0.5f}}}) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
        Vec2 w = world.engine.ScreenToWorld(c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-4f);
        EXPECT_NEAR(w.y, c.world.y, 1e-4f);
        Vec3 v = cam->ViewportToWorld(c.viewport, world.engine.ScreenSize());
        EXPECT_NEAR(v.x, c.world.x, 1e-4f);
        EXPECT_NEAR(v.y, c.world.y, 1e-4f);
        // Starts from the expected world point, not from w, so an error in one direction cannot
        // cancel out an error in the other.
        Vec2 back = world.engine.WorldToScreen(Vec3(c.world, 0));
        EXPECT_NEAR(back.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(back.y, c.screen.y, 1e-3f);
    }
}

TEST_F(CameraView, ThePointerReachesComponentsAtTheWorldPointPressed) {
    auto* watcher = world.engine.CreateObject("Watcher")->AddComponent<PointerLog>();
    // Press takes a world point. At 96 pixels per unit this one lies at pixel (414, 648), which
    // has to convert back to the same place.
    world.Press({14.5f, 0.25f});
    world.Frame();
    ASSERT_EQ(watcher->frames.back(), "PH");
    Vec2 w = world.engine.ScreenToWorld(world.engine.GetInput().ScreenPosition());
    EXPECT_NEAR(w.x, 14.5f, 1e-3f);
    EXPECT_NEAR(w.y, 0.25f, 1e-3f);
}

TEST_F(CameraView, MainCameraIsTheFirstActiveOneTaggedSo) {
    SceneObject* second = world.engine.CreateObject("Second Camera");
    second->SetTag("MainCamera");
    second->SetPosition({0, 0, -10});
    second->AddComponent<Camera>()->orthographicSize = 10;
    // Both cameras carry the tag and are active; the one created first is chosen.
    EXPECT_EQ(world.engine.MainCamera(), cam);
    cam->Object().SetActive(false);
    EXPECT_EQ(world.engine.MainCamera(), second->GetComponent<Camera>());
    // The second camera sits at y 0 with size 10, so the top edge is 10; the first camera would
    // give 7.
    EXPECT_NEAR(world.engine.ScreenToWorld({270, 0}).y, 10.0f, 1e-4f);

    // With no camera at all, screen and world are the same.
    second->SetActive(false);
    EXPECT_EQ(world.engine.MainCamera(), nullptr);
    EXPECT_EQ(world.engine.ScreenToWorld({12, 34}), Vec2(12, 34));
    EXPECT_EQ(world.engine.WorldToScreen({12, 34, 5}), Vec2(12, 34));
}

// Half the width becomes 5 * 1080 / 960 = 5.625, which moves the left edge to 13 - 5.625 = 7.375,
// while the top stays at 2 + 5 = 7.
TEST_F(CameraView, ResizedViewKeepsTheHeightAndWidensTheSides) {
    world.engine.SetScreenSize({1080, 960});
    Vec2 w = world.engine.ScreenToWorld({0, 0});
    EXPECT_NEAR(w.x, 13 - 5.0f * 1080.0f / 960.0f, 1e-4f);
    EXPECT_NEAR(w.y, 7, 1e-4f);
    EXPECT_NEAR(cam->HalfWidth(world.engine.ScreenSize()), 5.625f, 1e-5f);
}

}  // namespace
}  // namespace evolve::test
