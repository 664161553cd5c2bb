#pragma once

#include <array>
#include <cstdint>

#include "economy/Levels.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace evolve {

// The board is saved as counts only ("objectCount" + N per level, "BubbleCount"); at scene
// start every saved object comes back at a random whole-unit spot of its pool, and the saved
// bubbles plus one more appear in the first pool. Saves on every pause change, on quit and
// when the main scene is replaced.
class ObjectsInScene : public Component {
    EVOLVE_COMPONENT(ObjectsInScene)
public:
    // A stored count above this is damage, not a board: it is restored up to here, with a log
    // line, instead of filling memory.
    static constexpr int32_t kMaxRestorePerLevel = 1000;

    std::array<ObjectRef, kLevelCount + 1> lvlObj;  // [1] .. [30]: the level templates
    ObjectRef bubble;                               // the bubble template

    void OnCreate() override;
    void OnPause(bool paused) override;
    void OnQuit() override;
    void OnDestroy() override;

    // Writes the 31 counts, flushing the store after each one.
    void CheckSceneObjects();
    // Places one new object of level `tag` at a random spot of its pool.
    void DrawObjectsInScene(int32_t tag);

    int32_t ObjCount(int level) const { return objCounts[size_t(level)]; }

private:
    void PlaceBubble();
    int32_t Capped(const char* what, int32_t count) const;
    Vec3 InView(float x, float y) const;

    std::array<int32_t, kLevelCount + 1> objCounts{};  // [N]: count of level N read at restore
    float randX = 0;
    float randY = 0;
};

}  // namespace evolve
