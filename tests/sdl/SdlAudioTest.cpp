// Sound through SDL_mixer on SDL's dummy driver: what plays, what stops, what is refused.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/Art.h"
#include "platform/Log.h"
#include "engine/sdl/SdlAudio.h"

namespace evolve {
namespace {

// Opens SdlAudio on generated sounds and checks it through its channel counts, its music state and
// the lines it logs. The fixture fills the art library and routes the log into gLog; each test
// then makes its own SdlAudio, gives it the art and opens it. Sounds belong to a source pointer,
// by which they are stopped, while music is held apart and addressed by name.
std::vector<std::string> gLog;
void Capture(std::string_view line) {
    gLog.emplace_back(line);
}

SoundArt Beep(double seconds) {
    SoundArt s;
    s.samples.resize(size_t(seconds * SoundArt::kSampleRate));
    // A sawtooth that repeats after 100 samples and climbs from -15000 to 14700, well within 16
    // bits.
    for (size_t i = 0; i < s.samples.size(); ++i) s.samples[i] = int16_t((i % 100) * 300 - 15000);
    return s;
}

class SdlAudioTest : public ::testing::Test {
protected:
    ArtLibrary art;
    void SetUp() override {
        art.AddSound("beep", Beep(2));
        art.AddSound("tune", Beep(1));
        gLog.clear();
        // Quiet mode does not keep lines from the capture: the tests below still find them in
        // gLog.
        Log::SetQuiet(true);
        Log::SetCapture(Capture);
    }
    void TearDown() override {
        Log::SetCapture(nullptr);
        Log::SetQuiet(false);
    }
};

TEST_F(SdlAudioTest, ClipsPlayOnTheirOwnChannelsAndStopBySource) {
    SdlAudio audio;
    audio.SetArt(&art);
    audio.Open();
    ASSERT_TRUE(audio.IsOpen());
    // Only the addresses matter, as keys for Stop; the values are never read.
    int a = 0, b = 0;
    audio.Play(AudioClip{"beep", 2}, false, &a);
    audio.Play(AudioClip{"beep", 2}, true, &b);
    EXPECT_EQ(audio.PlayingChannels(), 2);
    audio.Stop(&b);  // only b's loop ends
    EXPECT_EQ(audio.PlayingChannels(), 1);
    audio.Stop(&a);
    EXPECT_EQ(audio.PlayingChannels(), 0);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(SdlAudioTest, MusicLoopsOnItsOwnChannelUntilSwitchedOff) {
    SdlAudio audio;
    audio.SetArt(&art);
    audio.Open();
    audio.SetMusic("tune", true);
    EXPECT_TRUE(audio.MusicPlaying());
    EXPECT_EQ(audio.MusicName(), "tune");
    int source = 0;
    audio.Stop(&source);  // a sound source never stops the music
    audio.SetMusic("tune", true);
    EXPECT_TRUE(audio.MusicPlaying());
    // The music is playing at this point, so this count leaves it out.
    EXPECT_EQ(audio.PlayingChannels(), 0);
    audio.SetMusic("tune", false);
    EXPECT_FALSE(audio.MusicPlaying());
}

TEST_F(SdlAudioTest, AnUnknownSoundIsReportedOnceAndPlaysNothing) {
    SdlAudio audio;
    audio.SetArt(&art);
    audio.Open();
    for (int i = 0; i < 3; ++i) audio.Play(AudioClip{"nope", 1}, false, this);
    audio.SetMusic("nope", true);
    EXPECT_EQ(audio.PlayingChannels(), 0);
    EXPECT_FALSE(audio.MusicPlaying());
    // Three plays and one music request for the same name add up to a single line.
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_NE(gLog[0].find("nope"), std::string::npos);
}

TEST_F(SdlAudioTest, WithoutASoundDeviceItLogsOneLineAndGoesOnSilently) {
    // A driver that cannot open stands in for a machine without a sound card.
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied, because the setenv below may invalidate the pointer that getenv returned.
    std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        SdlAudio audio;
        audio.SetArt(&art);
        audio.Open();
        EXPECT_TRUE(audio.IsOpen());
        EXPECT_EQ(audio.Driver(), "dummy");
        int source = 0;
        audio.Play(AudioClip{"beep", 2}, false, &source);
        EXPECT_EQ(audio.PlayingChannels(), 1);
    }
    // SDL hints hold for the whole process, so one left on the driver choice would reach later
    // tests.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_NE(gLog[0].find("no sound device"), std::string::npos);
}

TEST_F(SdlAudioTest, AnOpenDeviceMakesTheSoundsAheadOnItsOwnThread) {
    // Atomic, since the recipe may run on another thread while this one polls the count.
    std::atomic<int> made{0};
    art.AddSoundRecipe("pop", [&made] {
        ++made;
        return Beep(0.5);
    });
    {
        SdlAudio audio;
        audio.Open();
        // Here the art arrives after Open, the reverse of the other tests, and the sounds must
        // still be made ahead.
        audio.SetArt(&art);
        ASSERT_TRUE(audio.IsOpen());
        // Waits for 5 seconds at most, 1000 naps of 5 ms, and stops as soon as the recipe has run.
        for (int i = 0; i < 1000 && made == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(made, 1) << "made without being played";
        int source = 0;
        audio.Play(AudioClip{"pop", 0.5}, false, &source);
        EXPECT_EQ(audio.PlayingChannels(), 1);
    }
    // Still one: playing the sound used the one made ahead and did not run the recipe again.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(gLog.empty());
}

}  // namespace
}  // namespace evolve
