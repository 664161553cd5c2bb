#pragma once

#include <memory>
#include <string_view>

#include "engine/Math.h"
#include "engine/sdl/PixelBuffer.h"
#include "engine/ui/Ui.h"

namespace evolve {

struct TextStyle {
    int pixelSize = 28;
    bool bold = false;
    bool outline = true;
    Color color{1, 1, 1, 1};  // its alpha is applied when the text is drawn, not here
    TextAlign align = TextAlign::Center;
    int wrapWidth = 0;  // pixels; 0: one line per paragraph
};

// Text to pixels with SDL_ttf: DejaVu Sans (and Bold) found through fontconfig, emoji runs in
// Noto Color Emoji (a fixed-size colour bitmap font, scaled to the line), word wrapping,
// alignment and an outline that keeps light text readable on any background.
class TextRaster {
public:
    TextRaster();
    ~TextRaster();
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;

    bool HasTextFont() const;
    bool HasEmojiFont() const;
    // Exactly as large as the text (empty for empty text or when no font was found).
    PixelBuffer Render(std::string_view text, const TextStyle& style);
    // An emoji picture of the given height (empty when no installed font can show it).
    PixelBuffer Emoji(std::string_view emoji, int height);
    // Texts rendered so far (the cost the caches exist to avoid).
    long Rendered() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace evolve
