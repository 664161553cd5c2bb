/*
 * Tracks playback by game time and passes the sound itself to the engine's audio output. Effects
 * are played and stopped with this source as their handle; music goes by clip name.
 */
#include "engine/Audio.h"

#include <algorithm>

#include "engine/Engine.h"

namespace evolve {

void AudioSource::PlayOneShot(const AudioClip& c) {
    double now = GetEngine().Time().time;
    // Keeps the later end: a 0.3 s clip started during a 2 s one does not shorten it.
    playingUntil_ = std::max(playingUntil_, now + c.duration);
    ++playCount_;
    lastPlayed_ = c.name;
    GetEngine().Audio().Play(c, false, this);
}

void AudioSource::Play() {
    double now = GetEngine().Time().time;
    playingUntil_ = now + clip.duration;
    looping_ = loop;
    ++playCount_;
    lastPlayed_ = clip.name;
    if (music) {
        looping_ = true;
        GetEngine().Audio().SetMusic(clip.name, true);
        return;
    }
    GetEngine().Audio().Play(clip, loop, this);
}

void AudioSource::Stop() {
    playingUntil_ = -1;
    looping_ = false;
    if (music) {
        GetEngine().Audio().SetMusic(clip.name, false);
        return;
    }
    GetEngine().Audio().Stop(this);
}

void AudioSource::OnDestroy() {
    // Only loops are stopped; a one-shot may ring out.
    if (looping_) Stop();
}

bool AudioSource::IsPlaying() const {
    return looping_ || GetEngine().Time().time < playingUntil_;
}

}  // namespace evolve
