#pragma once

#define GLM_FORCE_SILENT_WARNINGS
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace evolve {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

inline Quat QuatFromEulerDegrees(float x, float y, float z) {
    return Quat(glm::radians(Vec3(x, y, z)));
}

// The rotation the game gives objects it places at a computed position.
inline Quat SpawnRotation() { return QuatFromEulerDegrees(1, 0, 0); }

// Component-wise a / b, with 0 where b is 0 (zero scales never produce infinities).
inline Vec3 SafeDivide(Vec3 a, Vec3 b) {
    return Vec3(b.x == 0 ? 0 : a.x / b.x, b.y == 0 ? 0 : a.y / b.y, b.z == 0 ? 0 : a.z / b.z);
}

// Moves current towards target by at most maxDelta without overshooting.
inline Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float dist = glm::length(d);
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

// Critically damped spring step (the usual "smooth damp" with no speed limit).
inline Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt) {
    smoothTime = smoothTime < 0.0001f ? 0.0001f : smoothTime;
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    Vec3 result = target + (change + temp) * exp;
    // Never overshoot the target.
    if (glm::dot(target - current, result - target) > 0) {
        result = target;
        velocity = (result - target) / (dt > 0 ? dt : 1.0f);
    }
    return result;
}

}  // namespace evolve
