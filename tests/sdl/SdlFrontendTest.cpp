// The front end on SDL's dummy video driver: events in, the quit sequence, screenshots.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Runner.h"
#include "engine/sdl/PngFile.h"
#include "engine/sdl/SdlFrontend.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "support/TestWorld.h"

namespace evolve {
namespace {

// Writes down the app events it is given, and stores something when the app quits.
class Recorder : public Component {
    EVOLVE_COMPONENT(Recorder)
public:
    // The recorder does not own this list, and its hooks write through the pointer unchecked, so a
    // test sets it right after AddComponent, before a frame can deliver an event.
    std::vector<std::string>* seen = nullptr;
    void OnFocus(bool focused) override { seen->push_back(focused ? "focus" : "blur"); }
    void OnPause(bool paused) override { seen->push_back(paused ? "pause" : "resume"); }
    void OnQuit() override {
        seen->push_back("quit");
        Prefs().SetInt("storedAtQuit", 1);
    }
};

// SDL copies the event into its queue, so a local may be passed and the const_cast changes nothing
// in it. A return of 1 means queued; 0 means an event filter dropped it. A failed ASSERT leaves
// only this helper, not the calling test.
void Push(const SDL_Event& e) {
    ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&e)), 1);
}

// Motion and button events use different members of the SDL_Event union, so the type decides which
// one is filled. A which of 0 is an ordinary mouse; SDL_TOUCH_MOUSEID marks a mouse event that SDL
// made from a touch.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not as pixels like the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

class SdlFrontendTest : public ::testing::Test {
protected:
    test::TestWorld world;
    std::unique_ptr<SdlFrontend> frontend;
    std::vector<std::string> seen;

    void SetUp() override {
        SdlOptions options;
        options.fitScreen = false;
        std::string error;
        frontend = CreateSdlFrontend(options, error);
        // A fatal failure in SetUp keeps the test body from running, so the tests use frontend
        // without a null check.
        ASSERT_NE(frontend, nullptr) << error;
        SceneObject* o = world.engine.CreateObject("recorder");
        o->AddComponent<Recorder>()->seen = &seen;
        frontend->PumpEvents(world.engine);  // whatever SDL says about the new window
        world.Frame();
        // The tests compare the whole list, so whatever the new window caused in the two calls
        // above must not stay in it.
        seen.clear();
    }
    // The order matters: pumping hands SDL's queue to the engine, and the frame then brings it to
    // Input and the components. Events pushed before one Step share a frame, so a press and its
    // release need a Step each to be seen apart.
    void Step() {
        frontend->PumpEvents(world.engine);
        world.Frame();
    }
};

TEST_F(SdlFrontendTest, TheMouseAndTheFirstFingerDriveThePrimaryPointer) {
    const Input& in = world.engine.GetInput();
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    Step();
    EXPECT_TRUE(in.RawPressed());
    EXPECT_EQ(in.ScreenPosition(), Vec2(100, 200));
    Push(Mouse(SDL_MOUSEMOTION, 120, 260));
    Step();
    EXPECT_TRUE(in.RawHeld());
    EXPECT_EQ(in.ScreenPosition(), Vec2(120, 260));
    Push(Mouse(SDL_MOUSEBUTTONUP, 120, 260));
    Step();
    EXPECT_TRUE(in.RawReleased());

    // A touch: SDL's mouse copy of it is ignored, a second finger too.
    Push(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID));
    Step();
    EXPECT_TRUE(in.RawPressed());
    // The area is 540 by 960: 0.5 * 540 = 270 and 0.25 * 960 = 240, with one pixel left for
    // rounding. Had the mouse copy counted, the pointer would be at 5, 5.
    EXPECT_NEAR(in.ScreenPosition().x, 270, 1);
    EXPECT_NEAR(in.ScreenPosition().y, 240, 1);
    // Finger 8 goes down and up while finger 7 stays down. If its lift counted, the pointer would
    // be released and RawHeld below would fail; if its position counted, y would be near 864 and
    // not 480.
    Push(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));
    Push(Finger(SDL_FINGERUP, 8, 0.9f, 0.9f));
    Push(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
    Step();
    EXPECT_TRUE(in.RawHeld());
    EXPECT_NEAR(in.ScreenPosition().y, 480, 1);
    Push(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    Step();
    EXPECT_TRUE(in.RawReleased());
}

TEST_F(SdlFrontendTest, FocusAndMinimisingReachComponentsOncePerChange) {
    // Six window events go in over this test and four entries come out: the repeated focus loss
    // and the repeated restore add nothing.
    Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    Step();
    Push(Window(SDL_WINDOWEVENT_MINIMIZED));
    Step();
    Push(Window(SDL_WINDOWEVENT_RESTORED));
    Push(Window(SDL_WINDOWEVENT_RESTORED));
    Step();
    Push(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
}

TEST(SdlFrontendQuit, ClosingTheWindowQuitsThroughTheQuitSequenceAndFlushesTheStore) {
    auto dir = std::filesystem::temp_directory_path() / "evolve-sdl-quit-test";
    std::filesystem::remove_all(dir);
    std::vector<std::string> seen;
    {
        // Locals are destroyed in reverse order, so the store outlives the engine and the runner
        // that were given it. The block ends before the folder is opened again below.
        PreferenceStore prefs(dir.string());
        WallClock clock;
        Engine engine(prefs, 1);
        SdlOptions options;
        options.fitScreen = false;
        std::string error;
        auto frontend = CreateSdlFrontend(options, error);
        ASSERT_NE(frontend, nullptr) << error;
        EXPECT_TRUE(frontend->RealTime());
        engine.CreateObject("recorder")->AddComponent<Recorder>()->seen = &seen;
        engine.RunFrame(1.0 / 60);  // the recorder's creation hook
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // The event is queued before the loop starts, because nothing else here would end Run.
        Push(quit);
        Runner runner(engine, *frontend, prefs, clock, RunOptions{});
        EXPECT_EQ(runner.Run(), 0);
        engine.Shutdown();
    }
    // The new window may have caused focus events of its own, so only the last three entries are
    // compared. This check also keeps end() - 3 inside the list.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()),
              (std::vector<std::string>{"blur", "pause", "quit"}));
    // A second store on the same folder has only the disk to read from, so the value written in
    // OnQuit must have been flushed after that hook ran.
    PreferenceStore reopened(dir.string());
    EXPECT_EQ(reopened.GetInt("storedAtQuit"), 1);
    std::filesystem::remove_all(dir);
}

TEST(SdlFrontendHeadless, DrawsNothingPerFrameButTakesPortraitScreenshots) {
    test::TestWorld world;
    SdlOptions options;
    options.headless = true;
    std::string error;
    auto frontend = CreateSdlFrontend(options, error);
    ASSERT_NE(frontend, nullptr) << error;
    EXPECT_FALSE(frontend->RealTime());
    EXPECT_FALSE(frontend->Windowed());
    for (int i = 0; i < 3; ++i) {
        frontend->PumpEvents(world.engine);
        world.Frame();
        frontend->Render(world.engine);
    }
    EXPECT_EQ(frontend->WindowStats().frames, 0);
    auto path = std::filesystem::temp_directory_path() / "evolve-sdl-headless.png";
    // The picture is drawn on request: it works although the frame count above is still 0.
    ASSERT_TRUE(frontend->Screenshot(world.engine, path.string(), error)) << error;
    PngImage png;
    ASSERT_TRUE(LoadPng(path.string(), png, error)) << error;
    EXPECT_EQ(png.width, 540);
    EXPECT_EQ(png.height, 960);
    std::filesystem::remove(path);
    // The failure text has to name the path, so that a user can tell which file could not be
    // written.
    EXPECT_FALSE(frontend->Screenshot(world.engine, "/no/such/folder/shot.png", error));
    EXPECT_NE(error.find("/no/such/folder/shot.png"), std::string::npos);
}

// A machine without a GPU draws the window with SDL's software renderer; a GPU, or a render
// driver the player names, keeps GL (or SDL's pick).
TEST(SdlFrontendRenderer, TheWindowDrawsInSoftwareOnlyWhereNoGpuIsFound) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path dev = fs::temp_directory_path() / ("evolve-dev-" + std::to_string(getpid()));
    struct Case {
        std::vector<std::string> files;
        bool gpu;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{"dri/card0"}, false},  // a display controller alone renders nothing
        {{"dri/card0", "dri/renderD128"}, true},
        {{"nvidia0"}, true},
    };
    for (const Case& c : cases) {
        fs::remove_all(dev);
        // The folder exists even for the case without files, so that case tests an empty folder
        // and not a missing one.
        fs::create_directories(dev);
        for (const std::string& f : c.files) {
            fs::create_directories((dev / f).parent_path());
            // The temporary stream closes at the end of this statement, so the file is there
            // before GpuPresent looks.
            std::ofstream(dev / f).put('x');
        }
        EXPECT_EQ(GpuPresent(dev.string()), c.gpu) << testing::PrintToString(c.files);
    }
    fs::remove_all(dev);
    EXPECT_EQ(ChooseWindowRenderer(true, nullptr), WindowRenderer::Accelerated);
    EXPECT_EQ(ChooseWindowRenderer(false, nullptr), WindowRenderer::Software);
    EXPECT_EQ(ChooseWindowRenderer(false, ""), WindowRenderer::Software);
    // A named driver decides before the GPU does: the answer is AsSdlPicks without a GPU here and
    // with one on the next line.
    EXPECT_EQ(ChooseWindowRenderer(false, "opengl"), WindowRenderer::AsSdlPicks);
    EXPECT_EQ(ChooseWindowRenderer(true, "software"), WindowRenderer::AsSdlPicks);
}

}  // namespace
}  // namespace evolve
