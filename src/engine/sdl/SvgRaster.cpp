#include "engine/sdl/SvgRaster.h"
#include "engine/sdl/SdlImage.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace evolve {

namespace {

// SDL_image's parser loses memory on a document cut off inside a tag: anything that does not
// open and close an svg element is refused before it gets there.
bool LooksWhole(std::string_view svg) {
    size_t open = svg.find("<svg");
    size_t close = svg.rfind("</svg>");
    return open != std::string_view::npos && close != std::string_view::npos && close > open &&
           svg.find_first_not_of(" \t\r\n", close + 6) == std::string_view::npos;
}

}  // namespace

PixelBuffer RasteriseSvg(std::string_view svg, int width, int height) {
    if (svg.empty() || width <= 0 || height <= 0 || !LooksWhole(svg)) return {};
    // SDL_image's loader (nanosvg) is built into the library we already load: no second
    // renderer to start up, and a 128-pixel vehicle takes about a millisecond.
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
    if (!rw) return {};
    SDL_Surface* loaded = SdlImage().LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
    if (!loaded) return {};
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return {};
    PixelBuffer picture(std::min(argb->w, width), std::min(argb->h, height));
    SDL_LockSurface(argb);
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(&picture.At(0, y),
                    static_cast<const uint8_t*>(argb->pixels) + size_t(y) * size_t(argb->pitch),
                    size_t(picture.width) * 4);
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    if (picture.width == width && picture.height == height) return picture;
    PixelBuffer out(width, height);
    BlendOver(out, picture, (width - picture.width) / 2, (height - picture.height) / 2);
    return out;
}

}  // namespace evolve
