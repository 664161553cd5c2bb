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
// when the main scene is replaced; in between the counts are kept current in the store at the
// end of every frame, so the platform's autosave carries them with the coins they paid for
// and a crash loses no more of the board than of the balance.
class ObjectsInScene : public Component {
    EVOLVE_COMPONENT(ObjectsInScene)
public:
    // What play can put in one pool: every add the game makes by itself (bubbles, engineer,
    // cross-pool merges, the shop) waits until the pool has at most 14 children, so a pool
    // in play holds 15. Only untested adds go past that: the extra bubble of each launch,
    // broken into an object, one per launch. A thousand is years of launches; a stored count
    // beyond it is damage or an edited store, restored up to here with a log line (the
    // highest levels of a pool first, so what is cut is the least valuable), never a board
    // of millions. What is not restored is never lost: it is added to every count written
    // back, so the store keeps it whole.
    static constexpr int32_t kMaxRestorePerPool = 1000;
    static constexpr int32_t kMaxRestorePerLevel = kMaxRestorePerPool;
    static constexpr int32_t kMaxRestoredBubbles = 1000;

    std::array<ObjectRef, kLevelCount + 1> lvlObj;  // [1] .. [30]: the level templates
    ObjectRef bubble;                               // the bubble template

    void OnCreate() override;
    void OnPause(bool paused) override;
    void OnQuit() override;
    void OnDestroy() override;

    // Writes the 31 counts to the store without flushing (the autosave carries them).
    void WriteCounts();

    // Writes the 31 counts, flushing the store after each one.
    void CheckSceneObjects();
    // Places one new object of level `tag` at a random spot of its pool.
    void DrawObjectsInScene(int32_t tag);

    int32_t ObjCount(int level) const { return objCounts[size_t(level)]; }

private:
    void PlaceBubble();
    int32_t Capped(const std::string& what, int32_t count, int32_t room) const;
    // The count written for level n (0: the bubbles): what the scene holds plus what the
    // restore left in the store.
    int32_t StoredCount(int n, size_t inScene) const;
    Routine KeepCountsCurrent();
    Vec3 InView(float x, float y) const;

    std::array<int32_t, kLevelCount + 1> objCounts{};  // [N]: count of level N read at restore
    std::array<int32_t, kLevelCount + 1> heldBack{};   // [N]: stored beyond the cap ([0]: bubbles)
    // [N]: the store is known to hold level N's count ([0]: the bubbles'). Keys are never
    // removed, so a zero count is looked up (under the store's lock) once, not every frame.
    std::array<bool, kLevelCount + 1> countStored{};
    // The board's and the store's versions (Engine::CountsVersion, IntReadsVersion) as the
    // last WriteCounts left them: while neither has moved, every count is what the store
    // holds, and the 31 counts and reads of every frame are passed over. While only the
    // board has moved (an effect comes or goes), the store still holds `written`.
    uint64_t countsWritten = 0;
    uint64_t readsWritten = 0;
    std::array<int32_t, kLevelCount + 1> written{};  // [N]: the count the store holds ([0]: bubbles)
    float randX = 0;
    float randY = 0;
};

}  // namespace evolve
