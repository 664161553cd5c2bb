#include "engine/sdl/SdlFrontend.h"

#include <cstdlib>

namespace evolve {

bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::unique_ptr<Frontend> CreateSdlFrontend(const SdlOptions& options, std::string& error) {
    if (options.headless) return std::make_unique<Frontend>();
    error = "the window front end is not available in this build";
    return nullptr;
}

}  // namespace evolve
