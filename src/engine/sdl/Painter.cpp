/*
 * Paints one frame of an engine through an SDL renderer: world sprites, then particles, then the
 * UI. Sprites, texts and raw images are turned into textures once and kept in caches, stamped with
 * the frame that last used them so that Evict can drop the stale ones. The UI is collected before
 * anything is drawn, because its largest opaque block lets the world pass skip pixels that would
 * end up hidden. Sizes and positions are worked out in whole device pixels and divided by scale_
 * on the way to SDL, which multiplies them back.
 */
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

// Side limits both sides of a sprite texture to this, in device pixels.
constexpr int kMaxTextureSide = 4096;
constexpr long kKeepUnusedFrames = 90;
// Above this many sprite textures Evict stops waiting for entries to grow old.
constexpr size_t kSpriteBudget = 2000;

// Scrambles the bits so that neighbouring inputs give unrelated outputs. It holds no state: the
// same input gives the same output, which keeps a particle on its path from frame to frame.
inline uint32_t Mix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Maps a hash to the range from 0 up to but not including 1. The upper 24 bits fit a float
// exactly, so the largest result stays below 1; 0x80000000 gives 0.5.
inline float Unit(uint32_t h) {
    return float(h >> 8) / float(1u << 24);
}

inline Color Darker(Color c, float k) {
    return Color{c.r * k, c.g * k, c.b * k, c.a};
}

// Rects that do not meet give a width or height of 0, never a negative one.
Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Canvas units to whole device pixels: 33.4 at scale 1.5 is 50.1 and becomes 50. A result of 0
// tells callers there is nothing to draw.
int Side(float canvasPixels, float scale) {
    return std::min(kMaxTextureSide, int(std::lround(canvasPixels * scale)));
}

Uint8 Byte(float v) {
    return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// a minus b: up to four rects (above, below, left, right of their overlap).
int Subtract(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect out[4]) {
    SDL_Rect i;
    // An empty b, or one that misses a, leaves a whole. If b covers a, none of the tests below
    // holds and the count is 0. For a of 10 by 10 and b of 2 by 2 at (4, 4), the strips are 10x4
    // above, 10x4 below, 4x2 left and 4x2 right: 96 pixels, which is 100 less the 4 removed, with
    // no pixel drawn twice.
    if (b.w <= 0 || b.h <= 0 || !SDL_IntersectRect(&a, &b, &i)) {
        out[0] = a;
        return 1;
    }
    int n = 0;
    if (i.y > a.y) out[n++] = SDL_Rect{a.x, a.y, a.w, i.y - a.y};
    if (i.y + i.h < a.y + a.h) out[n++] = SDL_Rect{a.x, i.y + i.h, a.w, a.y + a.h - i.y - i.h};
    if (i.x > a.x) out[n++] = SDL_Rect{a.x, i.y, i.x - a.x, i.h};
    if (i.x + i.w < a.x + a.w) out[n++] = SDL_Rect{i.x + i.w, i.y, a.x + a.w - i.x - i.w, i.h};
    return n;
}

// The opaque middle of a picture whose edges blend (rounded corners, soft borders): the
// block around the centre that is opaque along the centre lines, stepped in from the
// corners until every pixel in it is opaque. Small pictures are not worth the split.
SDL_Rect SolidBlock(const PixelBuffer& px) {
    constexpr int kMinSide = 48;
    const int w = px.width, h = px.height;
    if (w < kMinSide || h < kMinSide) return {};
    auto opaque = [&px](int x, int y) { return (px.At(x, y) >> 24) == 255; };
    const int cx = w / 2, cy = h / 2;
    if (!opaque(cx, cy)) return {};
    // The four runs start at the centre and stop at the first pixel that is not fully opaque, so
    // the block begins as the widest cross-shaped reach.
    int l = cx, r = cx, t = cy, b = cy;
    while (l > 0 && opaque(l - 1, cy)) --l;
    while (r + 1 < w && opaque(r + 1, cy)) ++r;
    while (t > 0 && opaque(cx, t - 1)) --t;
    while (b + 1 < h && opaque(cx, b + 1)) ++b;
    auto rowOpaque = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            if (!opaque(x, y)) return false;
        return true;
    };
    auto columnOpaque = [&](int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            if (!opaque(x, y)) return false;
        return true;
    };
    // Each round takes one pixel off all four sides, so the loop ends at the latest when a side
    // falls below kMinSide: a run of 60 pixels can step in 6 times (48 left), and the seventh
    // gives 46 and no block. Once the border is opaque, the inside is still checked, because
    // callers copy the block without blending and skip what lies under it.
    for (int in = 0;; ++in) {
        int x0 = l + in, x1 = r - in, y0 = t + in, y1 = b - in;
        if (x1 - x0 + 1 < kMinSide || y1 - y0 + 1 < kMinSide) return {};
        if (!rowOpaque(y0, x0, x1) || !rowOpaque(y1, x0, x1) || !columnOpaque(x0, y0, y1) ||
            !columnOpaque(x1, y0, y1))
            continue;
        for (int y = y0 + 1; y < y1; ++y)
            if (!rowOpaque(y, x0 + 1, x1 - 1)) return {};  // see-through inside: no block
        return SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
}

}  // namespace

size_t Painter::SpriteKeyHash::operator()(const SpriteKey& k) const {
    size_t h = std::hash<std::string>{}(k.name);
    // Size and colour are mixed in because one sprite name is often cached in many sizes and
    // tints, which would all collide on the name alone.
    h ^= Mix32(uint32_t(k.w) * 73856093u ^ uint32_t(k.h) * 19349663u ^ k.color) + 0x9e3779b9 +
         (h << 6) + (h >> 2);
    return h;
}

Painter::Painter(SDL_Renderer* renderer) : renderer_(renderer) {}

// The textures belong to the renderer, which the painter does not own, so the painter must be
// destroyed before the renderer is.
Painter::~Painter() {
    for (auto& [key, t] : sprites_) SDL_DestroyTexture(t.texture);
    for (auto& [key, e] : texts_) {
        if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
    }
    for (auto& [key, e] : raws_) {
        if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
    }
}

// The texture count is taken from the caches at the time of the call. An empty text keeps a cache
// entry without a texture, so texts are tested one by one.
RenderStats Painter::Stats() const {
    RenderStats s = stats_;
    s.textures = sprites_.size() + raws_.size();
    for (const auto& [key, e] : texts_) s.textures += e.tex.texture ? 1 : 0;
    return s;
}

// The order matters. frame_ goes up first because cache entries are stamped with it; art_, canvas_
// and scale_ must be set before CollectUi, which already places and bakes images; and CollectUi
// must come before the world, since Blit reads the cover_ it finds. Evict runs last, when
// everything drawn in this frame carries the current stamp.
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
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // A canvas of 540 by 960 in an output of 1080 by 1920 has scale 2 and fits exactly. In 1080 by
    // 2400 the scale is still 2, but 2400 is not 1920, so there are bars. Half a pixel of
    // tolerance absorbs rounding.
    bool letterboxed = std::fabs(float(ow) - canvas_.x * scale_) > 0.5f ||
                       std::fabs(float(oh) - canvas_.y * scale_) > 0.5f;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    cleared_ = false;
    CollectUi(engine);
    if (letterboxed) {
        // The bars around the portrait view stay darker than any scene.
        SDL_SetRenderDrawColor(renderer_, 6, 6, 10, 255);
        // The clear reaches the whole output, bars included, while the fill below it is limited to
        // the viewport. Marking the frame as cleared keeps DrawWorld from calling Clear, which
        // would paint the bars in the background colour.
        SDL_RenderClear(renderer_);
        SDL_SetRenderDrawColor(renderer_, Byte(bg.r), Byte(bg.g), Byte(bg.b), 255);
        SDL_RenderFillRect(renderer_, nullptr);
        cleared_ = true;
    }
    if (camera && camera->orthographicSize > 0) DrawWorld(engine, *camera, bg);
    if (!cleared_) Clear(bg);  // no sprite at all
    if (camera && camera->orthographicSize > 0) DrawParticles(engine, *camera);
    DrawUi();
    SDL_RenderSetClipRect(renderer_, nullptr);
    Evict();
}

void Painter::Clear(Color bg) {
    SDL_SetRenderDrawColor(renderer_, Byte(bg.r), Byte(bg.g), Byte(bg.b), 255);
    SDL_RenderClear(renderer_);
    cleared_ = true;
}

void Painter::Blit(const Tex& tex, int w, int h, Vec2 centre, double angle,
                   SDL_RendererFlip flip) {
    if (!tex.texture) return;
    // Whole device pixels, so the copy is one to one.
    int dx = int(std::round(centre.x * scale_ - float(w) * 0.5f));
    int dy = int(std::round(centre.y * scale_ - float(h) * 0.5f));
    // box and cover_ are both in device pixels, so they can be compared directly. Skipping is
    // right because the UI is drawn after all sprites and particles.
    SDL_Rect box{dx, dy, w, h};
    if (angle != 0) {
        // Turned: the circle it turns in.
        int r = int(std::ceil(0.5 * std::hypot(double(w), double(h))));
        box = SDL_Rect{dx + w / 2 - r, dy + h / 2 - r, 2 * r + 1, 2 * r + 1};
    }
    SDL_Rect under;
    if (cover_.w > 0 && SDL_IntersectRect(&box, &cover_, &under) && under.w == box.w &&
        under.h == box.h)
        return;  // wholly under an opaque UI block
    if (angle == 0 && flip == SDL_FLIP_NONE) {
        // Straight copies: the opaque middle without blending, and nothing of what the UI's
        // opaque block will cover anyway.
        CopyPart(tex, SDL_Rect{0, 0, w, h}, dx, dy, cover_);
        return;
    }
    ++stats_.draws;
    SDL_FRect dst{float(dx) / scale_, float(dy) / scale_, float(w) / scale_, float(h) / scale_};
    SDL_RenderCopyExF(renderer_, tex.texture, nullptr, &dst, angle, nullptr, flip);
}

// Draws the visible sprites from back to front. It also decides whether the frame needs a clear at
// all, which depends on the first sprite that is really drawn.
void Painter::DrawWorld(Engine& engine, const Camera& camera, Color background) {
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
    // Canvas pixels per world unit: orthographicSize is half the view's height, so a height of 960
    // with size 5 gives 96.
    float ppu = canvas_.y / (2 * camera.orthographicSize);
    for (const Item& it : items) {
        const SpriteRenderer& sr = *it.renderer;
        if (sr.color.a <= 0.002f) continue;
        Vec3 scale = it.object->LossyScale();
        Quat q = it.object->Rotation();
        Vec3 ax = q * Vec3(1, 0, 0), ay = q * Vec3(0, 1, 0);
        // The lengths of the turned axes as seen from the front. A sprite turned 60 degrees about
        // the y axis has lx = 0.5 and is drawn at half its width.
        float lx = glm::length(Vec2(ax)), ly = glm::length(Vec2(ay));
        float wc = std::fabs(sr.size.x * scale.x) * lx * ppu;
        float hc = std::fabs(sr.size.y * scale.y) * ly * ppu;
        Vec2 c = camera.WorldToScreen(it.object->Position(), canvas_);
        // Half the diagonal of a rect is at most 0.71 times its longer side, so 0.75 covers the
        // sprite at any angle and nothing visible is culled.
        float reach = 0.75f * std::max(wc, hc);
        if (c.x + reach < 0 || c.x - reach > canvas_.x || c.y + reach < 0 ||
            c.y - reach > canvas_.y)
            continue;
        int w = Side(wc, scale_), h = Side(hc, scale_);
        if (w < 1 || h < 1) continue;
        // Negated because world y points up and SDL turns clockwise on a screen whose y points
        // down. Angles under a hundredth of a degree become 0, so that Blit can take its cheaper
        // straight path.
        double angle = lx > 1e-4f ? -glm::degrees(std::atan2(ax.y, ax.x)) : 0.0;
        if (std::fabs(angle) < 0.01) angle = 0;
        int flip = (scale.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (scale.y < 0 ? SDL_FLIP_VERTICAL : 0);
        const Tex& tex = SpriteEntry(sr.sprite, w, h, sr.color);
        if (!cleared_) {
            // A first sprite whose opaque block covers the whole view (the backdrop, with
            // perhaps a soft edge outside the view) overwrites every pixel a clear would set.
            const SDL_Rect& b = tex.solid;
            // The same rounding as in Blit, so the test speaks of the pixels that will really be
            // written. A turned or flipped sprite does not qualify, because solid describes the
            // picture as baked.
            float x = std::round(c.x * scale_ - float(w) * 0.5f) + float(b.x);
            float y = std::round(c.y * scale_ - float(h) * 0.5f) + float(b.y);
            bool covers = tex.texture && b.w > 0 && angle == 0 && flip == 0 && x <= 0 &&
                          y <= 0 && x + float(b.w) >= canvas_.x * scale_ &&
                          y + float(b.h) >= canvas_.y * scale_;
            if (covers)
                cleared_ = true;
            else
                Clear(background);
        }
        Blit(tex, w, h, c, angle, SDL_RendererFlip(flip));
    }
}

// Particles keep no state: position, size and alpha are computed afresh from the elapsed time and
// a seed made from the object's creation id. A burst therefore looks the same however many frames
// it is drawn in, while bursts of different objects differ.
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
            // Every particle gets an equal slice of the circle and strays at most 0.4 of a slice
            // from its place, so neighbours cannot swap. With 12 particles a slice is 30 degrees
            // and the stray is up to 12. A count of 0 never gets here, so the division holds.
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
            // The colour is part of the texture key, so a smooth fade would bake a new texture
            // each frame. Full alpha at t = 0.3 gives 5.6, rounded to 6, so 0.75. Near the end the
            // value rounds to 0 and the particle is skipped.
            col.a = std::round(col.a * (1 - t) * 8) / 8;  // few steps: few textures
            if (col.a <= 0) continue;
            Blit(SpriteEntry("particle", side, side, col, &DefaultParticleArt()), side, side, c);
        }
    }
}

// Fills uiItems_ with what will be drawn, in draw order, and finds pressed_ and cover_. The items
// hold plain pointers to components, so they are good for this frame only; the vector is a member
// so that its memory is reused.
void Painter::CollectUi(Engine& engine) {
    const Input& in = engine.GetInput();
    pressed_ = nullptr;
    // The hit test uses the pointer's present position, so a button stops looking pressed when the
    // pointer slides off it. Searching the parents lets a press on a child, such as a label,
    // darken the button.
    if (in.RawHeld() && in.UiOwnsPress()) {
        if (SceneObject* hit = engine.Ui().HitTest(in.ScreenPosition()))
            pressed_ = hit->GetComponentInParents<Button>();
    }
    Rect screen{0, 0, canvas_.x, canvas_.y};
    std::vector<UiItem>& items = uiItems_;
    items.clear();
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
        // Nested scroll views narrow the clip step by step. clipped is kept apart from the rect
        // because clipped images must not serve as cover: part of their opaque block may be cut
        // away.
        for (const SceneObject* a = o->Parent(); a; a = a->Parent()) {
            if (!a->GetComponent<ScrollView>()) continue;
            if (const UiRect* ar = a->GetComponent<UiRect>())
                clip = Intersect(clip, ar->ScreenRect());
            clipped = true;
        }
        if (!Overlaps(rect, clip)) continue;
        SDL_Rect want{int(std::floor(clip.x)), int(std::floor(clip.y)), int(std::ceil(clip.w)),
                      int(std::ceil(clip.h))};
        items.push_back({o, drawImage ? image : nullptr, drawRaw ? raw : nullptr,
                         drawText ? text : nullptr, rect, clipped, want, fade});
    }
    // The largest opaque block the UI puts down whole: nothing under it can show.
    cover_ = SDL_Rect{0, 0, 0, 0};
    for (const UiItem& it : items) {
        if (!it.image || it.clipped) continue;
        ImagePlace p = PlaceImage(*it.image, it.rect, ItemColor(it));
        // The texture is tested before solid, because an entry whose upload failed still has a
        // full-size solid. A partly filled image is refused as well, since its block is not put
        // down whole.
        if (!p.tex || !p.tex->texture || !p.whole || p.tex->solid.w <= 0) continue;
        const SDL_Rect& b = p.tex->solid;
        if (int64_t(b.w) * b.h > int64_t(cover_.w) * cover_.h)
            cover_ = SDL_Rect{p.x + b.x, p.y + b.y, b.w, b.h};
    }
}

// Draws the collected items in order. The clip is changed only when it differs from the one in
// force, and Draw resets it afterwards.
void Painter::DrawUi() {
    std::vector<UiItem>& items = uiItems_;
    bool clipping = false;
    SDL_Rect clipRect{0, 0, 0, 0};
    for (size_t i = 0; i < items.size(); ++i) {
        const UiItem& it = items[i];
        if (it.clipped != clipping ||
            (it.clipped && (it.clip.x != clipRect.x || it.clip.y != clipRect.y ||
                            it.clip.w != clipRect.w || it.clip.h != clipRect.h))) {
            SDL_RenderSetClipRect(renderer_, it.clipped ? &it.clip : nullptr);
            clipping = it.clipped;
            clipRect = it.clip;
        }
        if (it.image) {
            // What the next element covers with opaque pixels right after this one (a
            // window over the dimmed board) need not be drawn here.
            SDL_Rect hole{0, 0, 0, 0};
            // Only the very next item is looked at. An item in between could be meant to show on
            // top of this one and under a later one, so a wider search would need more care. The
            // hole affects this item's image, not its raw image or text.
            if (i + 1 < items.size() && items[i + 1].image && !items[i + 1].clipped) {
                const UiItem& next = items[i + 1];
                ImagePlace p =
                    PlaceImage(*next.image, next.rect, ItemColor(next));
                if (p.tex && p.tex->texture && p.whole && p.tex->solid.w > 0)
                    hole = SDL_Rect{p.x + p.tex->solid.x, p.y + p.tex->solid.y, p.tex->solid.w,
                                    p.tex->solid.h};
            }
            DrawImage(*it.image, it.rect, ItemColor(it), hole);
        }
        if (it.raw) DrawRaw(*it.raw, it.rect, it.fade);
        if (it.text) DrawText(*it.text, *it.object, it.rect, it.fade);
    }
}

// item.image must not be null; callers test it first. CollectUi, DrawUi and DrawImage all have to
// use this same colour, because it is part of the texture key and decides whether the picture is
// opaque.
Color Painter::ItemColor(const UiItem& item) const {
    Color c = ImageColor(*item.object, *item.image);
    c.a *= item.fade;
    return c;
}

Color Painter::ImageColor(const SceneObject& object, const Image& image) const {
    Color c = image.color;
    if (const Button* b = object.GetComponent<Button>()) {
        if (!b->CanClick())
            c = Darker(c, 0.82f);
        else if (b == pressed_)
            c = Darker(c, 0.72f);
    }
    return c;
}

// The one place where an image's size, position and texture are decided. The cover, the holes and
// the drawing all go through it, so that what is skipped matches what is drawn. A null tex in the
// result means there is nothing to draw.
Painter::ImagePlace Painter::PlaceImage(const Image& image, const Rect& rect, Color color) {
    ImagePlace p;
    if (color.a <= 0.002f) return p;
    float fill = image.Fill();
    if (image.fillMethod != FillMethod::None && fill <= 0) return p;
    Rect r = rect;
    if (image.preserveAspect && !image.sprite.empty()) {
        const SpriteArt& a = ArtFor(image.sprite, nullptr);
        float aspect = float(a.width) / float(a.height);
        // The largest rect of the art's shape that fits, centred: square art in a rect of 200 by
        // 100 becomes 100 by 100, moved 50 to the right.
        float w = std::min(r.w, r.h * aspect), h = w / aspect;
        r = Rect{r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
    }
    p.w = Side(r.w, scale_);
    p.h = Side(r.h, scale_);
    if (p.w < 1 || p.h < 1) return p;
    p.tex = &SpriteEntry(image.sprite, p.w, p.h, color);
    p.x = int(std::lround(r.x * scale_));
    p.y = int(std::lround(r.y * scale_));
    p.whole = image.fillMethod == FillMethod::None || fill >= 1;
    return p;
}

void Painter::DrawImage(const Image& image, const Rect& rect, Color color, const SDL_Rect& hole) {
    ImagePlace p = PlaceImage(image, rect, color);
    if (!p.tex || !p.tex->texture) return;
    const int w = p.w, h = p.h;
    float fill = image.Fill();
    if (p.whole) {
        CopyPart(*p.tex, SDL_Rect{0, 0, w, h}, p.x, p.y, hole);
    } else if (image.fillMethod == FillMethod::Horizontal) {
        // A partial fill cuts the baked picture and does not squeeze it: horizontal fills keep the
        // left part.
        int fw = int(std::lround(float(w) * fill));
        if (fw > 0) CopyPart(*p.tex, SDL_Rect{0, 0, fw, h}, p.x, p.y, hole);
    } else if (image.fillMethod == FillMethod::Vertical) {
        // Vertical fills grow from the bottom. At 0.25 of 80 pixels fh is 20 and the part starts
        // at row 60, both in the picture and on the screen.
        int fh = int(std::lround(float(h) * fill));
        if (fh > 0) CopyPart(*p.tex, SDL_Rect{0, h - fh, w, fh}, p.x, p.y, hole);
    } else {
        DrawRadial(p.tex->texture,
                   SDL_FRect{float(p.x) / scale_, float(p.y) / scale_, float(w) / scale_,
                             float(h) / scale_},
                   fill);
    }
}

// Copies src to (x, y) plus its own offset, one texture pixel to one device pixel, leaving out
// hole. x, y and hole are in device pixels of the output, src in pixels of the texture. However
// many pieces result, it counts as one draw.
void Painter::CopyPart(const Tex& tex, SDL_Rect src, int x, int y, const SDL_Rect& hole) {
    auto copy = [&](const SDL_Rect& part) {
        SDL_Rect pieces[4];
        // The hole is moved into the texture's coordinates, so one subtraction yields both the
        // source and, with x and y added back, the target of each piece.
        SDL_Rect localHole{hole.x - x, hole.y - y, hole.w, hole.h};
        int n = Subtract(part, localHole, pieces);
        for (int k = 0; k < n; ++k) {
            const SDL_Rect& q = pieces[k];
            if (q.w <= 0 || q.h <= 0) continue;
            SDL_FRect dst{float(x + q.x) / scale_, float(y + q.y) / scale_, float(q.w) / scale_,
                          float(q.h) / scale_};
            SDL_RenderCopyF(renderer_, tex.texture, &q, &dst);
        }
    };
    ++stats_.draws;
    SDL_Rect solid;
    if (!tex.blended || tex.solid.w <= 0 || !SDL_IntersectRect(&src, &tex.solid, &solid)) {
        copy(src);
        return;
    }
    // The blended rim, then the opaque block as a plain copy: the same pixels, cheaper.
    SDL_Rect rim[4];
    int n = Subtract(src, solid, rim);
    for (int k = 0; k < n; ++k) copy(rim[k]);
    // The texture is shared through the cache, so blending has to be switched on again afterwards,
    // or the next user's soft edges would be drawn as hard blocks.
    SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_NONE);
    copy(solid);
    SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_BLEND);
}

// A clockwise pie from twelve o'clock: triangles from the centre to points on the rect's edge.
void Painter::DrawRadial(SDL_Texture* texture, const SDL_FRect& dst, float fill) {
    const float kTau = 6.2831853f, start = -kTau / 4;
    float sweep = kTau * fill;
    std::vector<float> angles;
    // A quarter fill gives 12 steps over 90 degrees. The minimum of 2 keeps a sliver valid.
    int steps = std::max(2, int(std::ceil(48 * fill)));
    for (int k = 0; k <= steps; ++k) angles.push_back(start + sweep * float(k) / float(steps));
    float corner = std::atan2(dst.h, dst.w);
    // Corners inside the sweep get a point of their own; otherwise a triangle would cut straight
    // across them. On a square the top right corner is at -45 degrees, 45 past the start, so it is
    // added for any fill above one eighth. The list names one direction twice, as -corner and a
    // full turn later, which at worst adds a triangle without area.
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
        // The distance from the centre to the edge along the ray is the smaller of the distances
        // to the vertical and the horizontal side. The large value stands in for a side the ray
        // runs parallel to.
        float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f,
                           std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
        v.push_back(vertex(cx + dx * t, cy + dy * t));
    }
    std::vector<int> indices;
    // A fan: vertex 0 is the centre, and each pair of neighbouring edge points closes one
    // triangle.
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
    // Uploaded again only when the version has changed or there is no texture yet; after a failed
    // creation the next frame tries again. Any change to the pixels must therefore come with a new
    // version to be seen.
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
    // Tint and fade are applied while copying and not baked into the pixels, so a fade needs no
    // new upload.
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
    // Text is rasterised at its size in device pixels, so it stays sharp at any scale.
    style.pixelSize = std::max(1, int(std::lround(float(text.FontSize()) * scale_)));
    style.bold = text.Bold();
    style.outline = text.Outline();
    // The alpha is left out of the style and applied to the finished texture below, so a fade
    // compares as the same look.
    style.color = Color{c.r, c.g, c.b, 1};
    style.align = text.Align();
    style.wrapWidth = text.Wrap() ? std::max(1, int(std::lround(rect.w * scale_))) : 0;
    // The key is the component's address, which a new object may get after an old one is gone; the
    // creation id tells the two apart.
    TextEntry& e = texts_[&text];
    bool sameLayout = e.style.pixelSize == style.pixelSize && e.style.wrapWidth == style.wrapWidth;
    // Two stages: the version and layout are cheap to compare each frame, and the full comparison
    // of text and style runs only when they differ. If the look is unchanged after all, just the
    // version is brought up to date.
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
            // A new texture starts with full alpha, so recording 255 makes the comparison below
            // apply any other value.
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
    // A line wider than its box (a late-game price, a huge count) is drawn smaller to fit:
    // text never runs out of its box over its neighbours.
    float fit = TextFit(float(e.w), rw, text.Wrap());
    float w = float(e.w) * fit, h = float(e.h) * fit;
    float x = style.align == TextAlign::Left    ? rx
              : style.align == TextAlign::Right ? rx + rw - w
                                                : rx + (rw - w) * 0.5f;
    // Centred vertically, so text taller than its box sticks out equally above and below.
    float y = rect.y * scale_ + (rect.h * scale_ - h) * 0.5f;
    SDL_FRect dst{std::round(x) / scale_, std::round(y) / scale_, w / scale_, h / scale_};
    SDL_RenderCopyF(renderer_, e.tex.texture, nullptr, &dst);
    ++stats_.draws;
}

// Looks in the art library first, then takes the fallback, then the placeholder. A missing name is
// logged once, however many frames ask for it; a name with a fallback is not reported.
const SpriteArt& Painter::ArtFor(const std::string& name, const SpriteArt* fallback) {
    if (const SpriteArt* a = art_ ? art_->Sprite(name) : nullptr) return *a;
    if (fallback) return *fallback;
    if (reportedMissing_.insert(name).second)
        Log::Warn("Art: no sprite named \"" + Log::Sanitize(name, 64) +
                  "\"; drawing a placeholder");
    return MissingSpriteArt();
}

const Painter::Tex& Painter::SpriteEntry(const std::string& name, int w, int h, Color color,
                                         const SpriteArt* fallback) {
    // The tint is part of the key and baked into the pixels, so every distinct size and colour is
    // a texture of its own. That is why callers round fades to a few steps.
    SpriteKey key{name, w, h, PackArgb(color)};
    auto it = sprites_.find(key);
    if (it != sprites_.end()) {
        it->second.lastUsed = frame_;
        return it->second;
    }
    PixelBuffer px;
    if (name.empty()) {
        px = PixelBuffer(w, h, key.color);  // a plain coloured rect, as an image without sprite
    } else {
        px = BakeSprite(ArtFor(name, fallback), w, h, scale_, text_);
        Multiply(px, color);
    }
    ++stats_.spriteRasters;
    Tex entry{Upload(px), frame_};
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    // Upload has chosen the blend mode from the pixels, and it is read back here. A fully opaque
    // picture is solid throughout. The same holds for an entry whose upload failed, so users of
    // solid must test texture first.
    if (entry.texture) SDL_GetTextureBlendMode(entry.texture, &mode);
    entry.blended = mode == SDL_BLENDMODE_BLEND;
    entry.solid = entry.blended ? SolidBlock(px) : SDL_Rect{0, 0, w, h};
    return sprites_.emplace(std::move(key), entry).first->second;
}

SDL_Texture* Painter::Upload(const PixelBuffer& px) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STATIC, px.width, px.height);
    if (!t) {
        // The set also holds missing sprite names; the prefix keeps the two apart. The same error
        // text is logged once, not every frame.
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

// Bakes a square sprite at scale 1 into a new surface, without touching the texture caches. The
// caller owns the surface and must free it; null means it could not be created.
SDL_Surface* Painter::SpriteSurface(const ArtLibrary* art, const std::string& name, int side) {
    art_ = art;
    PixelBuffer px = BakeSprite(ArtFor(name, nullptr), side, side, 1, text_);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    // Copied row by row, because the surface's rows may be padded beyond side pixels.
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
    // While the budget holds, the caches are searched every 30th frame, so an unused texture goes
    // between 91 and 120 frames after its last use.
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
    // Texts and raw images keep to the age limit even when sprites are over budget, since the
    // budget counts sprites alone.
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
