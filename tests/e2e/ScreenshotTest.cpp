// Screenshots, the window and the missing display, through the real binary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "E2E.h"
#include "engine/sdl/PngFile.h"

namespace evolve::e2e {
namespace {

// Sets an environment variable (or removes it) for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

PngImage ReadPicture(const std::string& path) {
    PngImage png;
    std::string error;
    EXPECT_TRUE(LoadPng(path, png, error)) << error;
    return png;
}

uint32_t PixelAt(const PngImage& p, size_t i) {
    const uint8_t* px = &p.rgba[i * 4];
    return uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
}

// A drawn scene has many colours and no single colour covering nearly all of it.
void ExpectSceneDrawn(const PngImage& p) {
    ASSERT_EQ(p.width, 540);
    ASSERT_EQ(p.height, 960);
    std::set<uint32_t> colours;
    std::map<uint32_t, size_t> counts;
    size_t n = size_t(p.width) * size_t(p.height);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = PixelAt(p, i);
        colours.insert(c);
        ++counts[c];
        EXPECT_EQ(p.rgba[i * 4 + 3], 255) << "pixel " << i << " is not opaque";
        if (p.rgba[i * 4 + 3] != 255) break;
    }
    EXPECT_GT(colours.size(), 200u);
    size_t most = 0;
    for (const auto& [c, k] : counts) most = std::max(most, k);
    EXPECT_LT(most, n * 9 / 10);
}

TEST(Screenshot, HeadlessPicturesOfTheLoadingScreenAndTheMainSceneArePortraitAndDrawn) {
    DataDir dir;
    Result r = RunScript(dir, "wait 0.6\nscreenshot " + dir.File("loading.png") +
                                  "\nwait 3.5\nscreenshot " + dir.File("main.png") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    PngImage loading = ReadPicture(dir.File("loading.png"));
    PngImage main = ReadPicture(dir.File("main.png"));
    ExpectSceneDrawn(loading);
    ExpectSceneDrawn(main);
    size_t differ = 0, n = size_t(540) * 960;
    for (size_t i = 0; i < n && main.rgba.size() == n * 4; ++i)
        differ += PixelAt(loading, i) != PixelAt(main, i);
    EXPECT_GT(differ, n / 5);
}

TEST(Screenshot, AnUnwritablePathFailsTheScriptWithAMessage) {
    DataDir dir;
    Result r = RunScript(dir, "screenshot " + dir.File("missing/folder/shot.png") + "\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("missing/folder/shot.png"), std::string::npos) << r.err;
}

TEST(Window, WithoutADisplayTheGameExitsAndNamesHeadless) {
    DataDir dir;
    EnvVar x("DISPLAY", nullptr), w("WAYLAND_DISPLAY", nullptr);
    Result r = RunEvolve("--data-dir " + dir.Path() + " --seconds 1");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

TEST(Window, AWindowedRunQuitsThroughTheQuitSequenceAndStoresEverything) {
    // SDL's dummy driver stands in for a display server.
    DataDir dir;
    EnvVar x("DISPLAY", ":evolve-test"), v("SDL_VIDEODRIVER", "dummy");
    // No session bus on test machines: libdbus's attempt to reach one leaves a buffer behind
    // that LeakSanitizer reports against SDL.
    EnvVar bus("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Nor a user manager: a windowed run would otherwise leave a week of real reminders on
    // the desktop of whoever runs the tests.
    EnvVar runtime("XDG_RUNTIME_DIR", dir.Path().c_str());
    Result r = RunEvolve(
        "--data-dir " + dir.Path() + " --seconds 0.5 --log " + dir.File("log.txt"),
        "wait 0.2\nscreenshot " + dir.File("window.png") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream logFile(dir.File("log.txt"));
    const std::string log(std::istreambuf_iterator<char>(logFile), {});
    EXPECT_EQ(ReadPrefs(dir).size(), 70u);  // the defaults, flushed on the way out
    ExpectSceneDrawn(ReadPicture(dir.File("window.png")));

    // The reminders: recorded, with one line saying that no timers were made, and the icon
    // the desktop's notifications show written beside them. A window run keeps such lines
    // for the log file: its terminal shows a player only warnings and errors.
    EXPECT_NE(log.find("no systemd user manager is running"), std::string::npos) << log;
    EXPECT_EQ(r.err.find("no systemd user manager is running"), std::string::npos) << r.err;
    Result list = RunEvolve("--data-dir " + dir.Path() + " --reminders");
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 7) << list.out;
    PngImage icon = ReadPicture(dir.File("icon.png"));
    EXPECT_EQ(icon.width, 128);
    EXPECT_EQ(icon.height, 128);
}

// A real X server (Xvfb): the window shows the loading screen, then the main scene, and a
// termination (what the window manager's close does through SDL) runs the quit sequence, so
// the board is counted and flushed.
TEST(Window, UnderXvfbTheMainSceneComesUpAndTerminationRunsTheQuitSequence) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
    DataDir dir;
    const std::string display = ":" + std::to_string(90 + getpid() % 900);
    const std::string sock = "/tmp/.X11-unix/X" + display.substr(1);
    const std::string shot = dir.File("window-main.png");
    std::ofstream(dir.File("window.txt")) << "wait 1\nscreenshot " << dir.File("window-loading.png")
                                          << "\nwait 3.5\nscreenshot " << shot << "\nwait 120\n";
    // Mesa and libdbus keep a few buffers for the life of a real window: leak checks off here.
    // Generous waits (20 s for the server, 60 s for the main scene): CI machines may be slow.
    const std::string cmd =
        "Xvfb " + display + " -screen 0 600x1000x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!; " +
        "for i in $(seq 400); do [ -S " + sock + " ] && break; sleep 0.05; done; " +
        "DISPLAY=" + display + " SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software " +
        "SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=disabled: ASAN_OPTIONS=detect_leaks=0 " +
        "XDG_RUNTIME_DIR=" + dir.Path() + " " +  // no user manager: no real reminders
        EVOLVE_BINARY + " --data-dir " + dir.Path() + " --script " + dir.File("window.txt") + " >" +
        dir.File("out.txt") + " 2>" + dir.File("err.txt") + " & gpid=$!; " +
        "for i in $(seq 1200); do [ -s " + shot + " ] && break; sleep 0.05; done; sleep 0.3; " +
        "kill -TERM $gpid; wait $gpid; echo $? >" + dir.File("rc.txt") + "; kill $xpid; wait $xpid";
    std::system(cmd.c_str());
    std::ifstream rc(dir.File("rc.txt"));
    int code = -1;
    rc >> code;
    std::ifstream err(dir.File("err.txt"));
    std::string errText((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    ASSERT_EQ(code, 0) << errText;
    ExpectSceneDrawn(ReadPicture(dir.File("window-loading.png")));
    ExpectSceneDrawn(ReadPicture(shot));
    auto prefs = ReadPrefs(dir);
    // The game's log tells a slow start from a quit that skipped the count.
    EXPECT_EQ(prefs.count("BubbleCount"), 1u)
        << "the main scene counted its board on the way out\n" << errText;
    EXPECT_EQ(prefs.count("objectCount30"), 1u);
}

}  // namespace
}  // namespace evolve::e2e
