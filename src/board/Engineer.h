#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

class SceneObject;

// Merges first-pool pairs by itself: when its indicator has filled over "engineer" seconds
// and some level 1 .. 6 has a pair, an engineer figure appears in the first pool, pulls the
// first two objects of the lowest such level to itself and, once both are within a unit,
// turns them into one object of the next level at its spot and leaves. Switched off until the
// player reaches level 7.
class Engineer : public Component {
    EVOLVE_COMPONENT(Engineer)
public:
    static constexpr int kTopLevel = 6;  // the engineer works the first pool only
    static constexpr float kCloseness = 1.0f;

    ObjectRef engineer;                           // the engineer template
    std::array<ObjectRef, kTopLevel + 2> lvlObj;  // [2] .. [7]: the results
    int32_t period = 10;                          // seconds per engineer, from "engineer"
    ObjectRef engineerImageToBeFilled;            // Image
    ObjectRef diamondImageToBeFilled;             // Image: the merge counter's indicator
    ObjectRef audioSource;                        // plays the working sound
    ObjectRef soundHolder;                        // plays the merge sound
    AudioClip merge;
    AudioClip roboticRepair;
    int32_t soundOn = 1;

    void OnFrame() override;
    void MergeWithEngineer();

    // The newest vehicle a merge made (the board's feedback pops it in).
    const ObjectRef& LastMade() const { return lastMade; }

private:
    int LowestPair() const;
    void SpawnEngineer(int x, int y);

    void FindLevels();

    std::array<std::vector<SceneObject*>, kTopLevel + 1> levels;  // this frame's finds
    bool levelsFound = false;  // levels holds this frame's finds
    int32_t reportedPeriod = 1;
    bool reportedNoIndicator = false;
    bool reportedNoEngineer = false;  // latched until an engineer is placed again
    bool reportedNoResult = false;    // latched until a merge succeeds again
    ObjectRef lastMade;
};

}  // namespace evolve
