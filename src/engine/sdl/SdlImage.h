#pragma once

#include <SDL_image.h>

#include "platform/SharedLibrary.h"

namespace evolve {

// SDL_image's functions, from the library mapped at their first use: a headless start draws,
// decodes and writes no picture, and SDL_image brings a dozen codec libraries (TIFF, WebP,
// JPEG, ...) with it. Without the library each one fails as SDL_image's own do, SDL's error
// text saying why.
#define SDL_IMAGE_FUNCTIONS(F) \
    F(IMG_, Load)              \
    F(IMG_, isPNG)             \
    F(IMG_, isJPG)             \
    F(IMG_, LoadJPG_RW)        \
    F(IMG_, LoadPNG_RW)        \
    F(IMG_, LoadSizedSVG_RW)   \
    F(IMG_, SavePNG)           \
    F(IMG_, SavePNG_RW)        \
    F(IMG_, SaveJPG_RW)
struct SdlImageApi {
    SDL_IMAGE_FUNCTIONS(EVOLVE_DECLARE_FUNCTION)
};
const SdlImageApi& SdlImage();

}  // namespace evolve
