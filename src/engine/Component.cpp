/*
 * Forwards a component's switch, routine and service calls to its object's engine, and makes
 * object references that the engine checks on each use.
 */
#include "engine/Component.h"

#include "engine/Engine.h"
#include "platform/Log.h"
#include "engine/SceneObject.h"

namespace evolve {

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown only to learn its type: the exception stops here and does not reach whoever
        // resumed the routine.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine failed: ") + e.what());
    } catch (...) {
        Log::Error("routine failed");
    }
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    OnSwitched();
    // Outdates the cached hook lists; a pass under way goes on with the checked walk.
    if (object_) object_->GetEngine().StructureChanged();
    if (enabled && object_) object_->GetEngine().ComponentSwitchedOn(this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && object_ && !object_->IsDestroyed() && object_->ActiveInHierarchy();
}

// Needs an attached object, as does Prefs: object_ is not checked.
Engine& Component::GetEngine() const { return object_->GetEngine(); }
PreferenceStore& Component::Prefs() const { return object_->GetEngine().Prefs(); }

void Component::StartRoutine(Routine routine) {
    if (!object_) return;
    object_->GetEngine().StartRoutine(this, std::move(routine));
}

void Component::StopAllRoutines() {
    if (object_) object_->GetEngine().StopRoutines(this);
}

ObjectRef::ObjectRef(const SceneObject* object) {
    if (!object) return;
    engine_ = &object->GetEngine();
    index_ = object->slot_;
    generation_ = object->generation_;
}

// Freeing an object raises its slot's generation, so a reference to slot 5, generation 1 gives
// null once the slot is at 2.
SceneObject* ObjectRef::Get() const { return engine_ ? engine_->Resolve(*this) : nullptr; }

}  // namespace evolve
