#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/Blocks.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace evolve {

// A named, tagged object of a scene with a transform, a parent, children and components.
// Owned by the Engine; game code keeps ObjectRef, never a raw pointer, across frames.
class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();
    static void* operator new(std::size_t size) { return blocks::Take(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        blocks::Give(block, size);
    }

    const std::string& Name() const { return name_; }
    void SetName(std::string name);
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag);

    bool ActiveSelf() const { return active_; }
    // Asked for every object in every pass: remembered until something switches or moves.
    bool ActiveInHierarchy() const {
        if (!parent_) return active_;
        if (activeStamp_ == *hierarchyVersion_) return activeInHierarchy_;
        return RefreshActiveInHierarchy();
    }
    void SetActive(bool active);
    bool IsTemplate() const { return template_; }
    bool IsDestroyed() const { return destroyed_; }
    uint64_t CreationId() const { return creationId_; }
    int SceneId() const { return sceneId_; }
    ObjectRef Ref() const { return ObjectRef(this); }
    Engine& GetEngine() const { return *engine_; }

    // Transform. Rotation is a quaternion; scale is handled component-wise, and zero scales
    // never produce a division by zero (children of a zero-scale axis collapse onto it).
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        const bool same = SameBits(localPosition_, p);
        localPosition_ = p;
        if (!same) Placed();
    }
    Quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) {
        const bool same = SameBits(localRotation_, q);
        localRotation_ = q;
        if (!same) Placed();
    }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        const bool same = SameBits(localScale_, s);
        localScale_ = s;
        if (!same) Placed();
    }
    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    Vec3 LossyScale() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    SceneObject* Parent() const { return parent_; }
    // keepWorld: the world placement stays and the local values are recomputed; otherwise the
    // local values stay and the world placement follows the new parent.
    void SetParent(SceneObject* parent, bool keepWorld = true);
    const std::vector<SceneObject*>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (c->Type() == TypeKeyOf<T>()) return static_cast<T*>(c.get());
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInParents() const {
        for (const SceneObject* o = this; o; o = o->parent_) {
            if (T* c = o->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class Engine;
    friend class Component;
    friend class ObjectRef;
    SceneObject(Engine* engine, std::string name, int sceneId, bool isTemplate);
    // A new scene object (not a template) with the name and tag of `original`.
    SceneObject(Engine* engine, const SceneObject& original, int sceneId);
    void Attach(std::unique_ptr<Component> component);
    // The bookkeeping of a component that has just joined components_.
    void Attached(Component* c);
    void OnActivationChanged();

    // What every walk over the objects reads (a find, a count, the effect sweep: switched
    // off, destroyed, the parent's activity, the components) comes first, side by side in
    // the first 62 bytes, where it was spread over four cache lines: a 1000-object board's
    // walks miss the first-level cache at nearly every object.
    Engine* engine_;
    const uint64_t* hierarchyVersion_;  // the engine's
    // ActiveInHierarchy as of the engine's hierarchy version activeStamp_ (every SetActive
    // and SetParent moves that version on).
    mutable uint64_t activeStamp_ = 0;  // 0: never worked out (versions start at 1)
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    bool template_;
    bool active_ = true;
    bool destroyed_ = false;
    mutable bool activeInHierarchy_ = false;
    bool left_ = false;  // OnDestroy delivered
    bool purging_ = false;  // in the batch being freed
    uint64_t creationId_ = 0;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    std::vector<SceneObject*> children_;
    std::string name_;
    std::string tag_ = "Untagged";
    int sceneId_;
    uint64_t spareOf_ = 0;  // creation id of the template it may be kept for once it leaves
    bool RefreshActiveInHierarchy() const;
    // A value set again as it was (every answering object squashes the tapped vehicle to the
    // same scale) moves nothing, so a kept ray need not look again. Bit for bit, so that -0
    // set over 0 still counts as a change.
    template <class V>
    static bool SameBits(const V& a, const V& b) {
        return std::memcmp(&a, &b, sizeof(V)) == 0;
    }
    // Moved, switched or reparented: a pointer ray kept by the engine's physics looks again.
    void Placed() const {
        if (*raysKept_) TellPhysics();
    }
    void TellPhysics() const;
    const bool* raysKept_;  // the engine's physics keeps a ray

    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
};

template <class T>
T* ObjectRef::Get() const {
    SceneObject* o = Get();
    return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace evolve
