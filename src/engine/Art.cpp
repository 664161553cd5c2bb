/*
 * Stores sprites, sounds and textures by name and hands them out as pointers into its own maps,
 * null for an unknown name. Sounds may be recipes that run on first use, while textures can be
 * replaced or removed at any time and carry a version number to show it.
 */
#include "engine/Art.h"

#include <algorithm>

#include "platform/Log.h"

namespace evolve {

namespace {
// The maps have no defined order; sorting makes the name lists the same on every run.
template <class Map>
std::vector<std::string> SortedKeys(const Map& map) {
    std::vector<std::string> out;
    out.reserve(map.size());
    for (const auto& [name, value] : map) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

void ArtLibrary::AddSprite(std::string name, SpriteArt art) {
    if (art.width < 1 || art.height < 1 || art.width > kMaxSide || art.height > kMaxSide) {
        Log::Warn("Art: sprite \"" + name + "\" has a design size of " + std::to_string(art.width) +
                  "x" + std::to_string(art.height) + "; using 128x128");
        art.width = art.height = 128;
    }
    sprites_[std::move(name)] = std::move(art);
}

const SpriteArt* ArtLibrary::Sprite(std::string_view name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : &it->second;
}

std::vector<std::string> ArtLibrary::SpriteNames() const {
    return SortedKeys(sprites_);
}

void ArtLibrary::AddSound(std::string name, SoundArt sound) {
    auto entry = std::make_unique<SoundEntry>();
    entry->sound = std::move(sound);
    // Adding a name again destroys the old entry, and with it any sound reference already handed
    // out.
    sounds_[std::move(name)] = std::move(entry);
}

void ArtLibrary::AddSoundRecipe(std::string name, std::function<SoundArt()> make) {
    auto entry = std::make_unique<SoundEntry>();
    entry->make = std::move(make);
    sounds_[std::move(name)] = std::move(entry);
}

const SoundArt& ArtLibrary::SoundEntry::Get() const {
    // The once flag lets a single thread run the recipe while others asking for the same sound
    // wait. If the recipe throws, the flag stays unset and the next call tries again.
    std::call_once(made, [this] {
        // Sounds added ready-made have no recipe and keep their samples.
        if (make) sound = make();
    });
    return sound;
}

const SoundArt* ArtLibrary::Sound(std::string_view name) const {
    auto it = sounds_.find(name);
    return it == sounds_.end() ? nullptr : &it->second->Get();
}

void ArtLibrary::MakeSounds(const std::function<bool()>& stop) const {
    for (const auto& [name, entry] : sounds_) {
        // Asked before each entry, so a recipe already running is finished before the loop stops.
        if (stop && stop()) return;
        entry->Get();
    }
}

std::vector<std::string> ArtLibrary::SoundNames() const {
    return SortedKeys(sounds_);
}

bool ArtLibrary::SetTexture(std::string key, int width, int height, std::vector<uint8_t> rgba) {
    // The sides are checked before they are multiplied, which bounds the product: 2048 by 2048
    // needs 16777216 bytes.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        rgba.size() != size_t(width) * size_t(height) * 4) {
        Log::Warn("Art: texture \"" + Log::Sanitize(key, 128) + "\" rejected (" +
                  std::to_string(width) + "x" + std::to_string(height) + ", " +
                  std::to_string(rgba.size()) + " bytes)");
        return false;
    }
    // Reuses the entry of a known key, so a pointer from Texture() stays valid and sees the new
    // pixels.
    TextureArt& t = textures_[std::move(key)];
    t.width = width;
    t.height = height;
    t.rgba = std::move(rgba);
    // The counter is shared by all textures, so a key that is removed and set again gets a new
    // version, not an old one.
    t.version = nextTextureVersion_++;
    return true;
}

const TextureArt* ArtLibrary::Texture(std::string_view key) const {
    auto it = textures_.find(key);
    return it == textures_.end() ? nullptr : &it->second;
}

void ArtLibrary::RemoveTexture(std::string_view key) {
    auto it = textures_.find(key);
    if (it != textures_.end()) textures_.erase(it);
}

}  // namespace evolve
