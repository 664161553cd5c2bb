#pragma once

#include <memory>
#include <string>

#include "engine/Audio.h"

namespace evolve {

class ArtLibrary;

// Sounds and the music loop through SDL_mixer, from the samples the game made at start-up.
// Without a sound card it goes on with SDL's dummy driver (silent, but everything else
// behaves the same); only if even that fails does it drop sound altogether.
class SdlAudio : public AudioOutput {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the device. Logs one line when it falls back to silence.
    void Open();
    bool IsOpen() const;
    const std::string& Driver() const;
    // Where the sounds come from. With the device open, the library's sounds not made yet
    // are made on a thread of this object's own (joined when the art changes or this object
    // goes), so the library must outlive it.
    void SetArt(const ArtLibrary* art);

    void Play(const AudioClip& clip, bool loop, const void* source) override;
    void Stop(const void* source) override;
    void SetMusic(const std::string& name, bool on) override;

    int PlayingChannels() const;  // sound channels busy now (music not counted)
    bool MusicPlaying() const;
    const std::string& MusicName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace evolve
