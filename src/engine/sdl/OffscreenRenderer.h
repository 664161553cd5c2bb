#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace evolve {

class Engine;

// What drawing cost: texts and sprites turned into pixels, draw calls and live textures.
struct RenderStats {
    long textRasters = 0;
    long spriteRasters = 0;
    long draws = 0;
    long frames = 0;
    size_t textures = 0;
};

// Draws frames of an engine with SDL's software renderer into memory: the screenshots (headless
// or not), the render benchmark and the drawing tests. The picture is the one the window shows.
class OffscreenRenderer {
public:
    explicit OffscreenRenderer(int width = 540, int height = 960);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    bool Ok() const;
    const std::string& Error() const;
    void Render(Engine& engine);
    bool SavePng(const std::string& path, std::string& error) const;

    int Width() const;
    int Height() const;
    uint32_t Pixel(int x, int y) const;  // 0xFFRRGGBB of the last frame; 0 outside
    RenderStats Stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace evolve
