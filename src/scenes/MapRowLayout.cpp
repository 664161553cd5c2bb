#include "scenes/MapRowLayout.h"

#include "engine/SceneObject.h"
#include "engine/ui/Ui.h"
#include "progression/MoveBetweenPools.h"

namespace evolve {

int MapRowLayout::VisibleButtons() const {
    int shown = 0;
    for (int k = 1; k <= kPoolCount; ++k) {
        const SceneObject* b = buttons[size_t(k)].Get();
        if (!b || !b->ActiveSelf()) break;
        shown = k;
    }
    return shown;
}

void MapRowLayout::OnFrame() {
    int shown = VisibleButtons();
    // The row's rect is centred in the bar and the buttons hang from its left edge: sizing it
    // to what is shown centres them.
    if (UiRect* row = Object().GetComponent<UiRect>()) {
        row->size.x = shown > 0 ? step * float(shown) + padding : 0;
    }
    SceneObject* frame = selection.Get();
    if (!frame) return;
    int current = 0;
    for (int k = 1; k <= kPoolCount; ++k) {
        if (MoveBetweenPools::map[size_t(k)]) current = k;
    }
    bool show = current >= 1 && current <= shown;
    if (frame->ActiveSelf() != show) frame->SetActive(show);
    if (!show) return;
    const UiRect* target = buttons[size_t(current)]->GetComponent<UiRect>();
    UiRect* rect = frame->GetComponent<UiRect>();
    if (target && rect) {
        rect->anchor = target->anchor;
        rect->pivot = target->pivot;
        rect->offset = target->offset;
    }
}

}  // namespace evolve
