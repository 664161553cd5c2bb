#include "engine/sdl/Painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Art.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "platform/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"
#include "engine/sdl/SpriteBaker.h"

namespace evolve {

namespace {

constexpr int kMaxTextureSide = 4096;
constexpr long kKeepUnusedFrames = 90;
constexpr size_t kSpriteBudget = 2000;

inline uint32_t Mix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

inline float Unit(uint32_t h) {
    return float(h >> 8) / float(1u << 24);
}

inline Color Darker(Color c, float k) {
    return Color{c.r * k, c.g * k, c.b * k, c.a};
}

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

int Side(float canvasPixels, float scale) {
    return std::min(kMaxTextureSide, int(std::lround(canvasPixels * scale)));
}

}  // namespace

size_t Painter::SpriteKeyHash::operator()(const SpriteKey& k) const {
    size_t h = std::hash<std::string>{}(k.name);
    h ^= Mix32(uint32_t(k.w) * 73856093u ^ uint32_t(k.h) * 19349663u ^ k.color) + 0x9e3779b9 +
         (h << 6) + (h >> 2);
    return h;
}

Painter::Painter(SDL_Renderer* renderer) : renderer_(renderer) {}

Painter::~Painter() {
    for (auto& [key, t] : sprites_) SDL_DestroyTexture(t.texture);
    for (auto& [key, e] : texts_) {
        if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
    }
    for (auto& [key, e] : raws_) {
        if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
    }
}

RenderStats Painter::Stats() const {
    RenderStats s = stats_;
    s.textures = sprites_.size() + raws_.size();
    for (const auto& [key, e] : texts_) s.textures += e.tex.texture ? 1 : 0;
    return s;
}

void Painter::Draw(Engine& engine) {
    ++frame_;
    ++stats_.frames;
    art_ = engine.Service<ArtLibrary>();
    canvas_ = engine.ScreenSize();
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    scale_ = sx > 0 ? sx : 1;

    Camera* camera = engine.MainCamera();
    Color bg = camera ? camera->background : Color{0, 0, 0, 1};
    auto byte = [](float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    bool letterboxed = std::fabs(float(ow) - canvas_.x * scale_) > 0.5f ||
                       std::fabs(float(oh) - canvas_.y * scale_) > 0.5f;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    if (letterboxed) {
        // The bars around the portrait view stay darker than any scene.
        SDL_SetRenderDrawColor(renderer_, 6, 6, 10, 255);
        SDL_RenderClear(renderer_);
        SDL_SetRenderDrawColor(renderer_, byte(bg.r), byte(bg.g), byte(bg.b), 255);
        SDL_RenderFillRect(renderer_, nullptr);
    } else {
        SDL_SetRenderDrawColor(renderer_, byte(bg.r), byte(bg.g), byte(bg.b), 255);
        SDL_RenderClear(renderer_);
    }
    if (camera && camera->orthographicSize > 0) {
        DrawWorld(engine, *camera);
        DrawParticles(engine, *camera);
    }
    DrawUi(engine);
    SDL_RenderSetClipRect(renderer_, nullptr);
    Evict();
}

void Painter::Blit(SDL_Texture* texture, int w, int h, Vec2 centre, double angle,
                   SDL_RendererFlip flip) {
    if (!texture) return;
    // Whole device pixels, so the copy is one to one.
    float x = std::round(centre.x * scale_ - float(w) * 0.5f) / scale_;
    float y = std::round(centre.y * scale_ - float(h) * 0.5f) / scale_;
    SDL_FRect dst{x, y, float(w) / scale_, float(h) / scale_};
    if (angle == 0 && flip == SDL_FLIP_NONE)
        SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
    else
        SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, angle, nullptr, flip);
    ++stats_.draws;
}

void Painter::DrawWorld(Engine& engine, const Camera& camera) {
    struct Item {
        int layer, order;
        float z;
        size_t seq;
        const SceneObject* object;
        const SpriteRenderer* renderer;
    };
    std::vector<Item> items;
    const std::vector<SceneObject*>& objects = engine.Objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const SceneObject* o = objects[i];
        if (o->IsDestroyed()) continue;
        const SpriteRenderer* sr = o->GetComponent<SpriteRenderer>();
        if (!sr || !sr->Enabled() || sr->sprite.empty() || !o->ActiveInHierarchy()) continue;
        items.push_back({sr->sortingLayer, sr->order, o->Position().z, i, o, sr});
    }
    // Farther from the camera (larger z) first, as an orthographic camera looking down +z sees.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;
        return a.seq < b.seq;
    });
    float ppu = canvas_.y / (2 * camera.orthographicSize);
    for (const Item& it : items) {
        const SpriteRenderer& sr = *it.renderer;
        if (sr.color.a <= 0.002f) continue;
        Vec3 scale = it.object->LossyScale();
        Quat q = it.object->Rotation();
        Vec3 ax = q * Vec3(1, 0, 0), ay = q * Vec3(0, 1, 0);
        float lx = glm::length(Vec2(ax)), ly = glm::length(Vec2(ay));
        float wc = std::fabs(sr.size.x * scale.x) * lx * ppu;
        float hc = std::fabs(sr.size.y * scale.y) * ly * ppu;
        Vec2 c = camera.WorldToScreen(it.object->Position(), canvas_);
        float reach = 0.75f * std::max(wc, hc);
        if (c.x + reach < 0 || c.x - reach > canvas_.x || c.y + reach < 0 ||
            c.y - reach > canvas_.y)
            continue;
        int w = Side(wc, scale_), h = Side(hc, scale_);
        if (w < 1 || h < 1) continue;
        double angle = lx > 1e-4f ? -glm::degrees(std::atan2(ax.y, ax.x)) : 0.0;
        if (std::fabs(angle) < 0.01) angle = 0;
        int flip = (scale.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (scale.y < 0 ? SDL_FLIP_VERTICAL : 0);
        Blit(SpriteTexture(sr.sprite, w, h, sr.color), w, h, c, angle, SDL_RendererFlip(flip));
    }
}

void Painter::DrawParticles(Engine& engine, const Camera& camera) {
    float ppu = canvas_.y / (2 * camera.orthographicSize);
    for (const SceneObject* o : engine.Objects()) {
        if (o->IsDestroyed()) continue;
        const ParticleSystem* ps = o->GetComponent<ParticleSystem>();
        if (!ps || !ps->Enabled() || ps->duration <= 0 || !o->ActiveInHierarchy()) continue;
        double elapsed = ps->Elapsed();
        if (elapsed < 0 || elapsed >= ps->duration) continue;
        float t = float(elapsed / ps->duration);
        Vec3 origin = o->Position();
        uint32_t seed = Mix32(uint32_t(o->CreationId()));
        int count = std::clamp(ps->count, 0, 200);
        for (int i = 0; i < count; ++i) {
            uint32_t h1 = Mix32(seed + uint32_t(i) * 3u), h2 = Mix32(h1), h3 = Mix32(h2);
            float angle = 6.2831853f * (float(i) + 0.8f * (Unit(h1) - 0.5f)) / float(count);
            // Fast out, slowing down, fading and shrinking: a short pop.
            float dist = ps->speed * (0.55f + 0.6f * Unit(h2)) * float(elapsed) * (1 - 0.5f * t);
            Vec3 p = origin + Vec3(std::cos(angle), std::sin(angle), 0) * dist;
            Vec2 c = camera.WorldToScreen(p, canvas_);
            float size = ps->particleSize * ppu * (1 - 0.55f * t) * (0.7f + 0.6f * Unit(h3));
            int side = Side(size, scale_);
            if (side < 1 || c.x < -size || c.y < -size || c.x > canvas_.x + size ||
                c.y > canvas_.y + size)
                continue;
            Color col = ps->color;
            col.a = std::round(col.a * (1 - t) * 8) / 8;  // few steps: few textures
            if (col.a <= 0) continue;
            Blit(SpriteTexture("particle", side, side, col, &DefaultParticleArt()), side, side, c);
        }
    }
}

void Painter::DrawUi(Engine& engine) {
    const Input& in = engine.GetInput();
    pressed_ = nullptr;
    if (in.RawHeld() && in.UiOwnsPress()) {
        if (SceneObject* hit = engine.Ui().HitTest(in.ScreenPosition()))
            pressed_ = hit->GetComponentInParents<Button>();
    }
    Rect screen{0, 0, canvas_.x, canvas_.y};
    bool clipping = false;
    SDL_Rect clipRect{0, 0, 0, 0};
    for (const SceneObject* o : engine.Ui().DrawOrder()) {
        const UiRect* r = o->GetComponent<UiRect>();
        if (!r) continue;
        const Image* image = o->GetComponent<Image>();
        const RawImage* raw = o->GetComponent<RawImage>();
        const Text* text = o->GetComponent<Text>();
        bool drawImage = image && image->Enabled();
        bool drawRaw = raw && raw->Enabled();
        bool drawText = text && text->Enabled() && !text->GetText().empty();
        if (!drawImage && !drawRaw && !drawText) continue;
        // In few steps, so a fade makes few textures.
        float fade = std::round(FadeOf(*o) * 16) / 16;
        if (fade <= 0) continue;
        Rect rect = r->ScreenRect();
        // Scroll views show only what lies inside them.
        Rect clip = screen;
        bool clipped = false;
        for (const SceneObject* a = o->Parent(); a; a = a->Parent()) {
            if (!a->GetComponent<ScrollView>()) continue;
            if (const UiRect* ar = a->GetComponent<UiRect>())
                clip = Intersect(clip, ar->ScreenRect());
            clipped = true;
        }
        if (!Overlaps(rect, clip)) continue;
        SDL_Rect want{int(std::floor(clip.x)), int(std::floor(clip.y)), int(std::ceil(clip.w)),
                      int(std::ceil(clip.h))};
        if (clipped != clipping || (clipped && (want.x != clipRect.x || want.y != clipRect.y ||
                                                want.w != clipRect.w || want.h != clipRect.h))) {
            SDL_RenderSetClipRect(renderer_, clipped ? &want : nullptr);
            clipping = clipped;
            clipRect = want;
        }
        if (drawImage) {
            Color c = image->color;
            if (const Button* b = o->GetComponent<Button>()) {
                if (!b->CanClick())
                    c = Darker(c, 0.82f);
                else if (b == pressed_)
                    c = Darker(c, 0.72f);
            }
            c.a *= fade;
            DrawImage(*image, rect, c);
        }
        if (drawRaw) DrawRaw(*raw, rect, fade);
        if (drawText) DrawText(*text, *o, rect, fade);
    }
}

void Painter::DrawImage(const Image& image, const Rect& rect, Color color) {
    if (color.a <= 0.002f) return;
    float fill = image.Fill();
    if (image.fillMethod != FillMethod::None && fill <= 0) return;
    Rect r = rect;
    if (image.preserveAspect && !image.sprite.empty()) {
        const SpriteArt& a = ArtFor(image.sprite, nullptr);
        float aspect = float(a.width) / float(a.height);
        float w = std::min(r.w, r.h * aspect), h = w / aspect;
        r = Rect{r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
    }
    int w = Side(r.w, scale_), h = Side(r.h, scale_);
    if (w < 1 || h < 1) return;
    SDL_Texture* tex = SpriteTexture(image.sprite, w, h, color);
    if (!tex) return;
    int x0 = int(std::lround(r.x * scale_)), y0 = int(std::lround(r.y * scale_));
    auto copy = [&](SDL_Rect src) {
        SDL_FRect dst{float(x0 + src.x) / scale_, float(y0 + src.y) / scale_, float(src.w) / scale_,
                      float(src.h) / scale_};
        SDL_RenderCopyF(renderer_, tex, &src, &dst);
        ++stats_.draws;
    };
    if (image.fillMethod == FillMethod::None || fill >= 1) {
        copy(SDL_Rect{0, 0, w, h});
    } else if (image.fillMethod == FillMethod::Horizontal) {
        int fw = int(std::lround(float(w) * fill));
        if (fw > 0) copy(SDL_Rect{0, 0, fw, h});
    } else if (image.fillMethod == FillMethod::Vertical) {
        int fh = int(std::lround(float(h) * fill));
        if (fh > 0) copy(SDL_Rect{0, h - fh, w, fh});
    } else {
        DrawRadial(
            tex,
            SDL_FRect{float(x0) / scale_, float(y0) / scale_, float(w) / scale_, float(h) / scale_},
            fill);
    }
}

// A clockwise pie from twelve o'clock: triangles from the centre to points on the rect's edge.
void Painter::DrawRadial(SDL_Texture* texture, const SDL_FRect& dst, float fill) {
    const float kTau = 6.2831853f, start = -kTau / 4;
    float sweep = kTau * fill;
    std::vector<float> angles;
    int steps = std::max(2, int(std::ceil(48 * fill)));
    for (int k = 0; k <= steps; ++k) angles.push_back(start + sweep * float(k) / float(steps));
    float corner = std::atan2(dst.h, dst.w);
    for (float a : {-corner, corner, kTau / 2 - corner, kTau / 2 + corner, kTau - corner}) {
        float rel = a - start;
        while (rel < 0) rel += kTau;
        if (rel > 0 && rel < sweep) angles.push_back(start + rel);
    }
    std::sort(angles.begin(), angles.end());
    float cx = dst.x + dst.w * 0.5f, cy = dst.y + dst.h * 0.5f;
    float hw = dst.w * 0.5f, hh = dst.h * 0.5f;
    auto vertex = [&](float x, float y) {
        return SDL_Vertex{SDL_FPoint{x, y}, SDL_Color{255, 255, 255, 255},
                          SDL_FPoint{(x - dst.x) / dst.w, (y - dst.y) / dst.h}};
    };
    std::vector<SDL_Vertex> v;
    v.push_back(vertex(cx, cy));
    for (float a : angles) {
        float dx = std::cos(a), dy = std::sin(a);
        float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f,
                           std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
        v.push_back(vertex(cx + dx * t, cy + dy * t));
    }
    std::vector<int> indices;
    for (size_t k = 1; k + 1 < v.size(); ++k) {
        indices.insert(indices.end(), {0, int(k), int(k + 1)});
    }
    SDL_RenderGeometry(renderer_, texture, v.data(), int(v.size()), indices.data(),
                       int(indices.size()));
    ++stats_.draws;
}

void Painter::DrawRaw(const RawImage& raw, const Rect& rect, float fade) {
    const TextureArt* t = art_ ? art_->Texture(raw.texture) : nullptr;
    if (!t || raw.color.a * fade <= 0.002f) return;
    RawEntry& e = raws_[raw.texture];
    if (!e.tex.texture || e.version != t->version) {
        if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
        e.tex.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_STATIC, t->width, t->height);
        if (e.tex.texture) {
            SDL_UpdateTexture(e.tex.texture, nullptr, t->rgba.data(), t->width * 4);
            SDL_SetTextureBlendMode(e.tex.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(e.tex.texture, SDL_ScaleModeLinear);
        }
        e.version = t->version;
        e.w = t->width;
        e.h = t->height;
    }
    e.tex.lastUsed = frame_;
    if (!e.tex.texture) return;
    auto byte = [](float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    SDL_SetTextureColorMod(e.tex.texture, byte(raw.color.r), byte(raw.color.g), byte(raw.color.b));
    SDL_SetTextureAlphaMod(e.tex.texture, byte(raw.color.a * fade));
    SDL_FRect dst{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderCopyF(renderer_, e.tex.texture, nullptr, &dst);
    ++stats_.draws;
}

void Painter::DrawText(const Text& text, const SceneObject& object, const Rect& rect,
                       float fade) {
    Color c = text.GetColor();
    c.a *= fade;
    if (c.a <= 0.002f) return;
    TextStyle style;
    style.pixelSize = std::max(1, int(std::lround(float(text.FontSize()) * scale_)));
    style.bold = text.Bold();
    style.outline = text.Outline();
    style.color = Color{c.r, c.g, c.b, 1};
    style.align = text.Align();
    style.wrapWidth = text.Wrap() ? std::max(1, int(std::lround(rect.w * scale_))) : 0;
    TextEntry& e = texts_[&text];
    bool sameLayout = e.style.pixelSize == style.pixelSize && e.style.wrapWidth == style.wrapWidth;
    if (e.owner != object.CreationId() || e.version != text.Version() || !sameLayout) {
        const TextStyle& s = e.style;
        bool sameLook = e.owner == object.CreationId() && sameLayout && s.bold == style.bold &&
                        s.outline == style.outline && s.align == style.align &&
                        s.color == style.color && e.text == text.GetText();
        if (!sameLook) {
            // Only a real change of content or look costs a rasterisation; a fade does not.
            if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
            PixelBuffer px = text_.Render(text.GetText(), style);
            ++stats_.textRasters;
            e.tex.texture = px.Empty() ? nullptr : Upload(px);
            e.w = px.width;
            e.h = px.height;
            e.text = text.GetText();
            e.style = style;
            e.owner = object.CreationId();
            e.alpha = 255;
        }
        e.version = text.Version();
    }
    e.tex.lastUsed = frame_;
    if (!e.tex.texture) return;
    Uint8 alpha = Uint8(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
    if (alpha != e.alpha) {
        SDL_SetTextureAlphaMod(e.tex.texture, alpha);
        e.alpha = alpha;
    }
    float rx = rect.x * scale_, rw = rect.w * scale_;
    float x = style.align == TextAlign::Left    ? rx
              : style.align == TextAlign::Right ? rx + rw - float(e.w)
                                                : rx + (rw - float(e.w)) * 0.5f;
    float y = rect.y * scale_ + (rect.h * scale_ - float(e.h)) * 0.5f;
    SDL_FRect dst{std::round(x) / scale_, std::round(y) / scale_, float(e.w) / scale_,
                  float(e.h) / scale_};
    SDL_RenderCopyF(renderer_, e.tex.texture, nullptr, &dst);
    ++stats_.draws;
}

const SpriteArt& Painter::ArtFor(const std::string& name, const SpriteArt* fallback) {
    if (const SpriteArt* a = art_ ? art_->Sprite(name) : nullptr) return *a;
    if (fallback) return *fallback;
    if (reportedMissing_.insert(name).second)
        Log::Warn("Art: no sprite named \"" + Log::Sanitize(name, 64) +
                  "\"; drawing a placeholder");
    return MissingSpriteArt();
}

SDL_Texture* Painter::SpriteTexture(const std::string& name, int w, int h, Color color,
                                    const SpriteArt* fallback) {
    SpriteKey key{name, w, h, PackArgb(color)};
    auto it = sprites_.find(key);
    if (it != sprites_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    PixelBuffer px;
    if (name.empty()) {
        px = PixelBuffer(w, h, key.color);  // a plain coloured rect, as an image without sprite
    } else {
        px = BakeSprite(ArtFor(name, fallback), w, h, scale_, text_);
        Multiply(px, color);
    }
    ++stats_.spriteRasters;
    SDL_Texture* tex = Upload(px);
    sprites_.emplace(std::move(key), Tex{tex, frame_});
    return tex;
}

SDL_Texture* Painter::Upload(const PixelBuffer& px) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STATIC, px.width, px.height);
    if (!t) {
        if (reportedMissing_.insert("texture:" + std::string(SDL_GetError())).second)
            Log::Error(std::string("Render: cannot create a texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, px.pixels.data(), px.width * 4);
    bool opaque = std::all_of(px.pixels.begin(), px.pixels.end(),
                              [](uint32_t p) { return (p >> 24) == 255; });
    // Opaque pictures (backdrops) are copied without blending, which is much cheaper.
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return t;
}

SDL_Surface* Painter::SpriteSurface(const ArtLibrary* art, const std::string& name, int side) {
    art_ = art;
    PixelBuffer px = BakeSprite(ArtFor(name, nullptr), side, side, 1, text_);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < side; ++y) {
        std::copy(px.pixels.begin() + ptrdiff_t(y) * side,
                  px.pixels.begin() + ptrdiff_t(y + 1) * side,
                  reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                              size_t(y) * size_t(s->pitch)));
    }
    SDL_UnlockSurface(s);
    return s;
}

void Painter::Evict() {
    bool crowded = sprites_.size() > kSpriteBudget;
    if (!crowded && frame_ % 30 != 0) return;
    // Over budget (sizes that change every frame): keep only what this frame drew.
    long keepFrom = crowded ? frame_ : frame_ - kKeepUnusedFrames;
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        if (it->second.lastUsed < keepFrom) {
            SDL_DestroyTexture(it->second.texture);
            it = sprites_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.tex.lastUsed < frame_ - kKeepUnusedFrames) {
            if (it->second.tex.texture) SDL_DestroyTexture(it->second.tex.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = raws_.begin(); it != raws_.end();) {
        if (it->second.tex.lastUsed < frame_ - kKeepUnusedFrames) {
            if (it->second.tex.texture) SDL_DestroyTexture(it->second.tex.texture);
            it = raws_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace evolve
