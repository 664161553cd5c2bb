// Composing sprite and text pixels: resizing and blending never darken see-through edges.
#include <gtest/gtest.h>

#include "engine/sdl/PixelBuffer.h"

namespace evolve {
namespace {

TEST(PixelBuffer, ResizingKeepsFlatColoursAndTheColourOfSeeThroughEdges) {
    const uint32_t kTeal = 0xFF20A0B0;
    struct Size {
        int w, h;
    };
    for (Size s : {Size{1, 1}, Size{7, 3}, Size{64, 64}, Size{300, 200}}) {
        PixelBuffer out = Resampled(PixelBuffer(50, 40, kTeal), s.w, s.h);
        ASSERT_EQ(out.width, s.w);
        ASSERT_EQ(out.height, s.h);
        for (uint32_t p : out.pixels) ASSERT_EQ(p, kTeal) << s.w << "x" << s.h;
    }
    // Red at half alpha beside nothing: halving it gives red at a quarter, not a dark red.
    PixelBuffer edge(2, 2, 0);
    edge.At(0, 0) = edge.At(0, 1) = 0x80FF0000;
    uint32_t p = Resampled(edge, 1, 1).At(0, 0);
    EXPECT_EQ(p & 0x00FFFFFF, 0x00FF0000u);
    EXPECT_NEAR(double(p >> 24), 64, 1);
}

TEST(PixelBuffer, BlendingOverNothingKeepsTheSourceAndOverColourMixes) {
    PixelBuffer dst(4, 1, 0);
    dst.At(2, 0) = dst.At(3, 0) = 0xFF0000FF;  // opaque blue on the right half
    PixelBuffer src(4, 1, 0x80FF0000);         // red at half alpha
    BlendOver(dst, src, 0, 0);
    EXPECT_EQ(dst.At(0, 0), 0x80FF0000u);
    Color mixed = UnpackArgb(dst.At(3, 0));
    EXPECT_NEAR(mixed.r, 0.5f, 0.01f);
    EXPECT_NEAR(mixed.b, 0.5f, 0.01f);
    EXPECT_EQ(mixed.a, 1.0f);
    // Clipped at the edges: nothing is written outside the buffer.
    PixelBuffer small(2, 2, 0);
    BlendOver(small, PixelBuffer(4, 4, 0xFFFFFFFF), -1, -1);
    for (uint32_t q : small.pixels) EXPECT_EQ(q, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace evolve
