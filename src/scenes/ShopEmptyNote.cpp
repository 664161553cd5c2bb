#include "scenes/ShopEmptyNote.h"

#include "engine/SceneObject.h"

namespace evolve {

bool ShopEmptyNote::BuyListEmpty() const {
    for (int k = 1; k <= kPoolCount; ++k) {
        const SceneObject* scroll = buyScroll[size_t(k)].Get();
        if (!scroll || !scroll->ActiveSelf()) continue;
        for (const SceneObject* content : scroll->Children()) {
            for (const SceneObject* row : content->Children()) {
                if (row->ActiveSelf() && !row->IsDestroyed()) return false;
            }
        }
        return true;
    }
    return false;
}

void ShopEmptyNote::OnFrame() {
    SceneObject* n = note.Get();
    if (!n) return;
    bool show = BuyListEmpty();
    if (n->ActiveSelf() != show) n->SetActive(show);
}

}  // namespace evolve
