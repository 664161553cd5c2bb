#pragma once

#include <cstdint>

namespace evolve {

class Engine;
class SceneObject;

// A generational handle to a scene object: checked at every use, so a reference kept across
// frames never reaches an object that has been destroyed (or marked for destruction).
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(const SceneObject* object);  // NOLINT: implicit on purpose, like a pointer

    SceneObject* Get() const;
    template <class T>
    T* Get() const;
    SceneObject* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const ObjectRef& o) const {
        return engine_ == o.engine_ && index_ == o.index_ && generation_ == o.generation_;
    }
    bool IsNull() const { return engine_ == nullptr; }

private:
    friend class Engine;
    Engine* engine_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace evolve
