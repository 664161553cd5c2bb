/*
 * Turns image files into tightly packed RGBA bytes. LoadPng gets a surface from the SDL_image
 * wrapper and passes it to TakeRgba, which consumes it on success and failure alike, so LoadPng
 * has nothing to free afterwards.
 */
#include "engine/sdl/PngFile.h"
#include "engine/sdl/SdlImage.h"

#include <SDL.h>

#include <cstring>

namespace evolve {

bool TakeRgba(SDL_Surface* loaded, int& width, int& height, std::vector<uint8_t>& rgba,
              std::string& error) {
    // RGBA32 means the byte order R, G, B, A in memory on little- and big-endian machines alike.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!converted) {
        error = SDL_GetError();
        return false;
    }
    width = converted->w;
    height = converted->h;
    rgba.resize(size_t(converted->w) * size_t(converted->h) * 4);
    SDL_LockSurface(converted);
    for (int y = 0; y < converted->h; ++y) {
        // Rows go one at a time because the surface's pitch may include padding beyond the width *
        // 4 bytes that the output keeps.
        std::memcpy(rgba.data() + size_t(y) * size_t(converted->w) * 4,
                    static_cast<const uint8_t*>(converted->pixels) +
                        size_t(y) * size_t(converted->pitch),
                    size_t(converted->w) * 4);
    }
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return true;
}

bool LoadPng(const std::string& path, PngImage& out, std::string& error) {
    SDL_Surface* loaded = SdlImage().Load(path.c_str());
    if (!loaded) {
        error = "cannot read " + path + ": " + SDL_GetError();
        return false;
    }
    if (!TakeRgba(loaded, out.width, out.height, out.rgba, error)) {
        error = "cannot convert " + path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace evolve
