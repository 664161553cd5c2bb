#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/Math.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "engine/sdl/PixelBuffer.h"
#include "engine/sdl/TextRaster.h"
#include "engine/ui/Ui.h"

namespace evolve {

class ArtLibrary;
class Camera;
class Engine;
class SceneObject;
struct SpriteArt;

// Draws one engine frame into an SDL renderer whose logical size is the UI canvas: the world
// through the main camera, particle bursts, then every canvas. Sprites and texts become
// textures of exactly the size they are drawn at (so drawing is a plain copy, which the
// software renderer does fastest) and are kept while they are in use. Window and screenshots
// share this code.
class Painter {
public:
    explicit Painter(SDL_Renderer* renderer);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void Draw(Engine& engine);
    RenderStats Stats() const;
    TextRaster& Raster() { return text_; }
    // Bakes a sprite into a new surface (the window icon); the caller frees it.
    SDL_Surface* SpriteSurface(const ArtLibrary* art, const std::string& name, int side);

private:
    struct SpriteKey {
        std::string name;
        int w, h;
        uint32_t color;
        bool operator==(const SpriteKey&) const = default;
    };
    struct SpriteKeyHash {
        size_t operator()(const SpriteKey& k) const;
    };
    struct Tex {
        SDL_Texture* texture = nullptr;
        long lastUsed = 0;
    };
    struct TextEntry {
        uint64_t owner = 0;  // creation id of the text's object
        uint64_t version = 0;
        std::string text;
        TextStyle style;
        Tex tex;
        int w = 0, h = 0;
        uint8_t alpha = 255;
    };
    struct RawEntry {
        uint64_t version = 0;
        Tex tex;
        int w = 0, h = 0;
    };

    void DrawWorld(Engine& engine, const Camera& camera);
    void DrawParticles(Engine& engine, const Camera& camera);
    void DrawUi(Engine& engine);
    void DrawImage(const Image& image, const Rect& rect, Color color);
    void DrawRadial(SDL_Texture* texture, const SDL_FRect& dst, float fill);
    void DrawRaw(const RawImage& raw, const Rect& rect, float fade);
    void DrawText(const Text& text, const SceneObject& object, const Rect& rect, float fade);
    // Copies a texture of exactly w x h device pixels centred at a canvas point.
    void Blit(SDL_Texture* texture, int w, int h, Vec2 centre, double angle = 0,
              SDL_RendererFlip flip = SDL_FLIP_NONE);
    SDL_Texture* SpriteTexture(const std::string& name, int w, int h, Color color,
                               const SpriteArt* fallback = nullptr);
    SDL_Texture* Upload(const PixelBuffer& pixels);
    const SpriteArt& ArtFor(const std::string& name, const SpriteArt* fallback);
    void Evict();

    SDL_Renderer* renderer_;
    TextRaster text_;
    const ArtLibrary* art_ = nullptr;
    float scale_ = 1;  // device pixels per canvas pixel
    Vec2 canvas_{540, 960};
    long frame_ = 0;
    RenderStats stats_;
    std::unordered_map<SpriteKey, Tex, SpriteKeyHash> sprites_;
    std::unordered_map<const Text*, TextEntry> texts_;
    std::unordered_map<std::string, RawEntry> raws_;
    std::unordered_set<std::string> reportedMissing_;
    const Button* pressed_ = nullptr;
};

}  // namespace evolve
