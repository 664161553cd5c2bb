#pragma once

#include "engine/Art.h"
#include "engine/sdl/PixelBuffer.h"

namespace evolve {

class TextRaster;

// A sprite description as pixels of exactly the size it is drawn at, so drawing it is a plain
// copy. canvasScale: device pixels per canvas pixel (fixed borders keep their canvas size).
PixelBuffer BakeSprite(const SpriteArt& art, int width, int height, float canvasScale,
                       TextRaster& text);

// What an unknown sprite name draws: clearly wrong, never invisible.
const SpriteArt& MissingSpriteArt();
// The particle look when the game has none.
const SpriteArt& DefaultParticleArt();

}  // namespace evolve
