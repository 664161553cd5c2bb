/*
 * Polls the shop each frame: the first active buy list gives a row count, and that one number
 * decides which notes may show, so they follow a purchase or a change of pool by themselves.
 */
#include "scenes/ShopEmptyNote.h"

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace evolve {

int ShopEmptyNote::PoolInView() const {
    for (int k = 1; k <= kPoolCount; ++k) {
        const SceneObject* scroll = buyScroll[size_t(k)].Get();
        if (scroll && scroll->ActiveSelf()) return k;
    }
    return 0;
}

int ShopEmptyNote::RowsInView() const {
    if (int k = PoolInView()) {
        // Needs no null check, since PoolInView has just found this reference alive.
        const SceneObject* scroll = buyScroll[size_t(k)].Get();
        int rows = 0;
        for (const SceneObject* content : scroll->Children()) {
            for (const SceneObject* row : content->Children()) {
                rows += row->ActiveSelf() && !row->IsDestroyed();
            }
        }
        return rows;
    }
    // Unlike 0, -1 fails all three tests in OnFrame, so the collection hides every note.
    return -1;
}

void ShopEmptyNote::OnFrame() {
    int rows = RowsInView();
    auto show = [](const ObjectRef& ref, bool on) {
        if (SceneObject* o = ref.Get(); o && o->ActiveSelf() != on) o->SetActive(on);
    };
    show(note, rows == 0);
    show(fewNote, rows >= 1 && rows <= kFewRows);
    // The shop's own rule for a crowded pool (more children than the limit), said in words.
    const SceneObject* pool = rows > 0 ? GetEngine().Find(PoolName(PoolInView())) : nullptr;
    // Strictly more: a pool holding exactly the limit shows no note.
    show(fullNote, pool && pool->ChildCount() > size_t(kPoolCrowdingLimit));
}

}  // namespace evolve
