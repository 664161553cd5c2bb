/*
 * Remembers which index list a key led to and searches the engine's index again only when the
 * engine's serial or list-change count differs.
 */
#include "engine/FindMemo.h"

#include "engine/Engine.h"

namespace evolve {

SceneObject* FindMemo::First(const Engine& engine) const {
    if (engine_ != engine.serial_ || lists_ != engine.indexListsChanged_) {
        const Engine::Index& index = index_ == Index::Name ? engine.byName_ : engine.byTag_;
        auto it = index.find(key_);
        // A miss is kept as null too, so repeated lookups of an absent key also skip the search.
        list_ = it == index.end() ? nullptr : &it->second;
        engine_ = engine.serial_;
        lists_ = engine.indexListsChanged_;
    }
    return Engine::FirstFindable(list_);
}

}  // namespace evolve
