#include "engine/sdl/SpriteBaker.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <string>

#include "platform/Log.h"

#include "engine/sdl/ShapePainter.h"
#include "engine/sdl/SvgRaster.h"
#include "engine/sdl/TextRaster.h"

namespace evolve {

namespace {

// Halves before rounding, so an odd size may sit half a pixel off: a 5 pixel wide image centred on
// 10 starts at lround(7.5) = 8.
void BlendCentred(PixelBuffer& out, const PixelBuffer& img, float cx, float cy) {
    BlendOver(out, img, int(std::lround(cx - img.width * 0.5f)),
              int(std::lround(cy - img.height * 0.5f)));
}

void PaintLabel(PixelBuffer& out, const SpriteArt& art, TextRaster& text) {
    int side = std::min(out.width, out.height);
    TextStyle style;
    style.bold = true;
    style.color = art.labelColor;
    if (art.labelPlace == LabelPlace::Center) {
        style.pixelSize = std::max(6, int(side * 0.52f));
        style.outline = false;
        BlendCentred(out, text.Render(art.label, style), out.width * 0.5f, out.height * 0.5f);
        return;
    }
    // A round badge in the upper right corner, big enough for two digits: the vehicles stand
    // on the lower half of their disc, so the number hides none of them.
    int r = std::max(6, int(std::lround(side * 0.21f)));
    // For a 64 pixel side, r is lround(13.44) = 13, so the disc is 26 pixels wide and starts at x
    // = 38.
    SpriteArt badge;
    badge.shape = ArtShape::Circle;
    badge.fill = badge.fill2 = art.badgeColor;
    badge.outline = Color{1, 1, 1, 0.9f};
    badge.outlineWidth = std::max(1.0f, r * 0.12f);
    PixelBuffer disc(2 * r, 2 * r);
    // Unit 1, because outlineWidth was already worked out in the disc's own pixels.
    PaintShape(disc, ArtShape::Circle, badge, 1);
    // size() counts bytes, so a single non-ASCII character takes the smaller factor too. With r =
    // 13, one digit gets 16 pixels and two get 14.
    style.pixelSize = std::max(6, int(std::lround(r * (art.label.size() > 1 ? 1.05f : 1.25f))));
    style.outline = false;
    BlendCentred(disc, text.Render(art.label, style), float(r), float(r) * 0.98f);
    BlendOver(out, disc, out.width - 2 * r, 0);
}

// A drawing that does not parse falls back to its shape; said once per document.
void ReportBadSvg(const std::string& svg) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (!reported.insert(svg).second) return;
    Log::Error("Art: a drawing does not parse as SVG (" + std::to_string(svg.size()) +
               " bytes, starting " + Log::Sanitize(svg.substr(0, 40)) + "); its shape is drawn");
}

}  // namespace

PixelBuffer BakeSprite(const SpriteArt& art, int width, int height, float canvasScale,
                       TextRaster& text) {
    PixelBuffer out(width, height);
    if (out.Empty()) return out;
    // The smaller ratio keeps borders in proportion: a 100x200 description baked at 50x50 gives
    // min(0.5, 0.25) = 0.25.
    float unit = art.fixedBorder
                     ? canvasScale
                     : std::min(float(width) / float(art.width), float(height) / float(art.height));
    bool drawn = false;
    if (!art.svg.empty()) {
        PixelBuffer picture = RasteriseSvg(art.svg, width, height);
        if (!picture.Empty()) {
            out = std::move(picture);
            drawn = true;
        } else {
            ReportBadSvg(art.svg);
        }
    }
    if (!drawn) PaintShape(out, art.shape, art, unit);
    if (!drawn && !art.emoji.empty()) {
        int side = std::max(1, int(std::lround(std::min(width, height) * art.emojiScale)));
        PixelBuffer emoji = text.Emoji(art.emoji, side);
        // No picture for this emoji: the fallback shape takes its square, with borders shrunk by
        // the same emojiScale.
        if (emoji.Empty()) {
            emoji = PixelBuffer(side, side);
            PaintShape(emoji, art.fallback, art, unit * art.emojiScale);
        }
        BlendCentred(out, emoji, width * 0.5f, height * 0.5f);
    }
    if (!art.label.empty()) PaintLabel(out, art, text);
    // Comes last so that the emoji, label and badge are tinted along with the picture.
    Multiply(out, art.tint);
    return out;
}

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const SpriteArt& MissingSpriteArt() {
    static const SpriteArt art = [] {
        SpriteArt a;
        a.shape = ArtShape::Rounded;
        a.fill = Color{1, 0.2f, 0.8f, 1};
        a.fill2 = Color{0.55f, 0.05f, 0.45f, 1};
        a.outline = Color{1, 1, 1, 1};
        a.label = "?";
        a.labelPlace = LabelPlace::Center;
        return a;
    }();
    return art;
}

const SpriteArt& DefaultParticleArt() {
    static const SpriteArt art = [] {
        SpriteArt a;
        a.shape = ArtShape::Spark;
        return a;
    }();
    return art;
}

}  // namespace evolve
