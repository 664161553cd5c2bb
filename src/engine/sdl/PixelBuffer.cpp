/*
 * Composes and resizes straight-alpha ARGB images on the CPU. Colours are unpacked to floats,
 * combined, then packed again with rounding and clamping. Blending works pixel by pixel on
 * straight alpha, while resizing goes through premultiplied floats and rounds once at the end.
 * Nothing is kept between calls.
 */
#include "engine/sdl/PixelBuffer.h"

#include <algorithm>
#include <cmath>

namespace evolve {

namespace {

// Clamps, then rounds to the nearest step: 0.5 becomes 127.5 + 0.5, stored as 128. The clamp keeps
// an overbright channel from spilling into its neighbour's bits when packed.
inline uint32_t Channel(float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return uint32_t(v * 255.0f + 0.5f);
}

struct Premul {
    float r, g, b, a;
};

inline Premul ToPremul(uint32_t p) {
    float a = float(p >> 24) / 255.0f;
    return {float((p >> 16) & 255) / 255.0f * a, float((p >> 8) & 255) / 255.0f * a,
            float(p & 255) / 255.0f * a, a};
}

// Nearly transparent pixels become 0 before the division by alpha; their alpha would round to 0
// anyway.
inline uint32_t FromPremul(const Premul& p) {
    if (p.a <= 0.0005f) return 0;
    float inv = 1.0f / p.a;
    return (Channel(p.a) << 24) | (Channel(p.r * inv) << 16) | (Channel(p.g * inv) << 8) |
           Channel(p.b * inv);
}

// For each output index along one axis: the first source index and the weights from there.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// Weights for one output pixel add up to 1, so brightness is kept. Both lengths must be positive.
std::vector<Taps> AxisTaps(int from, int to) {
    std::vector<Taps> out(static_cast<size_t>(to));
    double scale = double(from) / double(to);
    for (int i = 0; i < to; ++i) {
        Taps& t = out[size_t(i)];
        // Shrinking weights each source pixel by how much of it the output pixel covers. From 3 to
        // 2 the scale is 1.5: output 0 spans 0 to 1.5 and takes pixels 0 and 1 with weights 0.667
        // and 0.333.
        if (scale >= 1.0) {
            double a = i * scale, b = (i + 1) * scale;
            int j0 = int(std::floor(a));
            // The min guards against b being rounded to just above the source length.
            int j1 = std::min(from, int(std::ceil(b)));
            t.first = j0;
            for (int j = j0; j < j1; ++j) {
                double cover = std::min(b, double(j + 1)) - std::max(a, double(j));
                t.weights.push_back(float(cover / scale));
            }
        } else {
            // Pixel centres are lined up, hence the halves. From 2 to 4, output 1 lies at 0.25 and
            // mixes pixels 0 and 1 by 0.75 and 0.25; output 0 lies at -0.25, where both neighbours
            // clamp to pixel 0.
            double c = (i + 0.5) * scale - 0.5;
            int j0 = int(std::floor(c));
            float f = float(c - j0);
            int lo = std::clamp(j0, 0, from - 1), hi = std::clamp(j0 + 1, 0, from - 1);
            if (lo == hi) {
                t.first = lo;
                t.weights = {1.0f};
            } else {
                t.first = lo;
                t.weights = {1.0f - f, f};
            }
        }
    }
    return out;
}

}  // namespace

uint32_t PackArgb(Color c) {
    return (Channel(c.a) << 24) | (Channel(c.r) << 16) | (Channel(c.g) << 8) | Channel(c.b);
}

Color UnpackArgb(uint32_t p) {
    return Color{float((p >> 16) & 255) / 255.0f, float((p >> 8) & 255) / 255.0f,
                 float(p & 255) / 255.0f, float(p >> 24) / 255.0f};
}

// Half-opaque white over opaque black gives outA 1 and channels of 0.5, so 0xFF808080. Dividing by
// outA turns the weighted sum back into straight alpha.
uint32_t BlendPixel(uint32_t dst, Color c) {
    float sa = std::clamp(c.a, 0.0f, 1.0f);
    if (sa <= 0) return dst;
    float da = float(dst >> 24) / 255.0f;
    float outA = sa + da * (1 - sa);
    if (outA <= 0) return 0;
    Color d = UnpackArgb(dst);
    float k = da * (1 - sa);
    return PackArgb(Color{(c.r * sa + d.r * k) / outA, (c.g * sa + d.g * k) / outA,
                          (c.b * sa + d.b * k) / outA, outA});
}

void BlendOver(PixelBuffer& dst, const PixelBuffer& src, int x, int y, float opacity) {
    // Clipping happens in dst coordinates: with x = -3 the loop starts at dst column 0 and reads
    // src column 3.
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(dst.width, x + src.width), y1 = std::min(dst.height, y + src.height);
    for (int dy = y0; dy < y1; ++dy) {
        for (int dx = x0; dx < x1; ++dx) {
            uint32_t s = src.At(dx - x, dy - y);
            if ((s >> 24) == 0) continue;
            Color c = UnpackArgb(s);
            c.a *= opacity;
            uint32_t& d = dst.At(dx, dy);
            // Over an empty pixel at full opacity the source is copied as it is, which skips the
            // float round trip.
            d = ((d >> 24) == 0 && opacity >= 1) ? s : BlendPixel(d, c);
        }
    }
}

void Multiply(PixelBuffer& buffer, Color c) {
    if (c == Color{}) return;
    for (uint32_t& p : buffer.pixels) {
        Color v = UnpackArgb(p);
        p = PackArgb(Color{v.r * c.r, v.g * c.g, v.b * c.b, v.a * c.a});
    }
}

// An empty source still yields a transparent buffer of the requested size; negative sizes count as
// 0.
PixelBuffer Resampled(const PixelBuffer& src, int width, int height) {
    if (width <= 0 || height <= 0 || src.Empty())
        return PixelBuffer(std::max(width, 0), std::max(height, 0));
    if (width == src.width && height == src.height) return src;
    std::vector<Taps> tx = AxisTaps(src.width, width);
    std::vector<Taps> ty = AxisTaps(src.height, height);
    // Rows first (source height x target width), then columns.
    std::vector<Premul> rows(size_t(width) * size_t(src.height));
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < width; ++x) {
            Premul acc{0, 0, 0, 0};
            const Taps& t = tx[size_t(x)];
            for (size_t k = 0; k < t.weights.size(); ++k) {
                Premul p = ToPremul(src.At(t.first + int(k), y));
                float w = t.weights[k];
                acc.r += p.r * w;
                acc.g += p.g * w;
                acc.b += p.b * w;
                acc.a += p.a * w;
            }
            rows[size_t(y) * size_t(width) + size_t(x)] = acc;
        }
    }
    PixelBuffer out(width, height);
    for (int y = 0; y < height; ++y) {
        const Taps& t = ty[size_t(y)];
        for (int x = 0; x < width; ++x) {
            Premul acc{0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const Premul& p = rows[size_t(t.first + int(k)) * size_t(width) + size_t(x)];
                float w = t.weights[k];
                acc.r += p.r * w;
                acc.g += p.g * w;
                acc.b += p.b * w;
                acc.a += p.a * w;
            }
            out.At(x, y) = FromPremul(acc);
        }
    }
    return out;
}

}  // namespace evolve
