/*
 * Paints the art library's built-in shapes into a pixel buffer on the CPU. PaintShape picks one
 * painter, and all but the backdrop go through EachPixel, which asks a shading function for the
 * colour at every pixel centre. Edges come from signed distances in pixels, negative inside, which
 * Cover turns into smooth coverage. Colours keep straight alpha until PackArgb. The backdrop
 * instead fills rows and blends its pattern on top. Sizes from the art are multiplied by unit to
 * get pixels.
 */
#include "engine/sdl/ShapePainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace evolve {

namespace {

constexpr Color kClear{0, 0, 0, 0};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kInk{0.08f, 0.08f, 0.12f, 1};

// Coverage of a pixel whose centre is d pixels outside an edge.
inline float Cover(float d) {
    // The edge is a ramp one pixel wide: d = -0.5 gives 1, d = 0 gives 0.5, d = 0.25 gives 0.25
    // and d = 0.5 gives 0.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

// t is not clamped, so callers keep it within 0 to 1. Alpha is mixed along with the colour.
inline Color Mix(Color a, Color b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                 a.a + (b.a - a.a) * t};
}

// The alpha is put back because kWhite is opaque, and mixing with it would make a translucent
// colour more solid.
inline Color Lighter(Color c, float k) {
    Color m = Mix(c, kWhite, k);
    m.a = c.a;
    return m;
}

// Each channel is capped at 1, so factors above 1 brighten without overflowing; alpha stays as it
// was.
inline Color Scaled(Color c, float k) {
    return Color{std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

// src (with coverage) over dst, straight alpha.
inline Color Over(Color dst, Color src, float cover) {
    float sa = src.a * cover;
    if (sa <= 0) return dst;
    // Dividing by the resulting alpha keeps the colour straight. Red at alpha 0.5 over a clear
    // pixel stays full red at 0.5; without the division it would come out dark.
    float outA = sa + dst.a * (1 - sa);
    if (outA <= 0) return kClear;
    float k = dst.a * (1 - sa);
    return Color{(src.r * sa + dst.r * k) / outA, (src.g * sa + dst.g * k) / outA,
                 (src.b * sa + dst.b * k) / outA, outA};
}

inline float SdCircle(Vec2 p, Vec2 c, float r) {
    return glm::length(p - c) - r;
}

inline float SdRoundBox(Vec2 p, Vec2 c, Vec2 half, float r) {
    // The radius is cut to the shorter half side, so a radius of 20 on a box with half size 30 by
    // 8 becomes 8 and gives a pill.
    r = std::min(r, std::min(half.x, half.y));
    // q is measured from the centre of the nearest corner's arc. With half size 10 by 10, r = 2
    // and a point 12 to the right of the centre, q is (4, -8), the length term is 4, and 4 - 2 = 2
    // pixels outside. The min term counts only when both parts of q are negative, deep inside.
    Vec2 q = glm::abs(p - c) - half + Vec2(r);
    return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

inline float SdCapsule(Vec2 p, Vec2 a, Vec2 b, float r) {
    Vec2 pa = p - a, ba = b - a;
    // h is how far along the segment the nearest point lies, held between its ends, which makes
    // the round caps. The small floor avoids 0 / 0 when a equals b, and the shape is then a
    // circle.
    float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-6f), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// Signed distance to a convex polygon given clockwise on screen (y down).
template <size_t N>
float SdConvex(Vec2 p, const Vec2 (&v)[N]) {
    // Takes the largest distance to any edge line. That is exact inside, but beyond a corner it is
    // too short: 3 and 4 pixels past a square corner gives 4, not 5. Neighbouring points must
    // differ, as normalize divides by the edge's length.
    float d = -1e9f;
    for (size_t i = 0; i < N; ++i) {
        Vec2 a = v[i], b = v[(i + 1) % N];
        Vec2 e = glm::normalize(b - a);
        Vec2 n(e.y, -e.x);  // outward for clockwise order with y down
        d = std::max(d, glm::dot(p - a, n));
    }
    return d;
}

// Writes every pixel, so whatever the buffer held before is replaced.
template <class F>
void EachPixel(PixelBuffer& out, F&& shade) {
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Sampling at the centre, half a pixel in, matches the distances Cover expects.
            Color c = shade(Vec2(float(x) + 0.5f, float(y) + 0.5f));
            out.At(x, y) = c.a <= 0 ? 0 : PackArgb(c);
        }
    }
}

// A soft white spot for the glossy look of round things.
inline float Highlight(Vec2 p, Vec2 c, float radius) {
    // Falls off with the square: 1 at the centre, 0.25 at half the radius, 0 from the radius
    // outwards.
    float t = 1.0f - glm::length(p - c) / radius;
    return t <= 0 ? 0 : t * t;
}

void PaintRounded(PixelBuffer& out, const SpriteArt& art, float unit) {
    float w = float(out.width), h = float(out.height);
    // Half a pixel is taken off each side, so the smooth edge ends exactly at the picture's border
    // instead of being cut off there.
    Vec2 c(w * 0.5f, h * 0.5f), half(w * 0.5f - 0.5f, h * 0.5f - 0.5f);
    float r = art.corner * unit;
    // A visible outline is never thinner than one pixel, so it survives small sizes; a transparent
    // one takes no room at all.
    float ow = art.outline.a > 0 ? std::max(1.0f, art.outlineWidth * unit) : 0;
    EachPixel(out, [&](Vec2 p) {
        float d = SdRoundBox(p, c, half, r);
        float cover = Cover(d);
        if (cover <= 0) return kClear;
        Color col = Mix(art.fill, art.fill2, p.y / h);
        // A gloss band over the upper part makes panels and buttons read as raised; on frames
        // it keeps its canvas size, so a tall panel does not get a tall light block.
        float glossHeight = art.fixedBorder ? std::min(h * 0.17f, 16 * unit) : h * 0.17f;
        // These are half sizes. With unit 1, a picture 100 pixels high gets a band of 34; a
        // fixed-border frame 400 high is limited to 32 instead of 136.
        Vec2 glossHalf(half.x - ow - 3 * unit, glossHeight);
        float g = SdRoundBox(p, Vec2(c.x, ow + 2 * unit + glossHalf.y), glossHalf,
                             std::max(0.0f, r - ow - 2 * unit));
        // The gloss fades in from its own edge over three units plus a pixel and lightens by at
        // most 16 percent.
        col = Lighter(col, 0.16f * std::clamp(-g / (3 * unit + 1), 0.0f, 1.0f));
        // Cover(d + ow) is 1 inside the outline's inner edge. With ow = 2, d = -3 shows the fill
        // and d = -1 shows the outline.
        if (ow > 0) col = Mix(art.outline, col, Cover(d + ow));
        // Coverage goes into the alpha last, so fill, gloss and outline share one smooth outer
        // edge.
        col.a *= cover;
        return col;
    });
}

void PaintCircle(PixelBuffer& out, const SpriteArt& art, float unit) {
    float w = float(out.width), h = float(out.height);
    Vec2 c(w * 0.5f, h * 0.5f);
    float r = std::min(w, h) * 0.5f - 0.5f;
    float ow = art.outline.a > 0 ? std::max(1.0f, art.outlineWidth * unit) : 0;
    EachPixel(out, [&](Vec2 p) {
        float d = SdCircle(p, c, r);
        float cover = Cover(d);
        if (cover <= 0) return kClear;
        // The gradient spans the circle itself, not the picture, so a wide picture still shows
        // both colours in full.
        Color col = Mix(art.fill, art.fill2, (p.y - (c.y - r)) / (2 * r));
        col = Lighter(col, 0.35f * Highlight(p, c + Vec2(-0.35f, -0.4f) * r, 0.55f * r));
        if (ow > 0) col = Mix(art.outline, col, Cover(d + ow));
        col.a *= cover;
        return col;
    });
}

// The ring is drawn in the fill colours; from the outline it takes only the width, which is at
// least 1.5 pixels.
void PaintRing(PixelBuffer& out, const SpriteArt& art, float unit) {
    float w = float(out.width), h = float(out.height);
    Vec2 c(w * 0.5f, h * 0.5f);
    float r = std::min(w, h) * 0.5f - 0.5f;
    float ow = std::max(1.5f, art.outlineWidth * unit);
    EachPixel(out, [&](Vec2 p) {
        // Distance from the middle line of the band, less half its width. With r = 20 and ow = 4
        // the middle is at 18, so both 16 and 20 pixels from the centre give 0, the two edges.
        float d = std::fabs(SdCircle(p, c, r - ow * 0.5f)) - ow * 0.5f;
        Color col = Mix(art.fill, art.fill2, p.y / h);
        col.a *= Cover(d);
        return col;
    });
}

void PaintBubble(PixelBuffer& out, const SpriteArt& art, float unit) {
    float w = float(out.width), h = float(out.height);
    Vec2 c(w * 0.5f, h * 0.5f);
    float r = std::min(w, h) * 0.5f - 0.5f;
    float rim = std::max(1.0f, art.outlineWidth * unit);
    EachPixel(out, [&](Vec2 p) {
        float d = SdCircle(p, c, r);
        float cover = Cover(d);
        if (cover <= 0) return kClear;
        float k = glm::length(p - c) / r;
        // Thin in the middle, denser towards the rim, with a shifting sheen.
        Color col = Mix(art.fill, art.fill2, std::clamp((p.x - p.y) / (w + h) + 0.5f, 0.f, 1.f));
        // The fourth power keeps the film thin until close to the rim: 18 percent of the fill's
        // alpha in the middle, about 23 percent halfway out, all of it at the edge.
        col.a = art.fill.a * (0.18f + 0.82f * k * k * k * k);
        // Laid over the film, not mixed with it, so a translucent outline adds to the alpha
        // beneath.
        col = Over(col, art.outline, 1 - Cover(d + rim));
        // The window reflection and a small glint opposite.
        Vec2 q = (p - (c + Vec2(-0.36f, -0.42f) * r)) / (Vec2(0.30f, 0.17f) * r);
        // q is scaled so that length 1 is the edge of a flat ellipse. Multiplied by 2.5 below, the
        // spot is at full strength out to length 0.6 and fades from there.
        float spot = std::clamp(1.0f - glm::length(q), 0.0f, 1.0f);
        col = Over(col, kWhite, std::min(1.0f, spot * 2.5f) * 0.9f);
        col = Over(col, kWhite, Cover(SdCircle(p, c + Vec2(0.42f, 0.38f) * r, 0.07f * r)) * 0.6f);
        col.a *= cover;
        return col;
    });
}

void PaintCoin(PixelBuffer& out, const SpriteArt& art, float unit) {
    float w = float(out.width), h = float(out.height);
    Vec2 c(w * 0.5f, h * 0.5f);
    float r = std::min(w, h) * 0.5f - 0.5f;
    float rim = std::max(1.5f, art.outlineWidth * unit);
    EachPixel(out, [&](Vec2 p) {
        float d = SdCircle(p, c, r);
        float cover = Cover(d);
        if (cover <= 0) return kClear;
        Color col = Mix(art.fill, art.fill2, (p.y - (c.y - r)) / (2 * r));
        // A thin circle at 74 percent of the radius. The floor of 0.8 pixels is half its width, so
        // it stays visible on small coins.
        float groove = std::fabs(SdCircle(p, c, r * 0.74f)) - std::max(0.8f, rim * 0.35f);
        col = Mix(col, art.outline, Cover(groove) * 0.7f);
        col = Lighter(col, 0.45f * Highlight(p, c + Vec2(-0.38f, -0.42f) * r, 0.5f * r));
        col = Mix(art.outline, col, Cover(d + rim));
        col.a *= cover;
        return col;
    });
}

void PaintDiamond(PixelBuffer& out, const SpriteArt& art, float unit) {
    float w = float(out.width), h = float(out.height);
    // Listed clockwise on screen, as SdConvex requires; the other order would turn inside and
    // outside round.
    const Vec2 v[5] = {{0.26f * w, 0.16f * h},
                       {0.74f * w, 0.16f * h},
                       {0.96f * w, 0.40f * h},
                       {0.50f * w, 0.94f * h},
                       {0.04f * w, 0.40f * h}};
    // Has to match the height of the two widest points above, since the facets change there.
    float girdle = 0.40f * h;
    float ow = std::max(1.0f, art.outlineWidth * unit);
    EachPixel(out, [&](Vec2 p) {
        float d = SdConvex(p, v);
        float cover = Cover(d);
        if (cover <= 0) return kClear;
        float bright;
        if (p.y < girdle) {
            // Above the girdle the three facets are split by upright lines, the middle one
            // brightest.
            float u = p.x / w;
            bright = u < 0.36f ? 1.05f : (u < 0.64f ? 1.3f : 0.9f);
        } else {
            // Lines of equal s all meet at the bottom tip, so the lower facets narrow towards it.
            // In a 100 by 100 picture the point (30, 50) gives -20 / 44 = -0.45, the second facet.
            // The floor of 1 keeps the division sound near the tip.
            float s = (p.x - 0.5f * w) / std::max(1.0f, 0.94f * h - p.y);
            bright = s < -0.5f ? 0.85f : (s < 0 ? 1.1f : (s < 0.5f ? 0.95f : 0.72f));
        }
        Color col = Scaled(Mix(art.fill, art.fill2, p.y / h), bright);
        col = Mix(col, kWhite, Cover(std::fabs(p.y - girdle) - 0.6f * unit) * 0.45f);
        col = Over(col, kWhite, Highlight(p, Vec2(0.36f * w, 0.27f * h), 0.12f * w));
        // Without an outline colour a darker second fill stands in, so this shape is always edged.
        col = Mix(art.outline.a > 0 ? art.outline : Scaled(art.fill2, 0.6f), col, Cover(d + ow));
        col.a *= cover;
        return col;
    });
}

// Corner to corner across the picture, so neighbouring hexagons meet edge to edge; the rim
// (outline colour) and a light upper bevel make each cell read on its own.
void PaintHexagon(PixelBuffer& out, const SpriteArt& art, float unit) {
    float w = float(out.width), h = float(out.height);
    // Clockwise from the upper left, with flat top and bottom. The half pixel leaves room for the
    // smooth edge.
    const Vec2 v[6] = {{0.25f * w, 0.5f},      {0.75f * w, 0.5f},     {w - 0.5f, 0.5f * h},
                       {0.75f * w, h - 0.5f}, {0.25f * w, h - 0.5f}, {0.5f, 0.5f * h}};
    float ow = art.outline.a > 0 ? std::max(1.0f, art.outlineWidth * unit) : 0;
    float bevel = std::max(1.5f, 0.09f * h);
    EachPixel(out, [&](Vec2 p) {
        float d = SdConvex(p, v);
        float cover = Cover(d);
        if (cover <= 0) return kClear;
        Color col = Mix(art.fill, art.fill2, p.y / h);
        // Inside the rim: lighter towards the top edges, darker towards the bottom ones.
        float edge = std::clamp(1.0f + (d + ow) / bevel, 0.0f, 1.0f);
        // edge is 1 where the rim ends and reaches 0 one bevel width further in. The upper half is
        // lightened by up to 35 percent and the lower half darkened by up to 25.
        col = p.y < 0.5f * h ? Lighter(col, 0.35f * edge) : Scaled(col, 1.0f - 0.25f * edge);
        col = Lighter(col, 0.3f * Highlight(p, Vec2(0.38f * w, 0.3f * h), 0.3f * w));
        if (ow > 0) col = Mix(art.outline, col, Cover(d + ow));
        col.a *= cover;
        return col;
    });
}

// The distance is in units of the drawing's square, not pixels; PaintLayers does the scaling.
struct Layer {
    float d;
    Color color;
};

// Layers of signed distances painted in order, with one dark outline around their union.
template <class F>
void PaintLayers(PixelBuffer& out, float outline, F&& layers) {
    // The drawing goes into the largest centred square, so a picture that is not square does not
    // stretch it.
    float s = float(std::min(out.width, out.height));
    Vec2 origin((float(out.width) - s) * 0.5f, (float(out.height) - s) * 0.5f);
    EachPixel(out, [&](Vec2 p) {
        Vec2 u = (p - origin) / s;  // the drawing lives in a unit square
        // The callback fills this from the start and returns how many it used, 16 at most.
        Layer list[16];
        int n = layers(u, list);
        // The smallest distance is the distance to the union of all layers. Taking the outline
        // width off makes the union larger, and ink painted first shows only where no layer covers
        // it.
        float silhouette = 1e9f;
        for (int i = 0; i < n; ++i) silhouette = std::min(silhouette, list[i].d * s);
        Color col = Over(kClear, kInk, Cover(silhouette - outline));
        for (int i = 0; i < n; ++i) col = Over(col, list[i].color, Cover(list[i].d * s));
        return col;
    });
}

// Uses the art's fill and outline width; the other colours are fixed. Layers run from back to
// front, so the order of the lines decides what hides what.
void PaintFigure(PixelBuffer& out, const SpriteArt& art, float unit) {
    Color suit = art.fill, suitDark = Scaled(art.fill, 0.75f);
    const Color jeans{0.2f, 0.3f, 0.55f, 1}, skin{1, 0.8f, 0.62f, 1};
    const Color hat{1, 0.8f, 0.1f, 1}, steel{0.72f, 0.75f, 0.8f, 1};
    PaintLayers(out, std::max(1.0f, art.outlineWidth * unit), [&](Vec2 p, Layer* l) {
        int n = 0;
        l[n++] = {SdCapsule(p, {0.43f, 0.70f}, {0.40f, 0.90f}, 0.055f), jeans};
        l[n++] = {SdCapsule(p, {0.57f, 0.70f}, {0.60f, 0.90f}, 0.055f), jeans};
        l[n++] = {SdCapsule(p, {0.36f, 0.52f}, {0.25f, 0.70f}, 0.045f), suitDark};
        l[n++] = {SdCapsule(p, {0.64f, 0.52f}, {0.77f, 0.40f}, 0.045f), suitDark};
        l[n++] = {SdRoundBox(p, {0.5f, 0.60f}, {0.16f, 0.15f}, 0.06f), suit};
        l[n++] = {SdCapsule(p, {0.79f, 0.40f}, {0.86f, 0.22f}, 0.025f), steel};
        // The larger of one distance and the negative of another cuts the second circle out of the
        // first.
        l[n++] = {
            std::max(SdCircle(p, {0.87f, 0.18f}, 0.055f), -SdCircle(p, {0.89f, 0.13f}, 0.03f)),
            steel};
        l[n++] = {SdCircle(p, {0.5f, 0.34f}, 0.12f), skin};
        // The same max with a straight line keeps only the part above y = 0.30, a half disc.
        l[n++] = {std::max(SdCircle(p, {0.5f, 0.30f}, 0.135f), p.y - 0.30f), hat};
        l[n++] = {SdRoundBox(p, {0.5f, 0.30f}, {0.175f, 0.022f}, 0.02f), Scaled(hat, 0.85f)};
        l[n++] = {SdCircle(p, {0.455f, 0.36f}, 0.016f), kInk};
        l[n++] = {SdCircle(p, {0.545f, 0.36f}, 0.016f), kInk};
        return n;
    });
}

void PaintVehicle(PixelBuffer& out, const SpriteArt& art, float unit) {
    const Color glass{0.7f, 0.88f, 1, 1}, tyre{0.15f, 0.15f, 0.18f, 1}, hub{0.75f, 0.75f, 0.8f, 1};
    // The darker gradient colour, so the car stands out on a disc of the lighter one.
    Color body = Scaled(art.fill2, 0.9f), roof = Lighter(body, 0.25f);
    PaintLayers(out, std::max(1.0f, art.outlineWidth * unit), [&](Vec2 p, Layer* l) {
        int n = 0;
        l[n++] = {SdRoundBox(p, {0.46f, 0.42f}, {0.22f, 0.12f}, 0.09f), roof};
        l[n++] = {SdRoundBox(p, {0.5f, 0.58f}, {0.40f, 0.13f}, 0.07f), body};
        l[n++] = {SdRoundBox(p, {0.37f, 0.42f}, {0.08f, 0.065f}, 0.03f), glass};
        l[n++] = {SdRoundBox(p, {0.56f, 0.42f}, {0.08f, 0.065f}, 0.03f), glass};
        // Each hub follows its own tyre, as a later layer covers an earlier one.
        for (float x : {0.28f, 0.72f}) {
            l[n++] = {SdCircle(p, {x, 0.72f}, 0.10f), tyre};
            l[n++] = {SdCircle(p, {x, 0.72f}, 0.045f), hub};
        }
        l[n++] = {SdCircle(p, {0.87f, 0.55f}, 0.025f), Color{1, 0.95f, 0.6f, 1}};
        return n;
    });
}

// Everything is measured against the picture's radius, so no unit is needed.
void PaintSpark(PixelBuffer& out, const SpriteArt& art) {
    float w = float(out.width), h = float(out.height);
    Vec2 c(w * 0.5f, h * 0.5f);
    float r = std::min(w, h) * 0.5f;
    EachPixel(out, [&](Vec2 p) {
        Vec2 d = (p - c) / r;
        float k = glm::length(d);
        float glow = k >= 1 ? 0 : (1 - k) * (1 - k);
        // A ray that is 0.09 of the radius wide to each side and fades with the square of the
        // distance along it. It is called twice with the axes swapped to make a cross.
        auto arm = [](float across, float along) {
            float a = 1 - std::fabs(across) / 0.09f, b = 1 - std::fabs(along);
            return a <= 0 || b <= 0 ? 0.0f : a * b * b;
        };
        float a = std::clamp(glow * 0.75f + arm(d.x, d.y) + arm(d.y, d.x), 0.0f, 1.0f);
        // White in the middle, reaching the fill colour at k = 0.625.
        Color col = Mix(kWhite, art.fill, std::min(1.0f, k * 1.6f));
        col.a = a * art.fill.a;
        return col;
    });
}

// A small, fixed pseudo-random sequence so backdrops look the same on every run.
struct Scatter {
    uint32_t state;
    float Next() {
        // Unsigned arithmetic wraps around by definition, so the sequence is the same on every
        // platform.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
        return float(state >> 8) / float(1u << 24);
    }
    // One draw per statement: the order of a call's arguments is the compiler's choice (g++
    // takes the last first, clang the first), and both builds must place the same discs. The
    // height's draw comes first, as the desktop has always drawn them.
    Vec2 Point(float w, float h) {
        float y = Next() * h;
        float x = Next() * w;
        return Vec2(x, y);
    }
};

void Disc(PixelBuffer& out, Vec2 c, float r, Color col, float soft) {
    // Only the disc's own box is visited, cut to the buffer, so a disc may lie partly or wholly
    // outside the picture.
    int x0 = std::max(0, int(c.x - r - 1)), x1 = std::min(out.width, int(c.x + r + 2));
    int y0 = std::max(0, int(c.y - r - 1)), y1 = std::min(out.height, int(c.y + r + 2));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            float d = SdCircle(Vec2(float(x) + 0.5f, float(y) + 0.5f), c, r);
            // With soft above 0 the disc fades inwards over that many pixels; with 0 it gets the
            // usual crisp edge.
            float cover = soft > 0 ? std::clamp(-d / soft, 0.0f, 1.0f) : Cover(d);
            if (cover > 0)
                out.At(x, y) = BlendPixel(out.At(x, y), Color{col.r, col.g, col.b, col.a * cover});
        }
    }
}

void PaintBackdrop(PixelBuffer& out, const SpriteArt& art) {
    float w = float(out.width), h = float(out.height);
    for (int y = 0; y < out.height; ++y) {
        // The colour depends on the row alone, so it is packed once per row.
        uint32_t row = PackArgb(Mix(art.fill, art.fill2, (float(y) + 0.5f) / h));
        for (int x = 0; x < out.width; ++x) out.At(x, y) = row;
    }
    // Starts from the same seed at each call. Adding or removing a draw below moves every disc
    // that comes after it.
    Scatter rnd{0x5eed1234u};
    const Color pc = art.patternColor;
    switch (art.pattern) {
        case ArtPattern::None:
            break;
        case ArtPattern::Dots:
            for (int i = 0; i < 16; ++i) {
                Vec2 c = rnd.Point(w, h);
                // Radii run from 5 to 17 percent of the width, so the pattern grows with the
                // picture.
                float r = (0.05f + 0.12f * rnd.Next()) * w;
                Disc(out, c, r, pc, r * 0.35f);
            }
            break;
        case ArtPattern::Stars:
            for (int i = 0; i < 90; ++i) {
                Vec2 c = rnd.Point(w, h);
                // The added 0.6 pixels keep the smallest stars visible in small pictures.
                float r = (0.002f + 0.006f * rnd.Next()) * w + 0.6f;
                Color s = pc;
                s.a *= 0.4f + 0.6f * rnd.Next();
                Disc(out, c, r, s, 0);
            }
            break;
        case ArtPattern::Stripes:
            for (int y = 0; y < out.height; ++y) {
                for (int x = 0; x < out.width; ++x) {
                    // x + y is constant along a diagonal, and u runs from 0 to 1 across each
                    // period of 0.16 of the width.
                    float u = std::fmod((float(x) + float(y)) / (0.16f * w), 1.0f);
                    // Full within 0.225 of the middle of the period and gone at 0.35, with soft
                    // sides in between.
                    float cover = std::clamp((0.35f - std::fabs(u - 0.5f)) * 8, 0.0f, 1.0f);
                    if (cover > 0)
                        out.At(x, y) =
                            BlendPixel(out.At(x, y), Color{pc.r, pc.g, pc.b, pc.a * cover});
                }
            }
            break;
        case ArtPattern::Hills:
            // Three rolling hills, the nearest the most solid.
            for (int k = 0; k < 3; ++k) {
                // The hills' middle lines lie at 62, 74 and 86 percent of the height, and each is
                // drawn over the one before.
                float base = h * (0.62f + 0.12f * float(k)), amp = h * 0.035f;
                // The waves number 1.1, 1.55 and 2 across the width, and the phase keeps the
                // crests from lining up.
                float freq = 6.2832f * (1.1f + 0.45f * float(k)) / w, phase = 1.7f * float(k);
                Color col{pc.r, pc.g, pc.b, pc.a * (0.5f + 0.5f * float(k))};
                for (int x = 0; x < out.width; ++x) {
                    float top = base + amp * std::sin(float(x) * freq + phase);
                    for (int y = std::max(0, int(top) - 1); y < out.height; ++y) {
                        // Coverage by height alone. With top = 100.25, row 99 gets 0, row 100 gets
                        // 0.75 and row 101 gets 1, which is why the loop can start one row above.
                        float cover = std::clamp(float(y) + 0.5f - top + 0.5f, 0.0f, 1.0f);
                        out.At(x, y) =
                            BlendPixel(out.At(x, y), Color{col.r, col.g, col.b, col.a * cover});
                    }
                }
            }
            break;
    }
}

}  // namespace

// An empty buffer or ArtShape::None leaves the buffer untouched. A new shape needs its own case
// here, or nothing is painted for it.
void PaintShape(PixelBuffer& out, ArtShape shape, const SpriteArt& art, float unit) {
    if (out.Empty()) return;
    switch (shape) {
        case ArtShape::None:
            break;
        case ArtShape::Rounded:
            PaintRounded(out, art, unit);
            break;
        case ArtShape::Circle:
            PaintCircle(out, art, unit);
            break;
        case ArtShape::Ring:
            PaintRing(out, art, unit);
            break;
        case ArtShape::Bubble:
            PaintBubble(out, art, unit);
            break;
        case ArtShape::Coin:
            PaintCoin(out, art, unit);
            break;
        case ArtShape::Diamond:
            PaintDiamond(out, art, unit);
            break;
        case ArtShape::Figure:
            PaintFigure(out, art, unit);
            break;
        case ArtShape::Spark:
            PaintSpark(out, art);
            break;
        case ArtShape::Backdrop:
            PaintBackdrop(out, art);
            break;
        case ArtShape::Vehicle:
            PaintVehicle(out, art, unit);
            break;
        case ArtShape::Hexagon:
            PaintHexagon(out, art, unit);
            break;
    }
}

}  // namespace evolve
