#pragma once

#include <array>

#include "economy/Levels.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// Opens the main screen as the highest level reached grows: the upgrades button and entries
// one by one, the map's pool buttons pool by pool with the matching background, the engineer
// and its fill indicator, and the offline-earnings manager. A notifier points at the upgrades
// once on entering each of the first four bands.
class MapAndUpgradesOpener : public Component {
    EVOLVE_COMPONENT(MapAndUpgradesOpener)
public:
    static constexpr int kNotifierBands = 4;

    std::array<ObjectRef, kPoolCount + 1> MapButton;  // [1] .. [5]
    std::array<ObjectRef, kPoolCount> mapBG;          // [1] .. [4]: 2 .. 5 pool buttons shown
    std::array<ObjectRef, 6> Upgrade;                 // [1] .. [5]; [5] is never touched
    std::array<ObjectRef, 3> Upgrade3Img;             // [1], [2]: the engineer entry's images
    ObjectRef Notifier;
    ObjectRef engineerFill;
    ObjectRef engineerFillBG;
    ObjectRef upgradeButton;

    void OnCreate() override;
    void OnFrame() override;

    // The band of a "maxLevel": 0 (nothing opens yet) or 1 .. 7.
    static int BandOf(int maxLevel);

private:
    // [1] .. [5]: the notifier was shown in that band during this component's life.
    std::array<bool, 6> notifierShowed{};
};

}  // namespace evolve
