#pragma once

#include <array>
#include <string>

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// Words that follow the player's stage: the upgrades window's footer stops promising more
// upgrades once every one is open, and the unlock popup's title names the vehicle it shows.
class StageWords : public Component {
    EVOLVE_COMPONENT(StageWords)
public:
    static constexpr const char* kMoreToCome = "Reach higher levels to open more upgrades";
    static constexpr const char* kAllOpen = "All upgrades are open";

    std::array<ObjectRef, 5> upgradeEntries;  // [1] .. [4]: the entries that open with levels
    ObjectRef footer;                         // Text
    ObjectRef unlockedImage;                  // Image: "levelN"
    ObjectRef unlockedTitle;                  // Text

    // "New: Bicycle" for "level7"; the plain title for anything else.
    static std::string UnlockTitle(const std::string& sprite);

    void OnFrame() override;
};

}  // namespace evolve
