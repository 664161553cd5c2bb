#pragma once

#include <array>

#include "economy/Levels.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// The buy list of a pool stays empty until the player is two levels past its first vehicle
// (on the first launch that is every pool); a note then says why instead of an empty window.
// Lives in the shop's window, so it runs only while the shop is open.
class ShopEmptyNote : public Component {
    EVOLVE_COMPONENT(ShopEmptyNote)
public:
    std::array<ObjectRef, kPoolCount + 1> buyScroll;  // [1] .. [5]; each holds one content group
    ObjectRef note;

    // The buy list in view has no row to offer (false while the collection is in view).
    bool BuyListEmpty() const;

    void OnFrame() override;
};

}  // namespace evolve
