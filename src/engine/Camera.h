#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace evolve {

// An orthographic camera looking down -z. The main camera is the first active object tagged
// "MainCamera"; only its position (and orthographicSize) are used.
class Camera : public Component {
    EVOLVE_COMPONENT(Camera)
public:
    float orthographicSize = 10;  // half the view height in world units
    Color background{0.1f, 0.1f, 0.15f, 1};

    // Screen pixels (origin top left) of a view of the given size, to world and back.
    Vec3 ScreenToWorld(Vec2 screen, Vec2 screenSize) const;
    Vec2 WorldToScreen(Vec3 world, Vec2 screenSize) const;
    // Viewport: (0, 0) bottom left, (1, 1) top right.
    Vec3 ViewportToWorld(Vec2 viewport, Vec2 screenSize) const;
    float HalfWidth(Vec2 screenSize) const {
        return orthographicSize * (screenSize.y > 0 ? screenSize.x / screenSize.y : 1);
    }
};

}  // namespace evolve
