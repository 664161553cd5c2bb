#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"

namespace evolve {

// How a sprite is drawn when it is made in code. The front end turns a description into
// pixels; nothing here knows about SDL.
enum class ArtShape {
    None,      // only the emoji and the label
    Rounded,   // a rounded panel with a vertical gradient and a gloss band
    Circle,    // a disc with a gradient
    Ring,      // a circle outline (radial fill backgrounds)
    Bubble,    // a see-through sphere with highlights
    Coin,      // a gold coin with a rim
    Diamond,   // a cut gem with facets
    Figure,    // a little worker with a hard hat
    Spark,     // a soft glow with a four-pointed twinkle (particles)
    Backdrop,  // a full-area gradient with a pattern (scene backgrounds)
    Vehicle,   // a drawn car (when no emoji font is installed)
    Hexagon,   // a flat-topped hexagon filling the whole picture, with a bevelled rim
};

// The decoration of a Backdrop.
enum class ArtPattern { None, Dots, Stripes, Stars, Hills };

// Where the label text sits: a small round badge in the corner (level numbers) or the middle.
enum class LabelPlace { Badge, Center };

struct SpriteArt {
    ArtShape shape = ArtShape::Rounded;
    Color fill{1, 1, 1, 1};     // top of the gradient
    Color fill2{1, 1, 1, 1};    // bottom of the gradient
    Color outline{0, 0, 0, 0};  // alpha 0: no outline
    // Sizes in pixels of the design size below (or of the canvas, for fixedBorder sprites).
    float outlineWidth = 4;
    float corner = 20;
    // Panels and buttons are stretched to any rect; their corners and outline keep their
    // canvas size instead of growing with the rect.
    bool fixedBorder = false;
    ArtPattern pattern = ArtPattern::None;
    Color patternColor{1, 1, 1, 0.12f};

    // An SVG document drawn instead of the shape and the emoji (the label still goes on top);
    // a document that does not parse falls back to them.
    std::string svg;
    std::string emoji;         // UTF-8, drawn centred over the shape (may be empty)
    float emojiScale = 0.72f;  // of the smaller side
    // Drawn instead of the emoji when no emoji font can show it.
    ArtShape fallback = ArtShape::Circle;

    std::string label;  // e.g. the level number
    LabelPlace labelPlace = LabelPlace::Badge;
    Color labelColor{1, 1, 1, 1};
    Color badgeColor{0.15f, 0.15f, 0.2f, 0.92f};

    Color tint{1, 1, 1, 1};  // multiplies the whole picture
    int width = 128;         // design size in pixels (aspect and border scale)
    int height = 128;
};

// A sound made in code: mono signed 16-bit samples at kSampleRate.
struct SoundArt {
    static constexpr int kSampleRate = 44100;
    std::vector<int16_t> samples;
    double Duration() const { return double(samples.size()) / kSampleRate; }
};

// A picture that arrived as pixels (a download): RGBA bytes, rows top first. The version moves
// on every change so the front end uploads it again.
struct TextureArt {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint64_t version = 0;
};

// Everything the game shows and plays, by name. The game fills it at start-up and registers it
// as an engine service; the front end reads it while drawing and playing.
class ArtLibrary {
public:
    static constexpr int kMaxSide = 2048;

    void AddSprite(std::string name, SpriteArt art);
    const SpriteArt* Sprite(std::string_view name) const;
    size_t SpriteCount() const { return sprites_.size(); }
    std::vector<std::string> SpriteNames() const;

    void AddSound(std::string name, SoundArt sound);
    // A sound made when first needed: by Sound() or, ahead of time, by MakeSounds().
    void AddSoundRecipe(std::string name, std::function<SoundArt()> make);
    // Makes the sound first if it is a recipe not made yet (or waits while another thread
    // makes it).
    const SoundArt* Sound(std::string_view name) const;
    std::vector<std::string> SoundNames() const;
    // Makes every sound not made yet; safe on another thread while this one reads sounds,
    // once the library is filled. `stop` (may be empty) is asked between sounds.
    void MakeSounds(const std::function<bool()>& stop = {}) const;

    // False (and a log line) when the size is out of range or does not match the bytes;
    // the texture under the key is then left as it was.
    bool SetTexture(std::string key, int width, int height, std::vector<uint8_t> rgba);
    const TextureArt* Texture(std::string_view key) const;
    void RemoveTexture(std::string_view key);

private:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class T>
    using Map = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

    Map<SpriteArt> sprites_;
    struct SoundEntry {
        std::function<SoundArt()> make;  // empty once made (or given made)
        mutable std::once_flag made;
        mutable SoundArt sound;
        const SoundArt& Get() const;
    };
    // Entries stay put (their sound is read by reference across threads).
    Map<std::unique_ptr<SoundEntry>> sounds_;
    Map<TextureArt> textures_;
    uint64_t nextTextureVersion_ = 1;
};

}  // namespace evolve
