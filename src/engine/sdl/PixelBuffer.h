#pragma once

#include <cstdint>
#include <vector>

#include "engine/Math.h"

namespace evolve {

// Straight-alpha ARGB pixels (0xAARRGGBB), rows top first: what SDL calls ARGB8888. Sprites
// and texts are composed here before they become textures.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    PixelBuffer() = default;
    PixelBuffer(int w, int h, uint32_t fill = 0)
        : width(w < 0 ? 0 : w),
          height(h < 0 ? 0 : h),
          pixels(size_t(width) * size_t(height), fill) {}
    bool Empty() const { return width == 0 || height == 0; }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

uint32_t PackArgb(Color c);
Color UnpackArgb(uint32_t argb);

// src over dst at (x, y), clipped; opacity scales src's alpha.
void BlendOver(PixelBuffer& dst, const PixelBuffer& src, int x, int y, float opacity = 1);
// A pixel of colour c over the pixel at p (straight alpha on both sides).
uint32_t BlendPixel(uint32_t dst, Color c);
// Multiplies every pixel by the colour (the tint of a sprite or renderer).
void Multiply(PixelBuffer& buffer, Color c);
// A resized copy: area average when shrinking, bilinear when growing, in premultiplied
// space so transparent edges do not turn dark.
PixelBuffer Resampled(const PixelBuffer& src, int width, int height);

}  // namespace evolve
