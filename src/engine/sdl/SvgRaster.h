#pragma once

#include <string_view>

#include "engine/sdl/PixelBuffer.h"

namespace evolve {

// An SVG document as pixels of exactly width x height: drawn as large as fits, keeping its
// aspect, centred. Empty when the document does not parse (the caller reports it).
PixelBuffer RasteriseSvg(std::string_view svg, int width, int height);

}  // namespace evolve
