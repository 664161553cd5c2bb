#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"

namespace evolve {

// A sound the art layer synthesises, known by name; its duration drives "is playing".
struct AudioClip {
    std::string name;
    double duration = 0.3;
    bool operator==(const AudioClip&) const = default;
};

// Where sounds go. The default is silent; the SDL front end plays them.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Play(const AudioClip& /*clip*/, bool /*loop*/, const void* /*source*/) {}
    virtual void Stop(const void* /*source*/) {}
    virtual void SetMusic(const std::string& /*name*/, bool /*on*/) {}
};

// Plays clips. "Is playing" follows clip durations in game time (one-shots included), so it
// behaves the same headless and with a sound card.
class AudioSource : public Component {
    EVOLVE_COMPONENT(AudioSource)
public:
    AudioClip clip;
    bool loop = false;
    // Background music: Play and Stop go to the output's music channel (quieter, and never
    // taking a channel from the effects); it loops.
    bool music = false;

    void PlayOneShot(const AudioClip& c);
    void Play();
    void Stop();
    bool IsPlaying() const;
    // A loop must not outlive its source (the music of a scene that was replaced).
    void OnDestroy() override;
    int PlayCount() const { return playCount_; }
    const std::string& LastPlayed() const { return lastPlayed_; }

private:
    double playingUntil_ = -1;
    bool looping_ = false;
    int playCount_ = 0;
    std::string lastPlayed_;
};

}  // namespace evolve
