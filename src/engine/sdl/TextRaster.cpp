/*
 * Turns UTF-8 text and emoji into pixel buffers through SDL_ttf, which is bound at run time. A
 * text goes through Layout, which cuts it into lines and has Runs split each line into text and
 * emoji pieces; Measure then gives each piece its width, and Render paints the pieces into one
 * buffer. Text pieces are rendered at the requested size, while emoji are rendered at the emoji
 * font's own size, cached and scaled to fit. Fonts and emoji pictures belong to one Impl per
 * TextRaster and live until it is destroyed. A missing library or font leads to empty results, not
 * to an exception.
 */
#include "engine/sdl/TextRaster.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/sdl/FontFinder.h"
#include "platform/Log.h"
#include "platform/SharedLibrary.h"

namespace evolve {

namespace {

// Noto Color Emoji only has bitmaps at this size (136x128 pixels per glyph).
constexpr int kEmojiPointSize = 109;
constexpr int kMaxPixelSize = 400;

// A stretch of one line drawn with a single font. The width stays 0 until Measure fills it in, and
// Render skips runs whose width is still 0.
struct Run {
    bool emoji = false;
    std::string text;
    int width = 0;
};
using Line = std::vector<Run>;

// Appends the next code point of s at i (invalid bytes read as U+FFFD, one byte each).
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    // The caller must ensure i < s.size(). The lead byte gives the length: top bits 110 mean 2
    // bytes, 1110 mean 3, 11110 mean 4; a stray continuation byte gives 0.
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask strips the length bits from the lead byte. For C3 A9, 0x7F >> 2 is 0x1F, so C3
    // leaves 3, and (3 << 6) | 0x29 gives 0xE9.
    uint32_t cp = len == 1 ? c : (c & (0x7F >> len));
    for (int k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
        // A broken sequence consumes just its lead byte, so decoding resumes at the byte after it
        // and a valid character there is not swallowed.
        if ((cc >> 6) != 2) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += size_t(len);
    return cp;
}

// Code points that modify or join what stands before them: the variation selector, the zero-width
// joiner, the keycap mark and the five skin tones. They have no kind of their own, so Runs lets
// them follow their predecessor.
bool IsEmojiJoiner(uint32_t cp) {
    return cp == 0xFE0F || cp == 0x200D || cp == 0x20E3 || (cp >= 0x1F3FB && cp <= 0x1F3FF);
}

// SDL_ttf and what it brings (FreeType, HarfBuzz, GLib, ...) are mapped with the first
// text drawn: a headless start draws none.
#define TTF_FUNCTIONS(F)        \
    F(TTF_, Init)               \
    F(TTF_, Quit)               \
    F(TTF_, OpenFont)           \
    F(TTF_, CloseFont)          \
    F(TTF_, SetFontOutline)     \
    F(TTF_, GlyphIsProvided32)  \
    F(TTF_, RenderUTF8_Blended) \
    F(TTF_, SizeUTF8)           \
    F(TTF_, FontHeight)         \
    F(TTF_, FontLineSkip)
struct TtfApi {
    TTF_FUNCTIONS(EVOLVE_DECLARE_FUNCTION)
    std::string error;  // why it is not loaded
};

// A non-empty error means the functions must not be called. Impl's constructor tests it first;
// later calls are guarded by ttf or by a font that was opened.
const TtfApi& Ttf() {
    return LoadOnce<TtfApi>("libSDL2_ttf-2.0.so.0", [](SharedLibrary& lib, TtfApi& api) {
        TTF_FUNCTIONS(EVOLVE_BIND_FUNCTION)
        api.error = lib.Error();
    });
}

}  // namespace

struct TextRaster::Impl {
    std::string regularFile, boldFile, emojiFile;
    // Outline is part of the key because SDL_ttf stores it in the font object: the rim and the
    // fill of one text need two separate handles.
    std::map<std::tuple<bool, int, int>, TTF_Font*> fonts;  // bold, size, outline
    TTF_Font* emojiFont = nullptr;
    // An empty buffer records a run that cannot be drawn. References to the elements survive a
    // rehash, so EmojiGlyphs can hand out pointers into the map.
    std::unordered_map<std::string, PixelBuffer> emojiGlyphs;  // at the font's own size
    long rendered = 0;
    bool ttf = false;

    Impl() {
        if (!Ttf().error.empty()) {
            Log::Error("Text: no SDL_ttf (" + Ttf().error + "); texts stay blank");
            return;
        }
        ttf = Ttf().Init() == 0;
        if (!ttf) {
            Log::Error(std::string("Text: SDL_ttf did not start: ") + SDL_GetError());
            return;
        }
        regularFile = FindFontFile("DejaVu Sans", false);
        boldFile = FindFontFile("DejaVu Sans", true);
        // Either face stands in for the other, so after these two lines both names are empty or
        // both are set.
        if (boldFile.empty()) boldFile = regularFile;
        if (regularFile.empty()) regularFile = boldFile;
        if (regularFile.empty()) {
            // Any sans face beats no text at all.
            regularFile = boldFile = FindFontFile("Liberation Sans", false);
        }
        if (regularFile.empty()) Log::Error("Text: no DejaVu Sans font found; texts stay blank");
        emojiFile = FindFontFile("Noto Color Emoji", false);
        if (!emojiFile.empty()) emojiFont = Ttf().OpenFont(emojiFile.c_str(), kEmojiPointSize);
        // The game's own texts need none: only a peer's text could hold an emoji.
        if (!emojiFont) Log::Info("Text: no Noto Color Emoji font; emoji draw nothing");
    }

    ~Impl() {
        // Fonts have to be closed before Quit, which shuts down the FreeType library they depend
        // on. Quit is called only when Init succeeded.
        for (auto& [key, font] : fonts) {
            if (font) Ttf().CloseFont(font);
        }
        if (emojiFont) Ttf().CloseFont(emojiFont);
        if (ttf) Ttf().Quit();
    }

    TTF_Font* Font(bool bold, int size, int outline) {
        auto key = std::make_tuple(bold, size, outline);
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second;
        const std::string& file = bold ? boldFile : regularFile;
        TTF_Font* font = file.empty() ? nullptr : Ttf().OpenFont(file.c_str(), size);
        if (font && outline > 0) Ttf().SetFontOutline(font, outline);
        // A failed open is stored as null too, so a bad file is not tried again for the same key.
        fonts[key] = font;
        return font;
    }

    // Takes ownership of s and frees it on every path. A null surface, as a failed render returns,
    // or a failed conversion gives an empty buffer.
    static PixelBuffer FromSurface(SDL_Surface* s) {
        if (!s) return {};
        SDL_Surface* argb = s;
        if (s->format->format != SDL_PIXELFORMAT_ARGB8888)
            argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        PixelBuffer out;
        if (argb) {
            out = PixelBuffer(argb->w, argb->h);
            SDL_LockSurface(argb);
            for (int y = 0; y < argb->h; ++y) {
                // Copied row by row because a surface's pitch may be larger than its width times
                // 4.
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(argb->pixels) + size_t(y) * size_t(argb->pitch));
                std::copy(row, row + argb->w, out.pixels.begin() + ptrdiff_t(y) * argb->w);
            }
            SDL_UnlockSurface(argb);
            // Without a conversion argb is s itself, which is freed below; freeing it here as well
            // would be a double free.
            if (argb != s) SDL_FreeSurface(argb);
        }
        SDL_FreeSurface(s);
        return out;
    }

    // Returns a picture owned by the cache, or null when there is nothing to draw. Only the first
    // code point is checked against the font; the run is then rendered as a whole, so that joined
    // sequences can be shaped together.
    const PixelBuffer* EmojiGlyphs(const std::string& run) {
        if (!emojiFont) return nullptr;
        auto it = emojiGlyphs.find(run);
        if (it != emojiGlyphs.end()) return it->second.Empty() ? nullptr : &it->second;
        PixelBuffer img;
        size_t i = 0;
        uint32_t first = run.empty() ? 0 : NextCodepoint(run, i);
        if (first && Ttf().GlyphIsProvided32(emojiFont, first))
            img =
                FromSurface(Ttf().RenderUTF8_Blended(emojiFont, run.c_str(), {255, 255, 255, 255}));
        auto& slot = emojiGlyphs[run] = std::move(img);
        return slot.Empty() ? nullptr : &slot;
    }

    // Splits a line into text and emoji runs; variation selectors are dropped (the fonts
    // pick the colour form by themselves).
    std::vector<Run> Runs(std::string_view line, TTF_Font* font) {
        // An empty line gives no runs. A symbol that neither font provides stays text.
        std::vector<Run> runs;
        size_t i = 0;
        bool lastEmoji = false;
        while (i < line.size()) {
            size_t start = i;
            uint32_t cp = NextCodepoint(line, i);
            bool emoji;
            // Skipped without touching lastEmoji, so a joiner after the selector still follows the
            // character before it.
            if (cp == 0xFE0F) continue;
            if (IsEmojiJoiner(cp)) {
                // Tested before the emoji range below, which also contains the skin tones; a
                // joiner after plain text therefore stays in the text run.
                emoji = lastEmoji;
            } else if (cp >= 0x1F000 && cp <= 0x1FAFF) {
                // Without the emoji font (the browser's page) the run draws nothing, rather
                // than the text font's empty boxes.
                emoji = true;
            } else if ((cp >= 0x2300 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF)) {
                // Symbols the text font draws itself stay text; the rest go to the emoji font
                // (or, without it, draw nothing).
                emoji = (!font || !Ttf().GlyphIsProvided32(font, cp)) &&
                        (!emojiFont || Ttf().GlyphIsProvided32(emojiFont, cp));
            } else {
                emoji = false;
            }
            if (runs.empty() || runs.back().emoji != emoji) runs.push_back(Run{emoji, {}, 0});
            // Appends the original bytes, not the decoded value, since SDL_ttf takes UTF-8.
            runs.back().text.append(line.substr(start, i - start));
            lastEmoji = emoji;
        }
        return runs;
    }

    int EmojiWidth(const std::string& run, int lineHeight) {
        const PixelBuffer* g = EmojiGlyphs(run);
        if (!g) return 0;
        // Keeps the picture's aspect: 136x128 at a line height of 32 becomes 136 * 32 / 128 = 34
        // wide. The minimum of 1 keeps Render from skipping a very narrow picture.
        return std::max(1, int(std::lround(double(g->width) * lineHeight / g->height)));
    }

    // Writes the width into each run and returns the sum. Text without a font and emoji without a
    // picture count as 0.
    int Measure(std::vector<Run>& runs, TTF_Font* font, int lineHeight) {
        int total = 0;
        for (Run& r : runs) {
            int w = 0, h = 0;
            if (r.emoji)
                w = EmojiWidth(r.text, lineHeight);
            else if (font && !r.text.empty())
                Ttf().SizeUTF8(font, r.text.c_str(), &w, &h);
            r.width = w;
            total += w;
        }
        return total;
    }

    std::vector<Line> Layout(std::string_view text, const TextStyle& style, TTF_Font* font,
                             int lineHeight) {
        std::vector<Line> lines;
        size_t pos = 0;
        // The <= lets a trailing newline produce a last, empty line: "a\n" gives two lines.
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            std::string_view para = text.substr(pos, end - pos);
            if (style.wrapWidth <= 0) {
                lines.push_back(Runs(para, font));
            } else {
                std::string current;
                size_t w = 0;
                while (w <= para.size()) {
                    size_t sp = para.find(' ', w);
                    if (sp == std::string_view::npos) sp = para.size();
                    std::string_view word = para.substr(w, sp - w);
                    std::string candidate =
                        current.empty() ? std::string(word) : current + " " + std::string(word);
                    std::vector<Run> runs = Runs(candidate, font);
                    // Greedy wrapping that measures the whole candidate line, not single words.
                    // With a wrapWidth of 100, a 95-pixel candidate is kept, and one that grows to
                    // 120 starts a new line with its last word. A word wider than the limit gets
                    // its own line and is not broken.
                    if (!current.empty() && Measure(runs, font, lineHeight) > style.wrapWidth) {
                        lines.push_back(Runs(current, font));
                        current = std::string(word);
                    } else {
                        current = std::move(candidate);
                    }
                    w = sp + 1;
                }
                // Pushed even when empty, so blank lines survive wrapping.
                lines.push_back(Runs(current, font));
            }
            pos = end + 1;
        }
        // The stored lines come fresh from Runs with widths of 0, so they are measured here once
        // more.
        for (Line& l : lines) Measure(l, font, lineHeight);
        return lines;
    }

    PixelBuffer Render(std::string_view text, const TextStyle& style) {
        if (text.empty() || !ttf) return {};
        int size = std::clamp(style.pixelSize, 4, kMaxPixelSize);
        TTF_Font* font = Font(style.bold, size, 0);
        // The rim is about a twelfth of the size and at least 1 pixel: size 5 gives 1, size 18
        // gives 2, size 400 gives 33.
        int outline = style.outline ? std::max(1, int(std::lround(size / 12.0))) : 0;
        TTF_Font* outlineFont = outline > 0 ? Font(style.bold, size, outline) : nullptr;
        int lineHeight = font ? Ttf().FontHeight(font) : size;
        int lineSkip = font ? Ttf().FontLineSkip(font) : size;
        std::vector<Line> lines = Layout(text, style, font, lineHeight);
        int widest = 0;
        for (const Line& l : lines) {
            int w = 0;
            for (const Run& r : l) w += r.width;
            widest = std::max(widest, w);
        }
        // Leaves before the counter goes up, so rendered counts only texts that produced a
        // picture.
        if (widest == 0) return {};
        ++rendered;
        // The last line needs its full height, not a skip: 3 lines with skip 20, height 19 and
        // outline 2 take 40 + 19 + 4 = 63 pixels.
        int height = lineSkip * int(lines.size() - 1) + lineHeight + 2 * outline;
        PixelBuffer out(widest + 2 * outline, height);
        Color c = style.color;
        SDL_Color fill{Uint8(std::lround(std::clamp(c.r, 0.f, 1.f) * 255)),
                       Uint8(std::lround(std::clamp(c.g, 0.f, 1.f) * 255)),
                       Uint8(std::lround(std::clamp(c.b, 0.f, 1.f) * 255)), 255};
        // Dark text gets a light rim, light text a dark one.
        float luma = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        // Luma runs from 0 to 1 for colours in range. A dark red of (0.5, 0.2, 0.2) comes to about
        // 0.29 and gets the light rim.
        SDL_Color rim = luma < 0.4f ? SDL_Color{255, 255, 255, 200} : SDL_Color{20, 18, 30, 225};
        for (size_t li = 0; li < lines.size(); ++li) {
            int lw = 0;
            for (const Run& r : lines[li]) lw += r.width;
            int x = style.align == TextAlign::Left    ? 0
                    : style.align == TextAlign::Right ? widest - lw
                                                      : (widest - lw) / 2;
            int y = int(li) * lineSkip;
            for (const Run& r : lines[li]) {
                // This also keeps a null font away from the text branch, because Measure leaves
                // text at width 0 without one.
                if (r.width == 0) continue;
                if (r.emoji) {
                    if (const PixelBuffer* g = EmojiGlyphs(r.text))
                        BlendOver(out, Resampled(*g, r.width, lineHeight), x + outline,
                                  y + outline);
                } else {
                    // The rim goes first so the fill covers its middle. Its surface is larger by
                    // the outline on each side, so it starts at x, y while the fill is shifted
                    // inwards.
                    if (outlineFont)
                        BlendOver(
                            out,
                            FromSurface(Ttf().RenderUTF8_Blended(outlineFont, r.text.c_str(), rim)),
                            x, y);
                    BlendOver(out,
                              FromSurface(Ttf().RenderUTF8_Blended(font, r.text.c_str(), fill)),
                              x + outline, y + outline);
                }
                x += r.width;
            }
        }
        return out;
    }
};

TextRaster::TextRaster() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
TextRaster::~TextRaster() = default;

bool TextRaster::HasTextFont() const {
    return !impl_->regularFile.empty() && impl_->ttf;
}
bool TextRaster::HasEmojiFont() const {
    return impl_->emojiFont != nullptr;
}
// Pictures made by Emoji are not counted.
long TextRaster::Rendered() const {
    return impl_->rendered;
}

PixelBuffer TextRaster::Render(std::string_view text, const TextStyle& style) {
    return impl_->Render(text, style);
}

PixelBuffer TextRaster::Emoji(std::string_view emoji, int height) {
    std::string run;
    size_t i = 0;
    while (i < emoji.size()) {
        size_t start = i;
        // Drops the variation selector as Runs does, so both paths share one cache entry for the
        // same emoji.
        if (NextCodepoint(emoji, i) != 0xFE0F) run.append(emoji.substr(start, i - start));
    }
    const PixelBuffer* g = impl_->EmojiGlyphs(run);
    if (!g || height <= 0) return {};
    int width = std::max(1, int(std::lround(double(g->width) * height / g->height)));
    // Scales a copy; the cached picture keeps its size for later calls with other heights.
    return Resampled(*g, width, height);
}

}  // namespace evolve
