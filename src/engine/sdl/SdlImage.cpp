/*
 * Gives the program one table of SDL_image functions, bound through LoadOnce. If the library does
 * not load, reading and writing PNG fail with the reason in SDL's error text.
 */
#include "engine/sdl/SdlImage.h"

#include <string>

#include "platform/Log.h"

namespace evolve {
namespace {

// Kept in a static because the replacement functions below are plain function pointers and cannot
// capture the text.
std::string& Why() {
    static std::string why;
    return why;
}
SDL_Surface* NoSurface() {
    SDL_SetError("%s", Why().c_str());
    return nullptr;
}
int Fails() {
    SDL_SetError("%s", Why().c_str());
    return -1;
}

}  // namespace

const SdlImageApi& SdlImage() {
    return LoadOnce<SdlImageApi>(
        "libSDL2_image-2.0.so.0", [](SharedLibrary& lib, SdlImageApi& api) {
            SDL_IMAGE_FUNCTIONS(EVOLVE_BIND_FUNCTION)
            if (lib.Loaded()) return;
            Why() = "no SDL_image (" + lib.Error() + ")";
            Log::Error("Pictures: " + Why() + "; no picture is read or written");
            api.Load = [](const char*) { return NoSurface(); };
            api.isPNG = [](SDL_RWops*) { return 0; };
            api.LoadPNG_RW = [](SDL_RWops*) { return NoSurface(); };
            api.LoadSizedSVG_RW = [](SDL_RWops*, int, int) { return NoSurface(); };
            api.SavePNG = [](SDL_Surface*, const char*) { return Fails(); };
            // Honours freedst even though nothing is written, so a caller that gave its stream
            // away does not leak it.
            api.SavePNG_RW = [](SDL_Surface*, SDL_RWops* dst, int freedst) {
                if (freedst && dst) SDL_RWclose(dst);
                return Fails();
            };
        });
}

}  // namespace evolve
