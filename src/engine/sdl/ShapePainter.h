#pragma once

#include "engine/Art.h"
#include "engine/sdl/PixelBuffer.h"

namespace evolve {

// Paints a drawn shape over the whole buffer (antialiased, straight alpha). unit: buffer pixels
// per pixel of the description's border sizes (outline width, corner radius).
void PaintShape(PixelBuffer& out, ArtShape shape, const SpriteArt& art, float unit);

}  // namespace evolve
