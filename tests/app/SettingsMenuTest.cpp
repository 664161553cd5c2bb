/*
 * Runs the settings menu inside a complete main scene and checks what it writes and shows. A test
 * changes the preference store, calls a handler or clicks a button by name, then reads the store,
 * the button pictures, the recorded sound calls or the opened links. The store is the shared
 * state: the menu picks up a change on the next frame, so a check of pictures or music needs a
 * frame after the write.
 */
#include "app/SettingsMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/ui/Ui.h"
#include "platform/Settings.h"
#include "platform/XdgUrlOpener.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "support/LogCapture.h"
#include "support/RecordingLauncher.h"
#include "support/TestWorld.h"

namespace evolve {
namespace {

using test::LogCapture;
using test::RecordingLauncher;
using test::TestWorld;

// Turns each call into one line of text and keeps the order, so a test can compare the whole
// history or just the last call.
class RecordingAudio : public AudioOutput {
public:
    std::vector<std::string> calls;
    void Play(const AudioClip& clip, bool loop, const void*) override {
        calls.push_back(std::string(loop ? "loop " : "play ") + clip.name);
    }
    void Stop(const void*) override { calls.push_back("stop"); }
    void SetMusic(const std::string& name, bool on) override {
        // The first word is the kind of call and the second the clip, so switching on the clip
        // "music" gives "music music on".
        calls.push_back("music " + name + (on ? " on" : " off"));
    }
};

class RecordingOpener : public UrlOpener {
public:
    std::vector<std::string> opened;
    bool Open(const std::string& url) override {
        opened.push_back(url);
        // Reports success without starting anything.
        return true;
    }
};

// The main scene on a first launch's store, with the sound output and the links recorded.
struct SettingsWorld : TestWorld {
    RecordingAudio audio;
    Settings settings;

    // remindersNote: what the platform says about reminders (the browser), before the scene.
    explicit SettingsWorld(std::string remindersNote = "") {
        settings.remindersNote = std::move(remindersNote);
        // The defaults must be in the store before the scene loads, because the tests expect both
        // toggles on and the music playing from the first frame.
        WriteFirstLaunchDefaults(prefs);
        engine.SetAudio(&audio);
        engine.SetService(&settings);
        LoadGameScene(kMainSceneIndex);
        Frame();
    }
    // The engine comes from the base class and outlives the members here, so it is shut down while
    // the audio and settings it points to still exist.
    ~SettingsWorld() { engine.Shutdown(); }
    SettingsMenu& Menu() { return *Find("Settings")->GetComponent<SettingsMenu>(); }
    AudioSource& Music() { return *Find("Settings")->GetComponent<AudioSource>(); }
    // The toggles' pictures, also while the panel is hidden.
    std::string Picture(const char* button) {
        // Searches every object by name because Find does not return the panel while it is closed.
        // The object found must carry an Image.
        for (SceneObject* o : engine.Objects())
            if (o->Name() == button) return o->GetComponent<Image>()->sprite;
        // Matches no sprite name, so a missing button fails the comparison with its name in the
        // message.
        return "(no " + std::string(button) + ")";
    }
    // A failed ASSERT leaves only this helper; the calling test carries on.
    void Open() { ASSERT_TRUE(Click("SettingsButton")); }
};

struct ToggleCase {
    const char* key;
    const char* button;
    const char* on;
    const char* off;
    // Calling the handler directly lets a test tap twice within one frame, which Click cannot do
    // since it lets a frame pass.
    void (SettingsMenu::*click)();
};
const ToggleCase kToggles[] = {
    {"sound", "SoundBtn", "sound_on", "sound_off", &SettingsMenu::OnSoundClick},
    {"music", "MusicBtn", "music_on", "music_off", &SettingsMenu::OnMusicClick},
};

TEST(SettingsMenuTest, TogglesActOnLastFramesValueAndPicturesFollowAFrameLater) {
    for (const ToggleCase& c : kToggles) {
        SCOPED_TRACE(c.key);
        SettingsWorld w;
        w.Open();
        EXPECT_EQ(w.Picture(c.button), c.on);

        // Two taps before the next frame both act on the 1 read last frame: it ends at 0.
        (w.Menu().*c.click)();
        (w.Menu().*c.click)();
        EXPECT_EQ(w.prefs.GetInt(c.key), 0);
        EXPECT_EQ(w.Picture(c.button), c.on) << "the picture waits for the next frame";
        w.Frame();
        EXPECT_EQ(w.Picture(c.button), c.off);

        // Through the real button, back on.
        ASSERT_TRUE(w.Click(c.button));
        EXPECT_EQ(w.prefs.GetInt(c.key), 1);
        // No Frame() is needed here: Click has already run the one that updates the picture.
        EXPECT_EQ(w.Picture(c.button), c.on);
        // A change made elsewhere shows the same way.
        w.prefs.SetInt(c.key, 0);
        w.Frame();
        EXPECT_EQ(w.Picture(c.button), c.off);
    }
}

// Only exactly 1 counts as on, and a click flips only 0 and 1. With 7 stored, the picture shows
// off and a click leaves the 7 in place.
TEST(SettingsMenuTest, AStoredValueOtherThanZeroOrOneShowsOffStopsMusicAndLocksTheToggle) {
    for (int odd : {2, -1, 7}) {
        SCOPED_TRACE(odd);
        SettingsWorld w;
        // Makes sure the music was running, so that the silence checked below is a real change.
        ASSERT_TRUE(w.Music().IsPlaying());
        w.prefs.SetInt("sound", odd);
        w.prefs.SetInt("music", odd);
        w.Frame();
        EXPECT_EQ(w.Picture("SoundBtn"), "sound_off");
        EXPECT_EQ(w.Picture("MusicBtn"), "music_off");
        EXPECT_FALSE(w.Music().IsPlaying());
        w.Open();
        ASSERT_TRUE(w.Click("SoundBtn"));
        ASSERT_TRUE(w.Click("MusicBtn"));
        EXPECT_EQ(w.prefs.GetInt("sound"), odd);
        EXPECT_EQ(w.prefs.GetInt("music"), odd);
        EXPECT_FALSE(w.Music().IsPlaying());
    }
}

TEST(SettingsMenuTest, MusicPlaysFromTheStartAndFollowsTheStoreNextFrame) {
    SettingsWorld w;
    // Never opened, and yet the loop plays: once, not restarted every frame.
    EXPECT_FALSE(w.Find("SettingsPanel"));
    w.Seconds(20);  // past the clip's own length
    EXPECT_TRUE(w.Music().IsPlaying());
    // Comparing the whole list also rules out a second start and any separate play or loop call.
    EXPECT_EQ(w.audio.calls, (std::vector<std::string>{"music music on"}));

    w.prefs.SetInt("music", 0);
    // Writing to the store changes nothing by itself; the music stops in the frame that follows.
    EXPECT_TRUE(w.Music().IsPlaying());
    w.Frame();
    EXPECT_FALSE(w.Music().IsPlaying());
    EXPECT_EQ(w.audio.calls.back(), "music music off");

    w.prefs.SetInt("music", 1);
    w.Frame();
    EXPECT_TRUE(w.Music().IsPlaying());
    EXPECT_EQ(w.audio.calls.back(), "music music on");
    EXPECT_EQ(w.Music().clip.name, "music");

    // The music leaves with the main scene instead of playing on under the puzzle.
    w.engine.LoadScene(kPuzzleSceneIndex);
    EXPECT_EQ(w.audio.calls.back(), "music music off");
}

TEST(SettingsMenuTest, LinksOpenTheirSettingsAddresses) {
    SettingsWorld w;
    RecordingOpener opener;
    // The interface is named explicitly, or the type would be deduced from the pointer as
    // RecordingOpener.
    w.engine.SetService<UrlOpener>(&opener);
    // Set after the scene has loaded, so the menu must not take its addresses at load time.
    w.settings.privacyUrl = "https://example.org/privacy";
    w.settings.moreGamesUrl = "http://example.org/games?from=evolve";
    w.Open();
    ASSERT_TRUE(w.Click("PrivacyLink"));
    ASSERT_TRUE(w.Click("MoreGamesLink"));
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.org/privacy",
                                                       "http://example.org/games?from=evolve"}));
}

TEST(SettingsMenuTest, ALinkThatIsNotHttpOpensNothingAndLogsOneLine) {
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "", "ftp://example.org/",
                            "--help"}) {
        SCOPED_TRACE(url);
        SettingsWorld w;
        RecordingLauncher launcher;
        XdgUrlOpener opener(launcher);
        w.engine.SetService<UrlOpener>(&opener);
        w.settings.moreGamesUrl = url;
        w.Open();
        // Starts after the panel is open, so that only lines logged by the click are counted.
        LogCapture log;
        ASSERT_TRUE(w.Click("MoreGamesLink"));
        EXPECT_TRUE(launcher.Runs().empty());
        EXPECT_TRUE(launcher.Starts().empty());
        EXPECT_EQ(log.Lines().size(), 1u);
    }
}

// The browser says in the settings what a closed tab cannot do; the desktop has nothing to say.
TEST(SettingsMenuTest, ThePlatformsRemindersNoteShowsInThePanelOnlyWhereItHasOne) {
    SettingsWorld desktop;
    desktop.Open();
    // Checked with the panel open, so the note is missing because the text is empty and not
    // because the panel is hidden.
    EXPECT_FALSE(desktop.Find("RemindersNote"));
    SettingsWorld browser("Reminders show only while this tab is open");
    browser.Open();
    SceneObject* note = browser.Find("RemindersNote");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetComponent<Text>()->GetText(), "Reminders show only while this tab is open");
}

TEST(SettingsMenuTest, TheGearOpensAModalPanelAndItsCloseButtonShutsIt) {
    SettingsWorld w;
    w.Open();
    ASSERT_TRUE(w.Find("SettingsPanel"));
    // The panel takes every press, so nothing under it reaches the board.
    Vec2 corner = w.engine.WorldToScreen(Vec3(2, -8, 0));
    EXPECT_NE(w.engine.Ui().HitTest(corner), nullptr);
    ASSERT_TRUE(w.Click("CloseSettings"));
    EXPECT_FALSE(w.Find("SettingsPanel"));
    // Nothing is hit once the panel is gone, which shows that the earlier hit came from the panel
    // and not from other UI at that point.
    EXPECT_EQ(w.engine.Ui().HitTest(corner), nullptr);
}

}  // namespace
}  // namespace evolve
