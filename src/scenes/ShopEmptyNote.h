#pragma once

#include <array>

#include "economy/Levels.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// The buy list of a pool stays empty until the player is two levels past its first vehicle
// (on the first launch that is every pool); a note then says why instead of an empty window.
// A short list (a pool that sells only a few levels yet) gets a line under it saying that more
// go on sale later and that the other pools' shops sell their own. Lives in the shop's window,
// so it runs only while the shop is open. When the pool of the list in view is too crowded to
// take a purchase, a line over the list says so: the buy buttons are off for that, not for the
// price.
class ShopEmptyNote : public Component {
    EVOLVE_COMPONENT(ShopEmptyNote)
public:
    std::array<ObjectRef, kPoolCount + 1> buyScroll;  // [1] .. [5]; each holds one content group
    static constexpr int kFewRows = 3;  // the most rows that leave room for the line under them

    ObjectRef note;
    ObjectRef fullNote;
    ObjectRef fewNote;
    static constexpr const char* kFullText = "Pool full: merge or break bubbles to buy more";

    // The pool whose buy list is in view (0: none, the collection is).
    int PoolInView() const;

    // The rows the buy list in view offers; -1 while no buy list is in view (the collection).
    int RowsInView() const;
    // The buy list in view has no row to offer (false while the collection is in view).
    bool BuyListEmpty() const { return RowsInView() == 0; }

    void OnFrame() override;
};

}  // namespace evolve
