#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace evolve {

class Engine;
class SceneObject;

// A name or a tag that is looked up many times a frame ("CpsText" by every board object at a
// tap, a pool's effect anchor by every effect, the main camera by every pointer read). It
// answers as Engine::Find (or FindFirstByTag) does, from the index list it found last time,
// without hashing the key again while no list has come into or gone from the engine's
// indexes: a list stays where it is until then, whoever joins or leaves it.
class FindMemo {
public:
    enum class Index { Name, Tag };
    FindMemo() = default;  // the empty name, until one is assigned (arrays of memos)
    FindMemo(Index index, std::string key) : index_(index), key_(std::move(key)) {}

    // The first active object with the key, in creation order; null when there is none.
    SceneObject* First(const Engine& engine) const;

private:
    Index index_ = Index::Name;
    std::string key_;
    // The list (null: the key has none) as of the engine's list count, in the engine with
    // this serial (0: none yet).
    mutable uint64_t engine_ = 0;
    mutable uint64_t lists_ = 0;
    mutable const std::vector<SceneObject*>* list_ = nullptr;
};

}  // namespace evolve
