/*
 * Plays named sounds and one looping music track through SDL_mixer. The first use of a name
 * converts its samples to the device's format and caches the chunk, while a worker thread has the
 * art library make its sounds ahead of time. That worker runs only once both a device is open and
 * a library is set, in either order. Channel 0 carries the music; the others carry sounds, each
 * with the source that started it, so that Stop can find them.
 */
#include "engine/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/Art.h"
#include "platform/Log.h"
#include "platform/Threads.h"

namespace evolve {

namespace {
constexpr int kChannels = 16;
constexpr int kMusicChannel = 0;  // reserved: sounds never take it

// The error_code overload keeps exists from throwing: a path that cannot be examined counts as
// absent.
bool Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// Whether any sound output could exist: a sound server's socket or a sound card. Without
// either, asking the real drivers only fills stderr with the sound libraries' own complaints.
bool SoundOutputMayExist() {
#ifdef __EMSCRIPTEN__
    return true;  // the browser's audio context: the page resumes it on the first gesture
#endif
    // An explicitly chosen driver or sound server counts as possible output without looking for
    // sockets or cards.
    if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver) return true;
    if (std::getenv("PULSE_SERVER")) return true;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        std::string dir = run;
        if (Exists(dir + "/pulse/native") || Exists(dir + "/pipewire-0")) return true;
    }
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    if (!cards || !std::getline(cards, first)) return false;
    return first.find("no soundcards") == std::string::npos;
}
}  // namespace

struct SdlAudio::Impl {
    struct Clip {
        std::vector<uint8_t> data;  // in the device's format; the chunk points into it
        Mix_Chunk* chunk = nullptr;
    };

    bool subsystem = false;
    bool open = false;
    std::string driver;
    const ArtLibrary* art = nullptr;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    std::unordered_map<std::string, Clip> clips;
    // Indexed by channel. An entry outlives its sound until the channel is reused or stopped.
    std::vector<const void*> owners = std::vector<const void*>(kChannels, nullptr);
    std::string music;
    // Makes the library's sounds ahead of their first use, off the main thread; only with
    // an open device, so a silent run never makes them.
    std::thread maker;
    std::atomic<bool> stopMaking{false};

    void StartMaking() {
        // Assigning to a thread that is still joinable would terminate the program, so the old
        // worker is joined first; only then may the stop flag be cleared, or that worker could
        // miss it.
        StopMaking();
        // Without threads every sound is made when it first plays.
        if (!open || !art || !kThreads) return;
        stopMaking = false;
        const ArtLibrary* library = art;
        maker = std::thread(
            [this, library] { library->MakeSounds([this] { return stopMaking.load(); }); });
    }
    // Waits until MakeSounds returns, which depends on how soon it polls the flag. Does nothing
    // more when no worker was started.
    void StopMaking() {
        stopMaking = true;
        if (maker.joinable()) maker.join();
    }

    bool TryOpen() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        subsystem = true;
        if (Mix_OpenAudio(SoundArt::kSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystem = false;
            return false;
        }
        return true;
    }

    void Open() {
        if (open) return;
        bool mayExist = SoundOutputMayExist();
        open = mayExist && TryOpen();
        if (!open) {
            // The reason is copied before the second attempt, which can overwrite SDL's error
            // text.
            std::string why = mayExist ? SDL_GetError() : "no sound card or sound server";
            // Override priority makes the hint win over an SDL_AUDIODRIVER environment variable.
            // With the dummy driver open is true, so playback runs as usual but unheard.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            open = TryOpen();
            Log::Warn("Audio: no sound device (" + why + "); " +
                      (open ? std::string("going on silently") : std::string("sound is off")));
        }
        if (!open) return;
        // ChunkFor converts to the format the device really has, so it is asked for here.
        Mix_QuerySpec(&frequency, &format, &channels);
        Mix_AllocateChannels(kChannels);
        // Keeps channel 0 out of the search that Mix_PlayChannel(-1) makes, leaving it 1 to 15.
        Mix_ReserveChannels(1);
        Mix_Volume(kMusicChannel, MIX_MAX_VOLUME / 3);
        const char* d = SDL_GetCurrentAudioDriver();
        driver = d ? d : "";
    }

    // The order matters: the worker uses this object's flag, playing channels read the clips'
    // bytes, and chunks are freed while the mixer is still open. The sample vectors go last, with
    // the members.
    ~Impl() {
        StopMaking();
        if (open) {
            Mix_HaltChannel(-1);
            for (auto& [name, clip] : clips) {
                if (clip.chunk) Mix_FreeChunk(clip.chunk);
            }
            Mix_CloseAudio();
        }
        if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    Mix_Chunk* ChunkFor(const std::string& name) {
        auto it = clips.find(name);
        if (it != clips.end()) return it->second.chunk;
        Clip& clip = clips[name];  // also remembers names that failed, so they log once
        const SoundArt* sound = art ? art->Sound(name) : nullptr;
        if (!sound || sound->samples.empty()) {
            Log::Warn("Audio: no sound named \"" + Log::Sanitize(name, 64) + "\"");
            return nullptr;
        }
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, SoundArt::kSampleRate, format, Uint8(channels),
                              frequency) < 0) {
            Log::Warn("Audio: cannot convert \"" + name + "\": " + SDL_GetError());
            return nullptr;
        }
        size_t bytes = sound->samples.size() * sizeof(int16_t);
        // SDL converts in place, so the buffer needs room for the largest intermediate step. For
        // example, 1000 mono samples take 2000 bytes; going to stereo at the same rate and format,
        // len_mult is 2 and the buffer 4000.
        clip.data.resize(bytes * size_t(cvt.len_mult > 0 ? cvt.len_mult : 1));
        std::memcpy(clip.data.data(), sound->samples.data(), bytes);
        if (cvt.needed) {
            cvt.buf = clip.data.data();
            cvt.len = int(bytes);
            if (SDL_ConvertAudio(&cvt) != 0) {
                Log::Warn("Audio: cannot convert \"" + name + "\": " + SDL_GetError());
                return nullptr;
            }
            bytes = size_t(cvt.len_cvt);
        }
        clip.data.resize(bytes);
        // The chunk borrows the bytes without copying them, so it is made after the last resize
        // and the vector must not change from here on.
        clip.chunk = Mix_QuickLoad_RAW(clip.data.data(), Uint32(bytes));
        return clip.chunk;
    }
};

SdlAudio::SdlAudio() : impl_(std::make_unique<Impl>()) {}
SdlAudio::~SdlAudio() = default;

void SdlAudio::Open() {
    impl_->Open();
    // A finished worker stays joinable until it is joined, so calling Open again does not start
    // the making over.
    if (!impl_->maker.joinable()) impl_->StartMaking();
}
bool SdlAudio::IsOpen() const {
    return impl_->open;
}
const std::string& SdlAudio::Driver() const {
    return impl_->driver;
}
void SdlAudio::SetArt(const ArtLibrary* art) {
    // The worker reads the old library, so it must have ended before the pointer changes.
    impl_->StopMaking();
    impl_->art = art;
    impl_->StartMaking();
}

void SdlAudio::Play(const AudioClip& clip, bool loop, const void* source) {
    if (!impl_->open || clip.name.empty()) return;
    Mix_Chunk* chunk = impl_->ChunkFor(clip.name);
    if (!chunk) return;
    // Takes a free unreserved channel. When all 15 are busy the result is -1 and the sound is
    // dropped.
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch >= 0 && ch < kChannels) impl_->owners[size_t(ch)] = source;
}

void SdlAudio::Stop(const void* source) {
    if (!impl_->open) return;
    // Starts at 1 so that the music is left alone.
    for (int ch = 1; ch < kChannels; ++ch) {
        if (impl_->owners[size_t(ch)] != source) continue;
        Mix_HaltChannel(ch);
        impl_->owners[size_t(ch)] = nullptr;
    }
}

void SdlAudio::SetMusic(const std::string& name, bool on) {
    if (!impl_->open) return;
    if (!on) {
        // Switching off a track that is no longer the current one changes nothing, so a late "off"
        // cannot silence its successor. An empty name stops whatever plays.
        if (name.empty() || name == impl_->music) {
            Mix_HaltChannel(kMusicChannel);
            impl_->music.clear();
        }
        return;
    }
    // Asking again for the running track lets it play on instead of restarting it.
    if (name == impl_->music && Mix_Playing(kMusicChannel)) return;
    Mix_Chunk* chunk = impl_->ChunkFor(name);
    // A name without a usable sound leaves the current music playing.
    if (!chunk) return;
    Mix_PlayChannel(kMusicChannel, chunk, -1);
    impl_->music = name;
}

int SdlAudio::PlayingChannels() const {
    if (!impl_->open) return 0;
    int n = 0;
    for (int ch = 1; ch < kChannels; ++ch) n += Mix_Playing(ch) ? 1 : 0;
    return n;
}

bool SdlAudio::MusicPlaying() const {
    return impl_->open && Mix_Playing(kMusicChannel);
}
const std::string& SdlAudio::MusicName() const {
    return impl_->music;
}

}  // namespace evolve
