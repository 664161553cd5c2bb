/*
 * Compares the group being dragged with the one lifted last and redraws only on a change, putting
 * the old group back before raising the new one.
 */
#include "puzzle/PieceLift.h"

#include "engine/SceneObject.h"
#include "engine/SpriteRenderer.h"
#include "puzzle/GamePlayController.h"
#include "puzzle/HexGrid.h"

namespace evolve {

void PieceLift::OnFrame() {
    const auto* play = Object().GetComponent<GamePlayController>();
    SceneObject* held = play && play->DraggingItem() ? play->DraggedObject().Get() : nullptr;
    SceneObject* was = lifted.Get();
    if (held == was) return;
    if (was) Set(was, false);
    if (held) Set(held, true);
    lifted = held ? held->Ref() : ObjectRef();
}

void PieceLift::Set(SceneObject* group, bool up) {
    float k = up ? kLiftScale : 1.0f;
    for (SceneObject* c : group->Children()) {
        if (auto* sr = c->GetComponent<SpriteRenderer>()) {
            sr->sortingLayer = up ? kLiftedLayer : kRestingLayer;
            // Computed from the cell constants, not from the current size, so repeated lifts
            // cannot add up.
            sr->size = Vec2(hex::kCellWidth * k, hex::kCellHeight * k);
        }
    }
}

}  // namespace evolve
