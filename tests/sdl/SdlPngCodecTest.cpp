// The real PNG codec: pictures round-trip, and a picture whose chunks do not lie whole inside
// its bytes is refused before the decoder spends seconds, or forever, reading past the end.
#include <gtest/gtest.h>

#include <string>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/sdl/SdlImage.h"
#include "engine/sdl/SdlPngCodec.h"
#include "platform/Picture.h"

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

// A JPEG as a camera or a server would send it, made by SDL_image itself.
std::string EncodeJpeg(const Picture& picture) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(picture.rgba.data()), picture.width, picture.height, 32,
        picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    std::string bytes(1 << 20, '\0');
    SDL_RWops* rw = SDL_RWFromMem(bytes.data(), int(bytes.size()));
    int status = SdlImage().SaveJPG_RW(surface, rw, 0, 95);
    bytes.resize(size_t(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return status == 0 ? bytes : std::string();
}

TEST(SdlPngCodec, DecodesJpegWithinTheSameBoundsAndRefusesAJpegCutShort) {
    SdlPngCodec codec;
    Picture original = Checkerboard(40, 24);
    for (size_t i = 3; i < original.rgba.size(); i += 4) original.rgba[i] = 255;
    const std::string jpeg = EncodeJpeg(original);
    ASSERT_FALSE(jpeg.empty()) << IMG_GetError();
    ASSERT_EQ(JpegSides(jpeg), std::make_pair(40, 24));

    Picture decoded;
    std::string error;
    ASSERT_TRUE(DecodeBounded(codec, jpeg, {}, decoded, error)) << error;
    EXPECT_EQ(decoded.width, 40);
    EXPECT_EQ(decoded.height, 24);
    // Lossy, but the picture is the one sent: the mean shade of each channel holds.
    for (int c = 0; c < 3; ++c) {
        long a = 0, b = 0;
        for (size_t i = size_t(c); i < original.rgba.size(); i += 4) {
            a += original.rgba[i];
            b += decoded.rgba[i];
        }
        EXPECT_NEAR(double(b) / double(a), 1.0, 0.05) << "channel " << c;
    }
    // The cache keeps what was shown as PNG, and that reads back the same.
    std::string png;
    ASSERT_TRUE(codec.Encode(decoded, png, error)) << error;
    Picture again;
    ASSERT_TRUE(DecodeBounded(codec, png, {}, again, error)) << error;
    EXPECT_EQ(again.rgba, decoded.rgba);

    for (size_t cut : {jpeg.size() - 2, jpeg.size() / 2}) {
        Picture p;
        EXPECT_FALSE(codec.Decode(jpeg.substr(0, cut), p, error)) << cut;
        EXPECT_NE(error.find("JPEG is cut short"), std::string::npos) << error;
    }
    PictureLimits small;
    small.maxSide = 32;
    EXPECT_FALSE(DecodeBounded(codec, jpeg, small, decoded, error));
    EXPECT_NE(error.find("is over 32x32"), std::string::npos) << error;
}

}  // namespace
}  // namespace evolve
