#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
        // A block of fully opaque pixels inside a blended texture (texture pixels; empty
        // when there is none worth it): copied without blending, which is much cheaper.
        SDL_Rect solid{0, 0, 0, 0};
        bool blended = true;  // false: every pixel opaque, copied without blending throughout
    };
    // Where a UI image lands: its texture of w x h device pixels at device pixel (x, y).
    struct ImagePlace {
        const Tex* tex = nullptr;
        int x = 0, y = 0, w = 0, h = 0;
        bool whole = false;  // drawn whole (no fill share)
    };
    // One UI element to draw, with the scroll view clip it sits in.
    struct UiItem {
        const SceneObject* object;
        const Image* image;  // null when its image is not drawn
        const RawImage* raw;
        const Text* text;
        Rect rect;
        bool clipped;
        SDL_Rect clip;
        float fade;  // the opacity its UiFade ancestors leave it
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

    // Clears to the background first, unless the first sprite covers the whole view with
    // opaque pixels anyway.
    void DrawWorld(Engine& engine, const Camera& camera, Color background);
    void Clear(Color background);
    void DrawParticles(Engine& engine, const Camera& camera);
    // The UI elements to draw this frame (before the world, which skips what the UI's
    // largest opaque block covers), then their drawing.
    void CollectUi(Engine& engine);
    void DrawUi();
    Color ImageColor(const SceneObject& object, const Image& image) const;
    Color ItemColor(const UiItem& item) const;
    ImagePlace PlaceImage(const Image& image, const Rect& rect, Color color);
    // hole (device pixels, may be empty): left undrawn, as the next element covers it with
    // opaque pixels.
    void DrawImage(const Image& image, const Rect& rect, Color color, const SDL_Rect& hole);
    // Copies the part src of a texture (device pixels) to device pixel (x, y) plus src's
    // offset, its solid block without blending, and nothing inside hole.
    void CopyPart(const Tex& tex, SDL_Rect src, int x, int y, const SDL_Rect& hole);
    void DrawRadial(SDL_Texture* texture, const SDL_FRect& dst, float fill);
    void DrawRaw(const RawImage& raw, const Rect& rect, float fade);
    void DrawText(const Text& text, const SceneObject& object, const Rect& rect, float fade);
    // Copies a texture of exactly w x h device pixels centred at a canvas point.
    void Blit(const Tex& tex, int w, int h, Vec2 centre, double angle = 0,
              SDL_RendererFlip flip = SDL_FLIP_NONE);
    const Tex& SpriteEntry(const std::string& name, int w, int h, Color color,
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
    bool cleared_ = false;  // this frame's background is down
    SDL_Rect cover_{0, 0, 0, 0};  // device pixels the UI covers with opaque pixels this frame
    std::vector<UiItem> uiItems_;
};

}  // namespace evolve
