// The loading screen's component: defaults at creation, the pulsing text, the three-second
// wait before the main scene is loaded, and a missing target scene.
#include <gtest/gtest.h>

#include <cmath>

#include "state/SceneLoader.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

constexpr int kTarget = 2;
const Color kSceneColor{0.2f, 0.4f, 0.6f, 0.9f};

// Records, on its first frame, what the store held by then. It sits before the loader in the
// scene, so its frame hook runs before the loader's first one.
class FirstFrameProbe : public Component {
    EVOLVE_COMPONENT(FirstFrameProbe)
public:
    size_t keysAtFirstFrame = 0;
    bool sawFrame = false;
    void OnFrame() override {
        if (sawFrame) return;
        sawFrame = true;
        keysAtFirstFrame = Prefs().Size();
    }
};

// A loading screen with a coloured text, loading `target`; build index 2 is a bare scene.
struct LoadingWorld : TestWorld {
    explicit LoadingWorld(int target = kTarget) {
        engine.RegisterScene(0, "Loading", [target](Engine& e) {
            e.CreateObject("Probe")->AddComponent<FirstFrameProbe>();
            SceneObject* text = e.CreateObject("LoadingText");
            text->AddComponent<Text>()->SetColor(kSceneColor);
            auto* loader = e.CreateObject("SceneLoader")->AddComponent<SceneLoader>();
            loader->scene = target;
            loader->loadingText = text;
        });
        engine.RegisterScene(kTarget, "Target", [](Engine& e) { e.CreateObject("TargetMarker"); });
        engine.LoadScene(0);
    }
    Text* LoadingText() const {
        SceneObject* o = Find("LoadingText");
        return o ? o->GetComponent<Text>() : nullptr;
    }
    int Scene() const { return engine.ActiveScene().buildIndex; }
};

float PingPong(double t) {
    double u = std::fmod(t, 2.0);
    return float(u <= 1.0 ? u : 2.0 - u);
}

TEST(SceneLoader, WritesTheDefaultsAtCreationAndShowsLoadingOnTheFirstFrame) {
    LoadingWorld w;
    EXPECT_EQ(w.prefs.Size(), 0u) << "nothing runs before the first frame";
    EXPECT_EQ(w.LoadingText()->GetText(), "");
    w.Frame();
    auto* probe = w.Find("Probe")->GetComponent<FirstFrameProbe>();
    ASSERT_TRUE(probe->sawFrame);
    EXPECT_EQ(probe->keysAtFirstFrame, 70u) << "defaults must be in before any frame hook runs";
    EXPECT_EQ(w.prefs.GetInt("managerWorked"), 1);
    EXPECT_EQ(w.LoadingText()->GetText(), "Loading...");
}

TEST(SceneLoader, TextAlphaIsThePingPongOfGameTimeAndItsColourStays) {
    LoadingWorld w;
    // One frame of zero length shows t = 0; then quarter-second frames (below the engine's
    // frame cap, so game time sums them exactly).
    const float alphaAt[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f,
                             0.5f, 0.25f, 0.0f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 12; ++i) {
        w.engine.RunFrame(i == 0 ? 0.0 : 0.25);
        ASSERT_DOUBLE_EQ(w.engine.Time().time, 0.25 * i);
        Color c = w.LoadingText()->GetColor();
        EXPECT_FLOAT_EQ(c.a, alphaAt[i]) << "at t = " << w.engine.Time().time;
        EXPECT_EQ((Color{c.r, c.g, c.b, kSceneColor.a}), kSceneColor)
            << "rgb changed at t = " << w.engine.Time().time;
    }
}

class LoadTiming : public ::testing::TestWithParam<double> {};

TEST_P(LoadTiming, TheMainSceneArrivesThreeSecondsAfterTheFirstFrameNeverEarlier) {
    LoadingWorld w;
    w.frameTime = GetParam();
    w.Frame();
    const double firstFrame = w.engine.Time().time;
    double arrived = -1;
    while (w.engine.Time().time < firstFrame + 5) {
        w.Frame();
        if (w.Scene() == kTarget) {
            arrived = w.engine.Time().time;
            break;
        }
        ASSERT_EQ(w.Scene(), 0);
    }
    ASSERT_GE(arrived, 0) << "the main scene never came";
    EXPECT_GE(arrived, firstFrame + 3 - 1e-9);
    // It comes at the frame boundary once three seconds have passed, not frames later.
    EXPECT_LE(arrived, firstFrame + 3 + 2 * w.engine.Time().deltaTime + 1e-9);
    EXPECT_NE(w.Find("TargetMarker"), nullptr);
    EXPECT_EQ(w.Find("SceneLoader"), nullptr) << "the loading screen is replaced";
    EXPECT_EQ(w.Find("LoadingText"), nullptr);
}

// From a fast device to frames longer than the engine's cap.
INSTANTIATE_TEST_SUITE_P(SceneLoader, LoadTiming, ::testing::Values(0.002, 1.0 / 60, 0.3, 0.9),
                         [](const auto& info) {
                             return "FrameTime" + std::to_string(int(info.param * 1000)) + "ms";
                         });

TEST(SceneLoader, WithNoSceneUnderTheIndexTheLoadingScreenStaysAndKeepsPulsing) {
    LoadingWorld w(/*target=*/7);
    w.frameTime = 0.25;
    w.Seconds(8);
    EXPECT_EQ(w.Scene(), 0);
    EXPECT_NE(w.Find("SceneLoader"), nullptr);
    EXPECT_EQ(w.LoadingText()->GetText(), "Loading...");
    EXPECT_EQ(w.engine.RoutineCount(), 0u) << "the load routine ends when the load cannot start";
    for (double frame : {0.25, 0.25, 0.5}) {
        w.engine.RunFrame(frame);
        EXPECT_FLOAT_EQ(w.LoadingText()->GetColor().a, PingPong(w.engine.Time().time));
    }
}

}  // namespace
}  // namespace evolve::test
