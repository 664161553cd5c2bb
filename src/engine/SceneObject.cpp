/*
 * Maintains one node of the object tree: its placement relative to its parent, its own switch and
 * its components. World values are worked out on demand by walking up the parents, so moving an
 * object leaves its children's data alone. Switching and reparenting also make remembered activity
 * stale through the engine's hierarchy version, and Placed reports changes to physics while a ray
 * is kept.
 */
#include "engine/SceneObject.h"

#include <algorithm>

#include "engine/Engine.h"
#include "platform/Log.h"

namespace evolve {

// The version and the ray flag are held as pointers into the engine, so the header's inline checks
// read current values without a call. The engine must stay at its address while its objects live.
SceneObject::SceneObject(Engine* engine, std::string name, int sceneId, bool isTemplate)
    : engine_(engine),
      hierarchyVersion_(&engine->hierarchyVersion_),
      template_(isTemplate),
      name_(std::move(name)),
      sceneId_(sceneId),
      raysKept_(engine->physics_.Watching()) {}

SceneObject::SceneObject(Engine* engine, const SceneObject& original, int sceneId)
    : engine_(engine),
      hierarchyVersion_(&engine->hierarchyVersion_),
      template_(false),
      name_(original.name_),
      tag_(original.tag_),
      sceneId_(sceneId),
      raysKept_(engine->physics_.Watching()) {}

void SceneObject::TellPhysics() const {
    engine_->Physics().Touched(*this);
}

SceneObject::~SceneObject() = default;

void SceneObject::SetName(std::string name) {
    if (name == name_) return;
    std::string old = std::move(name_);
    name_ = std::move(name);
    engine_->Renamed(this, old);
}

void SceneObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    engine_->Retagged(this, old);
}

// Needs a parent; ActiveInHierarchy answers for roots itself. Asking the parent refreshes its
// stamp too, so a chain is worked out once per version.
bool SceneObject::RefreshActiveInHierarchy() const {
    activeInHierarchy_ = active_ && parent_->ActiveInHierarchy();
    activeStamp_ = *hierarchyVersion_;
    return activeInHierarchy_;
}

void SceneObject::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    Placed();
    engine_->HierarchyChanged();
    engine_->FindableChanged(*this);
    if (active && !template_) OnActivationChanged();
}

// Queues components that were never created, here and below. It stops at a child that is switched
// off, whose own SetActive will queue that branch later.
void SceneObject::OnActivationChanged() {
    if (!active_) return;
    for (auto& c : components_) {
        if (c->enabled_ && !c->created_) engine_->QueueCreate(c.get());
    }
    for (SceneObject* child : children_) child->OnActivationChanged();
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    components_.push_back(std::move(component));
    Attached(c);
}

void SceneObject::Attached(Component* c) {
    // Must be set before OnAttached, where a collider, for one, asks for its object in order to
    // register.
    c->object_ = this;
    c->created_ = false;
    c->pendingCreate_ = false;
    c->pendingFocus_ = false;
    c->frameSleep_ = Component::kAwake;
    engine_->StructureChanged();
    c->OnAttached();
    if (!template_ && c->enabled_) engine_->QueueCreate(c);
}

// Scale first, then rotation, then position, then the same through each parent. With scale 2 at
// (5, 0, 0) and no rotation, (1, 0, 0) becomes (7, 0, 0).
Vec3 SceneObject::TransformPoint(Vec3 local) const {
    Vec3 p = localRotation_ * (localScale_ * local) + localPosition_;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
    // Undoes the outermost parent first, then this object's steps in reverse: 7 less 5 is 2,
    // divided by 2 is 1.
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    p -= localPosition_;
    p = glm::inverse(localRotation_) * p;
    return SafeDivide(p, localScale_);
}

Vec3 SceneObject::Position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void SceneObject::SetPosition(Vec3 world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
    Placed();
}

Quat SceneObject::Rotation() const {
    return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

void SceneObject::SetRotation(Quat world) {
    localRotation_ = parent_ ? glm::inverse(parent_->Rotation()) * world : world;
    Placed();
}

Vec3 SceneObject::LossyScale() const {
    return parent_ ? parent_->LossyScale() * localScale_ : localScale_;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    if (parent) {
        // Starts at the new parent itself, so an object cannot become its own parent either. A
        // loop would leave the walks up the tree without an end.
        for (const SceneObject* p = parent; p; p = p->parent_) {
            if (p == this) {
                Log::Error("SetParent: '" + parent->name_ + "' lies below '" + name_ + "'");
                return;
            }
        }
        if (parent->template_ != template_) {
            Log::Error("SetParent: '" + name_ + "' and '" + parent->name_ +
                       "' are not both templates or both scene objects");
            return;
        }
        if (parent->destroyed_) {
            Log::Warn("SetParent: '" + parent->name_ + "' is being destroyed; '" + name_ +
                      "' stays where it is");
            return;
        }
    }
    // Read before parent_ changes, since all three are derived through the old parent.
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    parent_ = parent;
    // Physics only lists the object here and tests it at a later PointerRay, so it need not wait
    // for the local values set below.
    Placed();
    engine_->HierarchyChanged();
    engine_->FindableChanged(*this);
    // An object moved to the root keeps the scene id it had.
    if (parent_) {
        parent_->children_.push_back(this);
        // The whole subtree now belongs to the parent's scene (and survives loads with it).
        if (sceneId_ != parent_->sceneId_) {
            std::vector<SceneObject*> stack{this};
            while (!stack.empty()) {
                SceneObject* o = stack.back();
                stack.pop_back();
                o->sceneId_ = parent_->sceneId_;
                stack.insert(stack.end(), o->children_.begin(), o->children_.end());
            }
        }
    }
    if (keepWorld) {
        if (parent_) {
            localPosition_ = parent_->InverseTransformPoint(worldPos);
            localRotation_ = glm::inverse(parent_->Rotation()) * worldRot;
            // World scale 6 under a parent of scale 2 gives local scale 3.
            localScale_ = SafeDivide(worldScale, parent_->LossyScale());
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
}

}  // namespace evolve
