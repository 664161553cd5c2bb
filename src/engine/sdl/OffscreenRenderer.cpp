/*
 * Draws an engine's frames into a surface in memory, using the same Painter class a renderer of
 * any kind can be given. Impl builds surface, renderer and painter in that order; if one of the
 * first two fails, the painter stays null, Ok is false and Error tells why. Render then leaves its
 * picture in the surface, where SavePng and Pixel read it.
 */
#include "engine/sdl/OffscreenRenderer.h"
#include "engine/sdl/SdlImage.h"

#include <SDL.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/sdl/Painter.h"

namespace evolve {

struct OffscreenRenderer::Impl {
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Painter> painter;
    std::string error;
    Vec2 logical{0, 0};

    Impl(int width, int height) {
        // No alpha channel: a screenshot is opaque, whatever the blending left in alpha.
        target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
        if (target) renderer = SDL_CreateSoftwareRenderer(target);
        if (!renderer) {
            error = std::string("cannot start the software renderer: ") + SDL_GetError();
            return;
        }
        painter = std::make_unique<Painter>(renderer);
    }
    // Reverse order of creation: the painter's textures belong to the renderer, and the renderer
    // draws into the surface.
    ~Impl() {
        painter.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (target) SDL_FreeSurface(target);
    }
};

OffscreenRenderer::OffscreenRenderer(int width, int height)
    : impl_(std::make_unique<Impl>(width, height)) {}
OffscreenRenderer::~OffscreenRenderer() = default;

bool OffscreenRenderer::Ok() const {
    return impl_->painter != nullptr;
}
const std::string& OffscreenRenderer::Error() const {
    return impl_->error;
}
int OffscreenRenderer::Width() const {
    return impl_->target ? impl_->target->w : 0;
}
int OffscreenRenderer::Height() const {
    return impl_->target ? impl_->target->h : 0;
}

void OffscreenRenderer::Render(Engine& engine) {
    if (!Ok()) return;
    Vec2 canvas = engine.ScreenSize();
    // Set again only when the canvas size changes. The painter reads the resulting scale from the
    // renderer, so this must come before Draw.
    if (canvas != impl_->logical) {
        // The same canvas-to-pixels mapping as the window (letterboxed when the shapes differ).
        SDL_RenderSetLogicalSize(impl_->renderer, int(canvas.x), int(canvas.y));
        impl_->logical = canvas;
    }
    impl_->painter->Draw(engine);
    SDL_RenderPresent(impl_->renderer);
}

bool OffscreenRenderer::SavePng(const std::string& path, std::string& error) const {
    if (!Ok()) {
        error = impl_->error;
        return false;
    }
    if (SdlImage().SavePNG(impl_->target, path.c_str()) != 0) {
        error = "cannot write " + path + ": " + SDL_GetError();
        return false;
    }
    return true;
}

uint32_t OffscreenRenderer::Pixel(int x, int y) const {
    SDL_Surface* s = impl_->target;
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
    // Rows are pitch bytes apart, which may be more than four bytes per pixel times the width.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                        size_t(y) * size_t(s->pitch));
    // The format has no alpha, so the top byte is set here to make the colour read as opaque.
    return row[x] | 0xFF000000u;
}

RenderStats OffscreenRenderer::Stats() const {
    return impl_->painter ? impl_->painter->Stats() : RenderStats{};
}

}  // namespace evolve
