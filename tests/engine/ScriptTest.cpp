// The automation script: parsing (errors name the line), the frames each pointer command
// produces, clicks through the UI, stored values and platform events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "PointerLog.h"
#include "engine/Camera.h"
#include "engine/Frontend.h"
#include "engine/Script.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs small text scripts against a test world and checks what reaches the pointer log, the UI,
// the preferences, the clock and the engine's state. Run parses a text, then alternates
// Script::BeforeFrame with a world frame until the script stops running, and returns the status,
// the error text and the number of frames. The fixture's engine and logs outlive a Run, so a
// second script in the same test starts from the state the first one left. Tests that compare the
// pointer log after several runs clear it in between.
struct ScriptRun {
    Script::Status status;
    std::string error;
    int frames = 0;
};

// A world seen through a camera at (0, 0) showing 5 units above and below.
class ScriptWorld : public ::testing::Test {
protected:
    // Builds the camera and the logging object, then runs one frame and empties the log. Without
    // the clearing, the setup frame would stand first in the lists that tests compare whole.
    void SetUp() override {
        SceneObject* cam = e.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>()->orthographicSize = 5;
        pointer = e.CreateObject("Board")->AddComponent<PointerLog>();
        world.Frame();
        pointer->frames.clear();
        pointer->world.clear();
    }

    // Runs the script the way the main loop does, frame by frame, until it ends.
    ScriptRun Run(const std::string& text) {
        // A fresh Script and Frontend serve each call, so a script's progress does not carry over,
        // while changes to the engine, clock and preferences do.
        Script script;
        std::string error;
        // Text that Parse refuses comes back as Failed with 0 frames, so callers can treat it like
        // a command that failed while running.
        if (!script.Parse(text, error)) return {Script::Status::Failed, error, 0};
        Frontend frontend;
        ScriptRun run;
        for (;;) {
            // BeforeFrame comes first so that the input it queues belongs to the frame that
            // follows. When it reports an end, no further frame runs, so "frames 0" counts 0
            // frames.
            run.status = script.BeforeFrame(e, frontend, world.clock, world.frameTime);
            if (run.status != Script::Status::Running) break;
            world.Frame();
            // A script that does not end leaves the loop after 10001 frames with the status still
            // Running, so a check for Finished fails instead of the test hanging.
            if (++run.frames > 10000) break;
        }
        run.error = script.Error();
        return run;
    }

    // Puts the button on a canvas of its own, named with "Canvas" appended, so that the plain name
    // that click looks up belongs to the button object.
    Button* AddButton(const std::string& name) {
        SceneObject* canvas = e.CreateObject(name + "Canvas");
        canvas->AddComponent<Canvas>();
        SceneObject* o = e.CreateObject(name, canvas);
        o->AddComponent<UiRect>()->size = {120, 60};
        o->AddComponent<Image>();
        return o->AddComponent<Button>();
    }

    TestWorld world;
    // A reference into world, so it must stay declared after it: members are initialised in the
    // order of declaration.
    Engine& e = world.engine;
    PointerLog* pointer = nullptr;
};

TEST_F(ScriptWorld, ParseErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    for (const Case& c :
         {Case{"wait 1\n\nbogus 3\n", "line 3"}, Case{"wait 1\n\nbogus 3\n", "bogus"},
          Case{"# fine\ntap 1\n", "line 2"}, Case{"drag 1 2 3\n", "line 1"},
          Case{"release now\n", "release"}, Case{"frames 1\nwait 1 2\n", "line 2"}}) {
        SCOPED_TRACE(c.text);
        Script script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, error));
        EXPECT_THAT(error, HasSubstr(c.mentions));
    }
    Script script;
    std::string error;
    // An accepted script may hold comment lines, empty lines, lines of blanks and a comment after
    // a command.
    EXPECT_TRUE(
        script.Parse("# a comment\n\n   \nwait 0.1   # trailing comment\nframes 2\n", error))
        << error;
    EXPECT_FALSE(script.Load("/nonexistent/dir/script.txt", error));
    EXPECT_THAT(error, HasSubstr("/nonexistent/dir/script.txt"));
}

TEST_F(ScriptWorld, NumbersOutsideTheirRangeAreRefusedWhenTheScriptIsRead) {
    // Each of these once ran for ever, allocated gigabytes or overflowed a conversion.
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Parse itself must refuse these, before a command has run. The message quotes the text as
    // written or states the permitted range. A nan needs care because it compares false with both
    // ends of a range, so testing for "too small" or "too large" would let it through.
    for (const Case& c : {Case{"frames 1\nwait -1\n", "line 2 (wait): '-1'"},
                          Case{"wait 1e308\n", "0 to 604800"}, Case{"wait nan\n", "'nan'"},
                          Case{"wait inf\n", "'inf'"},
                          Case{"frames 9223372036854775807\n", "0 to 36288000"},
                          Case{"drag 0 0 1 1 1000000000\n", "1 to 3600"},
                          Case{"drag 0 0 nan 1\n", "coordinate"},
                          Case{"clock 9.3e18\n", "line 1 (clock)"},
                          Case{"clock -1e19\n", "-3200000000 to 3200000000"},
                          Case{"tap-tag Level 99999999999\n", "index"},
                          Case{"drag-tag Level 0 -1\n", "index"},
                          Case{"sleep 61\n", "line 1 (sleep): '61' is not a number from 0 to 60"}}) {
        SCOPED_TRACE(c.text);
        Script script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, error));
        EXPECT_THAT(error, HasSubstr(c.mentions));
    }
    // The ends of each range are fine.
    Script script;
    std::string error;
    // Both ends of a range belong to it, and numbers may use an exponent. The text is parsed but
    // not run, since wait 604800 would take far more frames than a test can afford.
    EXPECT_TRUE(script.Parse("wait 0\nwait 604800\nframes 0\ndrag 0 0 1 1 3600\nclock "
                             "-3200000000\ntap -1000000 1e6\nsleep 0\n",
                             error))
        << error;
}

// Ten MiB of x with a zero byte at each multiple of 4096, which makes 2560 of them. An error that
// echoed the text whole would be huge and contain control characters.
TEST_F(ScriptWorld, EchoedScriptTextIsCappedAndHasNoControlCharacters) {
    std::string huge(10 * 1024 * 1024, 'x');
    for (size_t i = 0; i < huge.size(); i += 4096) huge[i] = '\0';
    // The long text stands once as the command name and once as an argument, as both can be quoted
    // in an error.
    for (const std::string& text : {huge + " 1\n", "wait " + huge + "\n"}) {
        Script script;
        std::string error;
        ASSERT_FALSE(script.Parse(text, error));
        EXPECT_LT(error.size(), 200u);
        // The cast matters where char is signed: a byte above 0x7F would be negative there and
        // fail the comparison. Line breaks and tabs are below 0x20 and so count as control
        // characters too.
        for (char ch : error) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << "in " << error;
    }
}

TEST_F(ScriptWorld, BadArgumentsFailWhenTheCommandRunsAndNameTheLine) {
    // Exists but is switched off, so "click Hidden" fails for another reason than "click Missing",
    // which names no object.
    SceneObject* hidden = e.CreateObject("Hidden");
    hidden->SetActive(false);
    struct Case {
        std::string text;
        std::string mentions;
    };
    // Run returns Failed both for text that Parse refuses and for a command that fails later, so
    // the table can mix bad numbers with names that have to be looked up in the live world. Board
    // exists but carries no Button.
    for (const Case& c :
         {Case{"frames 1\nwait abc\n", "line 2 (wait)"}, Case{"tap 1 x\n", "'x' is not a number"},
          Case{"frames -1\n", "frame count"}, Case{"drag 0 0 1 1 0\n", "frame count"},
          Case{"click Missing\n", "Missing"}, Case{"click Hidden\n", "Hidden"},
          Case{"click Board\n", "not a button"}, Case{"tap-tag Level\n", "Level"},
          Case{"pref-int coins 99999999999\n", "32-bit"},
          Case{"screenshot out.png\n", "line 1 (screenshot)"}}) {
        SCOPED_TRACE(c.text);
        ScriptRun run = Run(c.text);
        EXPECT_EQ(run.status, Script::Status::Failed);
        EXPECT_THAT(run.error, HasSubstr(c.mentions));
    }
}

TEST_F(ScriptWorld, TapIsAPressFrameThenAReleaseFrameAtTheWorldPoint) {
    ScriptRun run = Run("tap 1.5 -2\n");
    ASSERT_EQ(run.status, Script::Status::Finished) << run.error;
    EXPECT_EQ(run.frames, 2);
    EXPECT_THAT(pointer->frames, ElementsAre("PH", "R"));
    // Both the press and the release must carry the tapped point, so the release may not fall back
    // to another position.
    for (Vec2 p : pointer->world) {
        EXPECT_NEAR(p.x, 1.5f, 1e-3f);
        EXPECT_NEAR(p.y, -2.0f, 1e-3f);
    }
}

TEST_F(ScriptWorld, DragPressesMovesOverNFramesAndReleasesAtTheEnd) {
    // A drag over n frames takes n + 2: the press at the start, n moves and the release at the
    // end. With n = 4 the x values are -2, -1, 0, 1, 2 and again 2 for the release.
    for (int n : {1, 4, 10}) {
        SCOPED_TRACE(n);
        // SetUp runs once per test, not per pass, so the log of the previous n has to go first.
        pointer->frames.clear();
        pointer->world.clear();
        std::string text = "drag -2 0 2 1";
        if (n != 10) text += " " + std::to_string(n);  // 10 is the default
        ScriptRun run = Run(text + "\n");
        ASSERT_EQ(run.status, Script::Status::Finished) << run.error;
        EXPECT_EQ(run.frames, n + 2);
        std::vector<std::string> expected{"PH"};
        for (int i = 0; i < n; ++i) expected.push_back("H");
        expected.push_back("R");
        EXPECT_EQ(pointer->frames, expected);
        // An assertion rather than an expectation, because the lines below index into the list.
        ASSERT_EQ(pointer->world.size(), size_t(n + 2));
        EXPECT_NEAR(pointer->world.front().x, -2, 1e-3f);
        for (int i = 1; i <= n; ++i) {
            EXPECT_NEAR(pointer->world[i].x, -2 + 4.0f * float(i) / float(n), 1e-3f);
            EXPECT_NEAR(pointer->world[i].y, float(i) / float(n), 1e-3f);
        }
        EXPECT_NEAR(pointer->world.back().x, 2, 1e-3f);
    }
}

TEST_F(ScriptWorld, PressMoveReleaseAreOneFrameEach) {
    // The log has an entry for idle frames too, so three entries show that press, move and release
    // take no frame themselves: they act in the "frames 1" that follows.
    ScriptRun run = Run("press 0 0\nframes 1\nmove 1 1\nframes 1\nrelease\nframes 1\n");
    ASSERT_EQ(run.status, Script::Status::Finished) << run.error;
    EXPECT_THAT(pointer->frames, ElementsAre("PH", "H", "R"));
    // Entry 1 is the move and entry 2 the release, which has no coordinates of its own and stays
    // at the last pointer position.
    EXPECT_NEAR(pointer->world[1].x, 1, 1e-3f);
    EXPECT_NEAR(pointer->world[2].x, 1, 1e-3f) << "released where the pointer is";
}

TEST_F(ScriptWorld, ClickTapsTheButtonThroughTheUiAndTheWorldSeesNothing) {
    Button* b = AddButton("OnPlayClick");
    int clicked = 0;
    uint64_t clickFrame = 0;
    b->onClick = [&] {
        ++clicked;
        clickFrame = e.Time().frame;
    };
    // The press falls in frame start + 1 and the release in start + 2, which is where onClick must
    // fire.
    const uint64_t start = e.Time().frame;
    ScriptRun run = Run("click OnPlayClick\n");
    ASSERT_EQ(run.status, Script::Status::Finished) << run.error;
    EXPECT_EQ(run.frames, 2);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(clickFrame, start + 2) << "on the release";
    // The log shows "-" for a frame in which the world object gets no pointer event, so the button
    // has taken both press and release.
    EXPECT_THAT(pointer->frames, ElementsAre("-", "-"));

    // Through the real path: what covers the button takes the tap.
    SceneObject* top = e.CreateObject("Top");
    // The higher sort order puts this canvas in front of the button's. The click command still
    // finishes, because it taps the button's place and does not report who received the tap; the
    // count stays at 1.
    top->AddComponent<Canvas>()->sortOrder = 1;
    SceneObject* cover = e.CreateObject("Cover", top);
    cover->AddComponent<UiRect>()->size = {540, 960};
    cover->AddComponent<Image>();
    run = Run("click OnPlayClick\n");
    EXPECT_EQ(run.status, Script::Status::Finished);
    EXPECT_EQ(clicked, 1);
}

// The built-in player drives the same pointer as a script (the browser tests run both). Its
// taps land at every phase against the script's click; the click must still land once.
TEST_F(ScriptWorld, AClickLandsWhileAnotherDriverTapsTheSamePointer) {
    Button* b = AddButton("OnPlayClick");
    int clicked = 0;
    b->onClick = [&] { ++clicked; };
    const Vec2 elsewhere{30, 900};
    // The other driver repeats every three frames, so phases 0 to 2 cover each way its taps can
    // line up with the click.
    for (int phase = 0; phase < 3; ++phase) {
        SCOPED_TRACE("the other driver's phase " + std::to_string(phase));
        clicked = 0;
        Script script;
        std::string error;
        // The frames before the click let the other taps get going, and those after it would
        // reveal a second, late click.
        ASSERT_TRUE(script.Parse("frames 4\nclick OnPlayClick\nframes 4\n", error)) << error;
        Frontend frontend;
        Input& input = e.GetInput();
        Script::Status status = Script::Status::Running;
        // The limit ends a click that never gets its turn; the status is then still Running and
        // the check below fails.
        for (int frame = 0; status == Script::Status::Running && frame < 100; ++frame) {
            status = script.BeforeFrame(e, frontend, world.clock, world.frameTime);
            // A tap every three frames: press, release, rest.
            const int beat = (frame + phase) % 3;
            // With phase 1, frame 0 gives beat 1, so that run begins with a release that has no
            // press before it. These events are queued after the script's own and reach the same
            // frame.
            if (beat == 0) input.PushDown(elsewhere);
            if (beat == 1) input.PushUp(elsewhere);
            world.Frame();
        }
        EXPECT_EQ(status, Script::Status::Finished) << script.Error();
        EXPECT_EQ(clicked, 1);
    }
}

TEST_F(ScriptWorld, WaitAndFramesRunTheirFrames) {
    world.frameTime = 0.1;
    struct Case {
        const char* text;
        int frames;
    };
    // A wait ends with the first frame that reaches its time: 0.25 needs three frames of 0.1, as
    // two give 0.2. Ten additions of 0.1 fall just short of 1 in floating point, yet "wait 1" must
    // not take an eleventh frame.
    for (const Case& c :
         {Case{"wait 1\n", 10}, Case{"wait 0.25\n", 3}, Case{"frames 7\n", 7},
          Case{"frames 0\n", 0}, Case{"wait 0\n", 0}, Case{"frames 2\nwait 0.2\n", 4}}) {
        SCOPED_TRACE(c.text);
        ScriptRun run = Run(c.text);
        EXPECT_EQ(run.status, Script::Status::Finished) << run.error;
        EXPECT_EQ(run.frames, c.frames);
    }
    // A wait is game time: frames slower than the engine's cap count only as the cap, so a
    // loaded machine still sees the loading screen end before "wait 4" does.
    world.frameTime = 1.0;
    // Uncapped, one frame of 1.0 would end the wait. Three frames mean that a frame counts for at
    // least a third of a second and less than half.
    ScriptRun slow = Run("wait 1\n");
    EXPECT_EQ(slow.status, Script::Status::Finished) << slow.error;
    EXPECT_EQ(slow.frames, 3);
}

TEST_F(ScriptWorld, SleepWaitsRealTimeWhileFramesGoOn) {
    world.frameTime = 0.1;
    // The steady clock measures real time and does not jump when the system time is set;
    // world.clock is a test clock and would not show it.
    const auto start = std::chrono::steady_clock::now();
    ScriptRun run = Run("sleep 0.3\n");
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, Script::Status::Finished) << run.error;
    // There is no upper limit on the time, as a busy machine may take longer.
    EXPECT_GE(took, 0.3);
    // Frames ran all along (at a few milliseconds each, not flat out).
    EXPECT_GE(run.frames, 5);
    EXPECT_LE(run.frames, 300);
}

TEST_F(ScriptWorld, PrefStringKeepsTheBlanksInsideItsValue) {
    ScriptRun run =
        Run("pref-string name  Big   Truck  \n"
            "pref-string empty\n"
            "pref-string spaced  a b\tc\n"
            "pref-int level -3\n");
    ASSERT_EQ(run.status, Script::Status::Finished) << run.error;
    // Blanks around the value are dropped, while those inside it, a tab included, are kept as
    // written.
    EXPECT_EQ(world.prefs.GetString("name"), "Big   Truck");
    // HasKey tells a stored empty value from a key that was not stored.
    EXPECT_TRUE(world.prefs.HasKey("empty"));
    EXPECT_EQ(world.prefs.GetString("empty"), "");
    EXPECT_EQ(world.prefs.GetString("spaced"), "a b\tc");
    EXPECT_EQ(world.prefs.GetInt("level"), -3);
}

TEST_F(ScriptWorld, PlatformCommandsReachTheEngineAndQuitEndsTheScript) {
    const int64_t before = world.clock.Now();
    ScriptRun run = Run("focus-lost\nframes 1\npause\nframes 1\nclock 3600\nframes 1\n");
    ASSERT_EQ(run.status, Script::Status::Finished) << run.error;
    EXPECT_FALSE(e.Focused());
    EXPECT_TRUE(e.Paused());
    // The clock command moves the time by an offset, and the frames that were run add nothing to
    // it.
    EXPECT_EQ(world.clock.Now(), before + 3600);
    // Starts out paused and without focus, as the first script left the engine, so the checks
    // below show real changes.
    run = Run("resume\nfocus-gained\nframes 1\nquit\nframes 100\n");
    EXPECT_EQ(run.status, Script::Status::Finished);
    EXPECT_EQ(run.frames, 1) << "nothing after quit runs";
    EXPECT_FALSE(e.Paused());
    EXPECT_TRUE(e.Focused());
    // Run adds no frame once the script has ended, so this one lets the engine carry out the quit
    // request.
    world.Frame();
    EXPECT_TRUE(e.HasQuit());
}

// The wall clock at each focus change, as a component sees it.
class FocusClock : public Component {
    EVOLVE_COMPONENT(FocusClock)
public:
    // Borrowed from the test world. It must be set before a focus event arrives, because OnFocus
    // uses it without a check.
    WallClock* clock = nullptr;
    std::vector<std::pair<bool, int64_t>> seen;
    void OnFocus(bool focused) override { seen.push_back({focused, clock->Now()}); }
};

TEST_F(ScriptWorld, ClockMovesInOrderWithTheFocusEventsAroundIt) {
    auto* log = e.CreateObject("Away")->AddComponent<FocusClock>();
    log->clock = &world.clock;
    world.Frame();
    // Drops anything recorded while the component was starting, so the script's two events have
    // indexes 0 and 1.
    log->seen.clear();
    const int64_t before = world.clock.Now();
    // No frame lies between the three commands, so they meet in one frame. If the clock moved at
    // once while the focus events waited for the frame, both events would see the later time.
    ScriptRun run = Run("focus-lost\nclock 7200\nfocus-gained\nframes 1\n");
    ASSERT_EQ(run.status, Script::Status::Finished) << run.error;
    ASSERT_EQ(log->seen.size(), 2u);
    EXPECT_EQ(log->seen[0], std::make_pair(false, before));
    EXPECT_EQ(log->seen[1], std::make_pair(true, before + 7200));
}

TEST_F(ScriptWorld, TapTagAndDragTagUseTheObjectsInFindOrder) {
    // Three objects share the tag "2" and differ in x, so the logged x tells which one was chosen.
    for (float x : {-3.0f, 1.0f, 3.0f}) {
        SceneObject* o = e.CreateObject("Lvl");
        o->SetTag("2");
        o->SetPosition({x, 2, 0});
    }
    // With the object at -3 switched off, index 0 is the one at 1 and index 1 the one at 3. If
    // inactive objects counted, index 1 would give 1.
    e.FindAllByTag("2")[0]->SetActive(false);  // inactive ones do not count
    ScriptRun run = Run("tap-tag 2 1\n");
    ASSERT_EQ(run.status, Script::Status::Finished) << run.error;
    ASSERT_FALSE(pointer->world.empty());
    EXPECT_NEAR(pointer->world.front().x, 3, 1e-3f);

    pointer->frames.clear();
    pointer->world.clear();
    // The first index is where the drag starts and the second where it ends: from x = 3 to x = 1.
    run = Run("drag-tag 2 1 0\n");
    ASSERT_EQ(run.status, Script::Status::Finished) << run.error;
    ASSERT_FALSE(pointer->frames.empty());
    EXPECT_EQ(pointer->frames.front(), "PH");
    EXPECT_EQ(pointer->frames.back(), "R");
    EXPECT_NEAR(pointer->world.front().x, 3, 1e-3f);
    EXPECT_NEAR(pointer->world.back().x, 1, 1e-3f);

    // Two active objects remain, so index 5 has no object and the error has to mention it.
    run = Run("drag-tag 2 0 5\n");
    EXPECT_EQ(run.status, Script::Status::Failed);
    EXPECT_THAT(run.error, HasSubstr("5"));
}

TEST_F(ScriptWorld, DumpWritesEveryObjectButTemplatesAndTheStore) {
    SceneObject* parent = e.CreateObject("Parent");
    SceneObject* child = e.CreateObject("Child", parent);
    // Inactive objects belong in the dump as well, unlike the template made below.
    child->SetActive(false);
    child->AddComponent<Text>()->SetText("12 coins");
    e.CreateTemplate("Template");
    world.prefs.SetInt("coinsLevel", 4);
    world.prefs.SetString("coins", "1000");
    auto path = std::filesystem::temp_directory_path() / "evolve-script-dump.json";
    ScriptRun run = Run("dump " + path.string() + "\n");
    ASSERT_EQ(run.status, Script::Status::Finished) << run.error;
    std::ifstream in(path);
    // Parsing throws if the file is absent or is not valid JSON, which fails the test.
    nlohmann::json snap = nlohmann::json::parse(in);
    std::filesystem::remove(path);
    // The numbers agree because no frame runs between the end of the script and this check.
    EXPECT_EQ(snap["frame"], e.Time().frame);
    EXPECT_EQ(snap["prefs"]["coinsLevel"], 4);
    EXPECT_EQ(snap["prefs"]["coins"], "1000");
    std::vector<std::string> names;
    for (const auto& o : snap["objects"]) names.push_back(o["name"]);
    EXPECT_THAT(names, ElementsAre("Main Camera", "Board", "Parent", "Child"));
    // Child is fourth in the order checked above. Its Text component reads true although the
    // object itself is inactive.
    const auto& c = snap["objects"][3];
    EXPECT_EQ(c["active"], false);
    EXPECT_EQ(c["parent"], "Parent");
    EXPECT_EQ(c["text"], "12 coins");
    EXPECT_TRUE(c["components"]["Text"].get<bool>());
}

}  // namespace
}  // namespace evolve::test
