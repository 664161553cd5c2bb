/*
 * Converts between screen pixels, viewport fractions and world positions for an orthographic
 * camera centred on its object.
 */
#include "engine/Camera.h"

#include "engine/SceneObject.h"

namespace evolve {

Vec3 Camera::ViewportToWorld(Vec2 viewport, Vec2 screenSize) const {
    Vec3 c = Object().Position();
    float hw = HalfWidth(screenSize);
    return Vec3(c.x + (viewport.x * 2 - 1) * hw, c.y + (viewport.y * 2 - 1) * orthographicSize,
                0.0f);
}

Vec3 Camera::ScreenToWorld(Vec2 screen, Vec2 screenSize) const {
    if (screenSize.x <= 0 || screenSize.y <= 0) return Object().Position();
    // Screen y grows downward and viewport y upward, hence the flip: the top row, 0, becomes 1.
    return ViewportToWorld(Vec2(screen.x / screenSize.x, 1.0f - screen.y / screenSize.y),
                           screenSize);
}

// Undoes ScreenToWorld() for x and y; a point at the camera's centre lands mid-screen.
Vec2 Camera::WorldToScreen(Vec3 world, Vec2 screenSize) const {
    Vec3 c = Object().Position();
    float hw = HalfWidth(screenSize);
    float vx = ((world.x - c.x) / hw + 1) * 0.5f;
    float vy = ((world.y - c.y) / orthographicSize + 1) * 0.5f;
    return Vec2(vx * screenSize.x, (1 - vy) * screenSize.y);
}

}  // namespace evolve
