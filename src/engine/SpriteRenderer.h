#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace evolve {

// Draws a sprite (a name the art layer knows) in the world, size in world units at scale 1.
class SpriteRenderer : public Component {
    EVOLVE_COMPONENT(SpriteRenderer)
public:
    std::string sprite;
    Color color;
    Vec2 size{1, 1};
    int sortingLayer = 0;
    int order = 0;
};

}  // namespace evolve
