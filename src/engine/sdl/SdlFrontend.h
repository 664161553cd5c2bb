#pragma once

#include <memory>
#include <string>

#include "engine/Frontend.h"

namespace evolve {

struct SdlOptions {
    bool headless = false;  // no window and no audio device; screenshots render offscreen
    int width = 540;
    int height = 960;
    std::string title = "Evolve";
};

// True when a display server can be reached (X11 or Wayland).
bool DisplayAvailable();
// The SDL2 front end. Null with a message when SDL cannot start.
std::unique_ptr<Frontend> CreateSdlFrontend(const SdlOptions& options, std::string& error);

}  // namespace evolve
