#pragma once

#include <memory>
#include <string>

#include "engine/Frontend.h"
#include "engine/sdl/OffscreenRenderer.h"

namespace evolve {

class Engine;
class SdlAudio;

struct SdlOptions {
    bool headless = false;  // no window and no audio device; screenshots render offscreen
    int width = 540;
    int height = 960;
    std::string title = "Evolve";
    bool fitScreen = true;  // shrink the window (keeping its shape) to fit a small screen
};

// True when a display server can be reached (X11 or Wayland).
bool DisplayAvailable();

// True when the device folder (normally /dev) holds a GPU to draw with: a DRM render node,
// or NVIDIA's own device.
bool GpuPresent(const std::string& devDir = "/dev");

// How the window draws: with GL on a GPU, with SDL's software renderer where GL itself would
// run on the CPU, or as SDL picks when the player named a driver (SDL_RENDER_DRIVER).
enum class WindowRenderer { Accelerated, Software, AsSdlPicks };
WindowRenderer ChooseWindowRenderer(bool gpuPresent, const char* renderDriverHint);

// The SDL2 front end: a letterboxed portrait window with sound, or (headless) nothing at all
// until a screenshot is asked for. Screenshots always come from the software renderer, so a
// headless picture and a windowed one match.
class SdlFrontend : public Frontend {
public:
    ~SdlFrontend() override;
    SdlFrontend(const SdlFrontend&) = delete;
    SdlFrontend& operator=(const SdlFrontend&) = delete;

    // Plugs the sound output into the engine and takes the window icon from the engine's art
    // library. Call once, after the art library is registered and before the first scene.
    void Connect(Engine& engine);

    void PumpEvents(Engine& engine) override;
    void Render(Engine& engine) override;
    bool Screenshot(Engine& engine, const std::string& path, std::string& error) override;
    bool RealTime() const override;
    double Seconds() const override;

    bool Windowed() const;
    // Focus and minimising as a host outside SDL sees them (the browser page's visibility),
    // through the same once-per-change rule as the window's own events.
    void SetFocused(Engine& engine, bool focused);
    void SetMinimized(Engine& engine, bool minimized);
    // Writes a sprite of the art library as a square PNG (the desktop reminders' icon).
    // Windowed only: a headless run has no renderer to draw it with.
    bool WriteSpritePng(const Engine& engine, const std::string& sprite, int side,
                        const std::string& path, std::string& error);
    // Drawing figures of the window (zero when headless).
    RenderStats WindowStats() const;
    // Null when headless.
    SdlAudio* Audio();

private:
    struct Impl;
    explicit SdlFrontend(std::unique_ptr<Impl> impl);
    friend std::unique_ptr<SdlFrontend> CreateSdlFrontend(const SdlOptions& options,
                                                          std::string& error);
    std::unique_ptr<Impl> impl_;
};

// Null with a message when no window can be opened.
std::unique_ptr<SdlFrontend> CreateSdlFrontend(const SdlOptions& options, std::string& error);

}  // namespace evolve
