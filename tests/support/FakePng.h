#pragma once

#include <cstring>
#include <string>

#include "platform/Picture.h"

namespace evolve::test {

// A stand-in for the PNG codec: a PNG signature and header (so the size checks see real
// sides) followed by the raw pixels.
class FakePng : public PngCodec {
public:
    static std::string Make(int w, int h, uint8_t shade = 200) {
        std::string s("\x89PNG\r\n\x1a\n", 8);
        s += std::string("\0\0\0\x0d", 4) + "IHDR";
        for (int v : {w, h})
            for (int i = 3; i >= 0; --i) s += char((uint32_t(v) >> (8 * i)) & 0xff);
        s += std::string(size_t(w) * size_t(h) * 4, char(shade));
        return s;
    }
    bool Decode(std::string_view png, Picture& out, std::string& error) const override {
        auto sides = PngSides(png);
        if (!sides || png.size() != 24 + size_t(sides->first) * size_t(sides->second) * 4) {
            error = "corrupt picture";
            return false;
        }
        out.width = sides->first;
        out.height = sides->second;
        out.rgba.assign(png.begin() + 24, png.end());
        return true;
    }
    bool Encode(const Picture& p, std::string& png, std::string&) const override {
        png = Make(p.width, p.height);
        std::memcpy(png.data() + 24, p.rgba.data(), p.rgba.size());
        return true;
    }
};

}  // namespace evolve::test
