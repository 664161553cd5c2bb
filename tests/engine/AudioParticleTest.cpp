// "Is playing" of sounds and particle bursts follows their durations in game time, headless or
// not.
#include <gtest/gtest.h>

#include "engine/ParticleSystem.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

// Checks that sounds and particle bursts count as playing for their duration in game time. The
// fixture attaches a RecordingOutput, which makes no sound and only notes the calls it gets, and
// runs one frame before each test. Tests then start something, step time in frames of 0.1 s and
// compare IsPlaying with the running total. A sound that runs out sends nothing to the output;
// only an explicit Stop does.
class RecordingOutput : public AudioOutput {
public:
    std::vector<std::string> calls;
    void Play(const AudioClip& clip, bool loop, const void*) override {
        calls.push_back("play " + clip.name + (loop ? " loop" : ""));
    }
    void Stop(const void*) override { calls.push_back("stop"); }
};

// Frames of 0.1 s; the checks sit between frame boundaries, never on one.
class Playing : public ::testing::Test {
protected:
    void SetUp() override {
        world.frameTime = 0.1;
        world.engine.SetAudio(&output);
        world.Frame();
    }
    // Detaches the output while both objects still exist. As output is declared before world, it
    // is also destroyed after it.
    void TearDown() override { world.engine.SetAudio(nullptr); }
    RecordingOutput output;
    TestWorld world;
};

TEST_F(Playing, SoundPlaysForItsDurationInGameTime) {
    auto* src = world.engine.CreateObject("Sfx")->AddComponent<AudioSource>();
    EXPECT_FALSE(src->IsPlaying());
    src->clip = {"merge", 0.35};
    src->Play();
    EXPECT_TRUE(src->IsPlaying());
    // Three frames make 0.3 s, short of 0.35; the fourth makes 0.4 s and ends the sound.
    world.Frames(3);
    EXPECT_TRUE(src->IsPlaying());
    world.Frame();
    EXPECT_FALSE(src->IsPlaying());
    EXPECT_EQ(src->PlayCount(), 1);
    EXPECT_EQ(src->LastPlayed(), "merge");
    EXPECT_EQ(output.calls, std::vector<std::string>{"play merge"});
}

TEST_F(Playing, OneShotsOverlapAndTheLongestDecides) {
    auto* src = world.engine.CreateObject("Sfx")->AddComponent<AudioSource>();
    src->PlayOneShot({"long", 0.55});
    world.Frame();
    // The short sound runs from 0.1 s to 0.15 s. The check at 0.4 s therefore rests on the long
    // one alone, which is over by the check at 0.6 s.
    src->PlayOneShot({"short", 0.05});
    world.Frames(3);
    EXPECT_TRUE(src->IsPlaying()) << "the long one still runs";
    world.Frames(2);
    EXPECT_FALSE(src->IsPlaying());
    EXPECT_EQ(src->PlayCount(), 2);
    // The last sound started counts here, not the one that ended last.
    EXPECT_EQ(src->LastPlayed(), "short");
}

TEST_F(Playing, LoopPlaysUntilStoppedAndPauseHoldsTime) {
    auto* music = world.engine.CreateObject("Music")->AddComponent<AudioSource>();
    music->clip = {"theme", 0.2};
    music->loop = true;
    music->Play();
    // Twenty frames are 2 s, ten times the length of the clip.
    world.Frames(20);
    EXPECT_TRUE(music->IsPlaying());
    music->Stop();
    EXPECT_FALSE(music->IsPlaying());

    auto* sfx = world.engine.CreateObject("Sfx")->AddComponent<AudioSource>();
    sfx->PlayOneShot({"coin", 0.15});
    world.engine.QueuePause(true);
    // Fifty frames would be 5 s of game time if the pause did not hold it. After the pause, two
    // frames make 0.2 s and outlast the 0.15 s sound.
    world.Frames(50);
    EXPECT_TRUE(sfx->IsPlaying()) << "no game time passes while paused";
    world.engine.QueuePause(false);
    world.Frames(2);
    EXPECT_FALSE(sfx->IsPlaying());
    EXPECT_EQ(output.calls, (std::vector<std::string>{"play theme loop", "stop", "play coin"}));
}

TEST_F(Playing, ParticleBurstPlaysForItsDuration) {
    auto* burst = world.engine.CreateObject("Burst")->AddComponent<ParticleSystem>();
    EXPECT_FALSE(burst->IsPlaying());
    // A negative elapsed time stands for not playing, both before the first Play and after Stop.
    EXPECT_LT(burst->Elapsed(), 0);
    burst->duration = 0.45;
    burst->Play();
    world.Frames(4);
    EXPECT_TRUE(burst->IsPlaying());
    // Compared with a tolerance because sums of 0.1 are not exact in floating point.
    EXPECT_NEAR(burst->Elapsed(), 0.4, 1e-9);
    world.Frame();
    EXPECT_FALSE(burst->IsPlaying());

    // A burst that has run out can be played again; this time Stop ends it at about 0.1 s, well
    // before its duration.
    burst->Play();
    world.Frame();
    burst->Stop();
    EXPECT_FALSE(burst->IsPlaying());
    EXPECT_LT(burst->Elapsed(), 0);
}

TEST_F(Playing, BurstSetToPlayOnCreateStartsWithItsObject) {
    SceneObject* tmpl = world.engine.CreateTemplate("BurstTemplate");
    auto* templBurst = tmpl->AddComponent<ParticleSystem>();
    templBurst->playOnCreate = true;
    templBurst->duration = 0.25;
    // The copy takes over playOnCreate and the duration from the template.
    SceneObject* copy = world.engine.Spawn(tmpl, Vec3(0, 0, 0), Quat(1, 0, 0, 0));
    auto* burst = copy->GetComponent<ParticleSystem>();
    EXPECT_FALSE(burst->IsPlaying()) << "not before its creation hook";
    world.Frame();
    EXPECT_TRUE(burst->IsPlaying());
    // Time counts from the creation hook in this very frame, so it is still zero. Three more
    // frames make 0.3 s, past the duration of 0.25.
    EXPECT_NEAR(burst->Elapsed(), 0, 1e-9);
    world.Frames(3);
    EXPECT_FALSE(burst->IsPlaying());
    // The template gets no creation hook, so its own burst does not start.
    EXPECT_FALSE(templBurst->IsPlaying());
}

}  // namespace
}  // namespace evolve::test
