#pragma once

#include "platform/Picture.h"

namespace evolve {

// PNG through SDL_image: decodes PNG only (no other format sneaks in as a "picture"), encodes
// RGBA. Safe to use from a worker thread.
class SdlPngCodec : public PngCodec {
public:
    bool Decode(std::string_view png, Picture& out, std::string& error) const override;
    bool Encode(const Picture& picture, std::string& png, std::string& error) const override;
};

}  // namespace evolve
