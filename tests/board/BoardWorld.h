#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "economy/Levels.h"
#include "support/TestWorld.h"

namespace evolve::test {

// The board as the main scene lays it out, without the HUD, the panels or any component:
// camera, the five pools 13 units apart with their particle anchors, the level templates
// (tag, sprite, collider, wandering, earning), the bubble, engineer and effect templates, a
// sound holder, a "CpsText" text and the first-launch store. Tests add the components they
// are about.
struct BoardParts {
    SceneObject* camera = nullptr;
    std::array<SceneObject*, kPoolCount + 1> pools{};
    std::array<SceneObject*, kPoolCount + 1> anchors{};
    std::array<SceneObject*, kLevelCount + 1> templates{};
    SceneObject* bubble = nullptr;
    SceneObject* engineer = nullptr;
    SceneObject* effect = nullptr;
    SceneObject* soundHolder = nullptr;
    SceneObject* cpsText = nullptr;
};
BoardParts BuildBoardParts(Engine& engine);

// The unlock popup's four objects, as the board components reference them (hidden).
struct UnlockPopup {
    SceneObject* menu = nullptr;
    SceneObject* image = nullptr;
    SceneObject* rate = nullptr;
    SceneObject* description = nullptr;
};

class BoardWorld : public TestWorld {
public:
    explicit BoardWorld(uint64_t seed = 1);

    BoardParts parts;

    // A board object of the level at a world point, a child of its pool (as a merge or a
    // purchase leaves it: wandering off unless asked). Its components start next frame.
    SceneObject* Put(int level, Vec2 world, bool wander = false);
    SceneObject* PutBubble(Vec2 world);
    UnlockPopup MakeUnlockPopup();
    // Untagged children, to crowd a pool.
    void Crowd(int pool, int children);
    size_t Count(std::string_view tag) const { return engine.CountByTag(tag); }
    int64_t Coins() const;
};

}  // namespace evolve::test
