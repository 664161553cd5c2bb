#pragma once

#include <string>

#include "engine/Component.h"

namespace evolve {

// Keeps an image on the picture of the level a stored value names, so a row that reads
// "Lvl 5" shows the level-5 vehicle (the bubble-level upgrade). Values outside 1..30 show
// the nearest level.
class LevelIcon : public Component {
    EVOLVE_COMPONENT(LevelIcon)
public:
    std::string key;  // an integer in the store

    void OnFrame() override;
};

}  // namespace evolve
