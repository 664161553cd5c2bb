/*
 * Runs the game in an SDL window: picks a renderer, turns SDL events into engine input, presents
 * frames and saves pictures as PNG. CreateSdlFrontend builds an Impl that either opens window,
 * renderer, painter and audio together or, headless, leaves them all null, so a null window marks
 * a headless run. During play PumpEvents feeds the engine through Impl::Dispatch, and Render has
 * the Painter draw and then presents. Screenshots take a separate path through an offscreen
 * renderer made at the first request. Connect has to run before play, as it hands over the art and
 * the sound output.
 */
#include "engine/sdl/SdlFrontend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/Art.h"
#include "engine/Engine.h"
#include "platform/Log.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/SdlAudio.h"

namespace evolve {

// Only the environment is read and no connection is tried. A variable that is set but empty counts
// as not set.
bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

bool GpuPresent(const std::string& devDir) {
    namespace fs = std::filesystem;
    // With an error code a missing "dri" folder gives an empty loop instead of an exception, so
    // the search goes on to the NVIDIA device.
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(devDir) / "dri", ec)) {
        // For example, "renderD128" matches, while "card0", a display node, does not.
        if (e.path().filename().string().starts_with("renderD")) return true;
    }
    return fs::exists(fs::path(devDir) / "nvidia0", ec);
}

WindowRenderer ChooseWindowRenderer(bool gpuPresent, const char* renderDriverHint) {
    // A driver named by the player wins over the GPU check; null and empty both mean that none was
    // named.
    if (renderDriverHint && *renderDriverHint) return WindowRenderer::AsSdlPicks;
    // Without a GPU, Mesa draws GL on the CPU: SDL's software renderer then draws our frames
    // (every texture baked at window pixels and copied one to one) at least as fast, and
    // the window opens without Mesa's shader compiler, some 80 ms of the start.
    return gpuPresent ? WindowRenderer::Accelerated : WindowRenderer::Software;
}

// SDL's timers run on a thread of their own, which the browser build has not (nothing of ours
// uses them there).
#ifdef __EMSCRIPTEN__
constexpr Uint32 kWindowSystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
#else
// Impl's destructor passes the same mask to SDL_QuitSubSystem, so whatever OpenWindow started is
// ended again.
constexpr Uint32 kWindowSystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;
#endif

// Owns the SDL objects as raw pointers, and the destructor copes with any of them being null,
// which is how a half-finished OpenWindow is cleaned up.
struct SdlFrontend::Impl {
    SdlOptions options;
    // Set by OpenWindow, or by Screenshot when it starts the dummy driver; tells the destructor
    // that there is video to shut down.
    bool videoStarted = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Painter> painter;
    std::unique_ptr<SdlAudio> audio;
    std::unique_ptr<OffscreenRenderer> offscreen;
    std::optional<SDL_FingerID> finger;  // the finger that is the primary pointer
    // Starts true, so a first focus-gained event is no change and queues nothing.
    bool focused = true;
    bool minimized = false;
    // In seconds of Now(). The 0 at the start normally leaves a large gap, so the first frame does
    // not wait.
    double lastPresent = 0;

    // The order matters: the painter draws with the renderer and the renderer belongs to the
    // window, so each goes before what it depends on, and SDL itself is shut down last.
    ~Impl() {
        offscreen.reset();
        painter.reset();
        audio.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        bool hadWindow = window != nullptr;
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(kWindowSystems);
        // The window's process owns SDL: release what SDL keeps process-wide (its D-Bus link).
        if (hadWindow) SDL_Quit();
    }

    // On failure this returns at once with a message and leaves what it already made to the
    // destructor.
    bool OpenWindow(std::string& error) {
        // The click that brings the window to the front also reaches the game, instead of being
        // used up by the focus change.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(kWindowSystems) != 0) {
            error = std::string("cannot open a window (") + SDL_GetError() +
                    "); run with --headless to play without one";
            return false;
        }
        videoStarted = true;
        int w = options.width, h = options.height;
        // Keep the portrait shape but fit small screens.
        SDL_Rect usable;
        // The bounds are read only if the query succeeded. With the default 540 by 960 and 768
        // usable rows, 768 is less than 1000, so h becomes 728 and w 728 * 540 / 960 = 409.
        // Multiplying before dividing keeps the integer result close to the true shape.
        if (options.fitScreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 200 &&
            usable.h < h + 40) {
            h = usable.h - 40;
            w = h * options.width / options.height;
        }
        window =
            SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) {
            error = std::string("cannot open a window (") + SDL_GetError() +
                    "); run with --headless to play without one";
            return false;
        }
        SDL_SetWindowMinimumSize(window, options.width / 4, options.height / 4);
        // SDL_GetHint also sees the SDL_RENDER_DRIVER environment variable, and gives null when
        // nothing is set.
        const WindowRenderer choice =
            ChooseWindowRenderer(GpuPresent(), SDL_GetHint(SDL_HINT_RENDER_DRIVER));
        if (choice == WindowRenderer::Software) {
            // The window surface straight from X11 or Wayland: otherwise SDL tries a GL
            // context first to see whether a texture would be faster.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        } else {
            renderer = SDL_CreateRenderer(
                window, -1,
                choice == WindowRenderer::Accelerated
                    ? SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC
                    : 0);
        }
        // Reached with a null renderer in two cases: software was chosen, or the attempt above
        // failed.
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
            return false;
        }
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) == 0)
            Log::Info(std::string("Render: ") + SDL_GetCurrentVideoDriver() + " window, " +
                      info.name + " renderer" +
                      (choice == WindowRenderer::Software ? " (no GPU found)" : ""));
        // Drawing is scaled and letterboxed to this canvas, and SDL converts mouse positions to it
        // too, which is why Dispatch can push them unchanged.
        SDL_RenderSetLogicalSize(renderer, options.width, options.height);
        painter = std::make_unique<Painter>(renderer);
        audio = std::make_unique<SdlAudio>();
        // Open returns nothing to check: a machine without sound still gets its window.
        audio->Open();
        return true;
    }

    // Seconds from an arbitrary start, so only differences between two readings mean something.
    double Now() const {
        return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
    }

    // Passes on changes only. Window events and the host's calls share this flag, so the same news
    // from both is queued once.
    void SetFocus(Engine& engine, bool on) {
        if (on == focused) return;
        focused = on;
        engine.QueueFocus(on);
    }

    // Works like SetFocus, but a minimised window pauses the engine; Render reads the flag as
    // well.
    void SetMinimized(Engine& engine, bool on) {
        if (on == minimized) return;
        minimized = on;
        engine.QueuePause(on);
    }

    // Translates one SDL event; kinds not listed here are ignored.
    void Dispatch(const SDL_Event& e, Engine& engine) {
        Input& in = engine.GetInput();
        Vec2 canvas = engine.ScreenSize();
        switch (e.type) {
            case SDL_QUIT:
                engine.RequestQuit();
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touches also arrive as fingers; the mouse copies of them are dropped.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    in.PushDown(Vec2(e.button.x, e.button.y));
                else
                    in.PushUp(Vec2(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                // Moves are passed on whether or not a button is held.
                if (e.motion.which != SDL_TOUCH_MOUSEID) in.PushMove(Vec2(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEWHEEL:
                if (e.wheel.which != SDL_TOUCH_MOUSEID) {
                    float dy = e.wheel.preciseY;
                    // A system set to "natural" scrolling reports the wheel reversed; undoing that
                    // gives the engine one sign convention.
                    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
                    in.PushWheel(dy);
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // With a logical size set, SDL reports fingers relative to the canvas.
                Vec2 p(e.tfinger.x * canvas.x, e.tfinger.y * canvas.y);
                // One finger at a time acts as the pointer. If finger 7 is down and finger 9
                // lands, everything from 9 is ignored, even after 7 lifts, until a new touch
                // begins.
                if (e.type == SDL_FINGERDOWN) {
                    if (finger) break;
                    finger = e.tfinger.fingerId;
                    in.PushDown(p);
                } else if (finger && *finger == e.tfinger.fingerId) {
                    if (e.type == SDL_FINGERMOTION) {
                        in.PushMove(p);
                    } else {
                        in.PushUp(p);
                        finger.reset();
                    }
                }
                break;
            }
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        SetFocus(engine, true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        SetFocus(engine, false);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        SetMinimized(engine, true);
                        break;
                    // A minimised window may come back at its normal size or maximised, and either
                    // one ends the pause.
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        SetMinimized(engine, false);
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
};

SdlFrontend::SdlFrontend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because the unique_ptr needs its destructor.
SdlFrontend::~SdlFrontend() = default;

std::unique_ptr<SdlFrontend> CreateSdlFrontend(const SdlOptions& options, std::string& error) {
    auto impl = std::make_unique<SdlFrontend::Impl>();
    impl->options = options;
    if (options.headless) {
        // Nothing starts until a screenshot is asked for, and Ctrl-C stays with the runner.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    } else if (!impl->OpenWindow(error)) {
        // Dropping impl here releases whatever OpenWindow had already created.
        return nullptr;
    }
    // The constructor is private and make_unique is no friend, hence the plain new.
    return std::unique_ptr<SdlFrontend>(new SdlFrontend(std::move(impl)));
}

void SdlFrontend::Connect(Engine& engine) {
    const ArtLibrary* art = engine.Service<ArtLibrary>();
    if (impl_->audio) {
        // The art goes in before the engine gets the output. The SdlAudio stays owned by this
        // object, and the engine is given a plain pointer.
        impl_->audio->SetArt(art);
        engine.SetAudio(impl_->audio.get());
    }
    if (impl_->window && impl_->painter && art) {
        const char* name = art->Sprite("icon") ? "icon" : "level1";
        // A null surface simply leaves the default icon. SDL copies the pixels, so the surface can
        // be freed right after the call.
        if (SDL_Surface* icon = impl_->painter->SpriteSurface(art, name, 64)) {
            SDL_SetWindowIcon(impl_->window, icon);
            SDL_FreeSurface(icon);
        }
    }
}

void SdlFrontend::PumpEvents(Engine& engine) {
    if (!impl_->window) return;
    // Empties the whole queue, so input does not lag behind by frames.
    SDL_Event e;
    while (SDL_PollEvent(&e)) impl_->Dispatch(e, engine);
}

void SdlFrontend::Render(Engine& engine) {
    if (!impl_->window) return;
#ifdef __EMSCRIPTEN__
    // The browser's animation callback paces the frames (and stops while the tab is hidden);
    // a delay here would only spin.
    if (impl_->minimized) return;
    impl_->painter->Draw(engine);
    SDL_RenderPresent(impl_->renderer);
    return;
#endif
    if (impl_->minimized) {
        SDL_Delay(16);  // nothing to show; do not spin
        return;
    }
    impl_->painter->Draw(engine);
    SDL_RenderPresent(impl_->renderer);
    // Vsync paces the loop; where it does not (virtual displays), hold it near 60 frames.
    double now = impl_->Now();
    // The time left of a 16.7 ms frame. If the last frame ended 5 ms ago, 11.7 ms remain and the
    // delay is 11 ms; with vsync on a 60 Hz screen about nothing remains. Rests of 2 ms or less
    // are skipped.
    double left = 1.0 / 60.0 - (now - impl_->lastPresent);
    if (left > 0.002) SDL_Delay(Uint32(left * 1000));
    // Read again after the delay, so the wait counts towards this frame and not the next.
    impl_->lastPresent = impl_->Now();
}

// The offscreen renderer is kept for later screenshots, and so is a failed one, which reports its
// error again at each call.
bool SdlFrontend::Screenshot(Engine& engine, const std::string& path, std::string& error) {
    if (!impl_->offscreen) {
        if (!impl_->videoStarted) {
            // Override priority beats a driver set in the environment, so no real display is
            // opened. A windowed run skips this, its video being up already.
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
                impl_->videoStarted = true;
            else
                Log::Warn(std::string("Render: SDL video did not start (") + SDL_GetError() +
                          "); drawing in memory anyway");
        }
        impl_->offscreen =
            std::make_unique<OffscreenRenderer>(impl_->options.width, impl_->options.height);
    }
    if (!impl_->offscreen->Ok()) {
        error = impl_->offscreen->Error();
        return false;
    }
    impl_->offscreen->Render(engine);
    return impl_->offscreen->SavePng(path, error);
}

bool SdlFrontend::RealTime() const {
    return impl_->window != nullptr;
}

// Stays at 0 without a window, so a headless run takes no time from the clock.
double SdlFrontend::Seconds() const {
    return impl_->window ? impl_->Now() : 0;
}

bool SdlFrontend::WriteSpritePng(const Engine& engine, const std::string& sprite, int side,
                                 const std::string& path, std::string& error) {
    const ArtLibrary* art = engine.Service<ArtLibrary>();
    // Checked before painting so that the caller gets a message naming the sprite.
    if (!impl_->painter || !art || !art->Sprite(sprite)) {
        error = "no renderer or no sprite \"" + sprite + "\"";
        return false;
    }
    SDL_Surface* surface = impl_->painter->SpriteSurface(art, sprite, side);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    // The surface belongs to this method and is freed whether or not the save worked; the error
    // text is fetched first.
    bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok) error = IMG_GetError();
    SDL_FreeSurface(surface);
    return ok;
}

void SdlFrontend::SetFocused(Engine& engine, bool focused) {
    impl_->SetFocus(engine, focused);
}

void SdlFrontend::SetMinimized(Engine& engine, bool minimized) {
    impl_->SetMinimized(engine, minimized);
}

bool SdlFrontend::Windowed() const {
    return impl_->window != nullptr;
}

RenderStats SdlFrontend::WindowStats() const {
    return impl_->painter ? impl_->painter->Stats() : RenderStats{};
}

// The pointer is only lent: it dies with this object.
SdlAudio* SdlFrontend::Audio() {
    return impl_->audio.get();
}

}  // namespace evolve
