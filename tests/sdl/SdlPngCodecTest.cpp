// The real PNG codec: pictures round-trip, and a picture whose chunks do not lie whole inside
// its bytes is refused before the decoder spends seconds, or forever, reading past the end.
#include <gtest/gtest.h>

#include <string>

#include "engine/sdl/SdlPngCodec.h"

namespace evolve {
namespace {

Picture Checkerboard(int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (uint8_t c : {uint8_t((x + y) % 2 ? 255 : 0), uint8_t(x * 40), uint8_t(y * 40),
                              uint8_t(200)})
                p.rgba.push_back(c);
    return p;
}

TEST(SdlPngCodec, DecodesWhatItEncodedAndRefusesChunksPastTheEnd) {
    SdlPngCodec codec;
    const Picture original = Checkerboard(5, 3);
    std::string png, error;
    ASSERT_TRUE(codec.Encode(original, png, error)) << error;
    const size_t afterHeader = 8 + 25;  // signature, then the header chunk

    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        const char* error;  // a part of the reason when refused
    };
    const Case cases[] = {
        {"as encoded", png, true, ""},
        {"bytes after the end chunk", png + std::string(40, 'w'), true, ""},
        // A chunk the decoder does not know, claiming nearly 2 GiB.
        {"long unknown chunk",
         png.substr(0, afterHeader) + std::string("\x77\x77\x77\x77wwww", 8) +
             std::string(64, 'w') + png.substr(afterHeader),
         false, "runs past the end"},
        {"cut inside the pixel data", png.substr(0, png.size() - 20), false, "runs past the end"},
        // The decoder would read the last chunk again and again.
        {"no end chunk, a piece of a header left",
         png.substr(0, png.size() - 12) + std::string("\0\0`\x82", 4), false, "ends before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture decoded;
        std::string why;
        EXPECT_EQ(codec.Decode(c.bytes, decoded, why), c.ok) << why;
        if (c.ok) {
            EXPECT_EQ(decoded.width, original.width);
            EXPECT_EQ(decoded.height, original.height);
            EXPECT_EQ(decoded.rgba, original.rgba);
        } else {
            EXPECT_NE(why.find(c.error), std::string::npos) << why;
        }
    }
}

}  // namespace
}  // namespace evolve
