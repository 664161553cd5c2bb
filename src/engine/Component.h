#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/Blocks.h"
#include "engine/Routine.h"

namespace evolve {

class Engine;
class SceneObject;
class PreferenceStore;

using TypeKey = const void*;
template <class T>
TypeKey TypeKeyOf() {
    static const char key = 0;
    return &key;
}

// Base of every component. The engine calls the hooks on the main thread in the frame order of
// the engine contract; switched-off components (or those on inactive objects) get none.
class Component {
public:
    virtual ~Component() = default;
    // Storage from the engine's blocks (freed with the size of the class being deleted).
    static void* operator new(std::size_t size) { return blocks::Take(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        blocks::Give(block, size);
    }

    virtual const char* TypeName() const = 0;
    virtual TypeKey Type() const = 0;
    virtual std::unique_ptr<Component> Clone() const = 0;
    // Sets this component to what Clone would make of other (a component of the same class),
    // through the class's own copy-assignment, so a finished copy can be used again. Only for
    // classes whose assignment can be used (Reusable); the engine's bookkeeping is not touched.
    virtual bool Reusable() const = 0;
    virtual void AssignFrom(const Component& other) = 0;
    // Which of the every-frame hooks the class has its own of (kFrameHook, kFixedStepHook):
    // the engine's per-frame passes call only those.
    static constexpr uint8_t kFrameHook = 1, kFixedStepHook = 2;
    virtual uint8_t EveryFrameHooks() const = 0;

    // The hooks.
    virtual void OnCreate() {}
    virtual void OnFrame() {}
    virtual void OnFixedStep() {}
    virtual void OnPause(bool /*paused*/) {}
    virtual void OnFocus(bool /*focused*/) {}
    virtual void OnQuit() {}
    virtual void OnDestroy() {}

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool Created() const { return created_; }

    SceneObject& Object() const { return *object_; }
    bool HasObject() const { return object_ != nullptr; }
    Engine& GetEngine() const;
    PreferenceStore& Prefs() const;

    // Starts a routine owned by this component; it runs to its first wait at once.
    void StartRoutine(Routine routine);
    // Cancels every routine of this component (safe from inside one of them).
    void StopAllRoutines();

    // For an OnFrame that waits on a game time of its own: the engine leaves the hook out
    // while the game time is at most `time`, as a call would only find it has nothing to do.
    // (Most of the board's objects wait so at most frames, and in the page each hook call
    // costs more than the check.) Only what the component does itself may end the wait
    // early; the engine's bookkeeping sets it awake when it joins an object.
    void SleepFramesUntil(double time) { frameSleep_ = time; }

protected:
    Component() = default;
    Component(const Component& other) : enabled_(other.enabled_) {}
    // What the copy constructor copies, and nothing of the engine's bookkeeping. A class that
    // writes its own copy constructor writes (or deletes) its own assignment too: otherwise
    // AssignFrom would not do what its Clone does (-Wdeprecated-copy names such a class).
    Component& operator=(const Component& other) {
        enabled_ = other.enabled_;
        return *this;
    }

    // Called once the component sits on its object (templates included).
    virtual void OnAttached() {}
    // Called when the object leaves (also for templates), after OnDestroy.
    virtual void OnDetached() {}
    // Called when SetEnabled changes the switch, before anything else hears of it.
    virtual void OnSwitched() {}

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool pendingCreate_ = false;
    bool pendingFocus_ = false;
    uint32_t liveRoutines_ = 0;  // routines started and neither ended nor stopped
    double frameSleep_ = kAwake;  // see SleepFramesUntil
    static constexpr double kAwake = -std::numeric_limits<double>::infinity();
};

namespace detail {
template <class T>
void AssignIfAssignable(T& to, const T& from) {
    if constexpr (std::is_copy_assignable_v<T>) to = from;
}
}  // namespace detail

}  // namespace evolve

// Declares the name, type key and copy of a component class.
#define EVOLVE_COMPONENT(T)                                                        \
public:                                                                            \
    static constexpr const char* kTypeName = #T;                                   \
    const char* TypeName() const override { return kTypeName; }                    \
    ::evolve::TypeKey Type() const override { return ::evolve::TypeKeyOf<T>(); }   \
    std::unique_ptr<::evolve::Component> Clone() const override {                  \
        return std::make_unique<T>(*this);                                         \
    }                                                                              \
    bool Reusable() const override { return std::is_copy_assignable_v<T>; }        \
    void AssignFrom(const ::evolve::Component& other) override {                   \
        ::evolve::detail::AssignIfAssignable(*this, static_cast<const T&>(other));   \
    }                                                                              \
    uint8_t EveryFrameHooks() const override {                                     \
        using Base = void (::evolve::Component::*)();                              \
        return uint8_t(                                                            \
            (std::is_same_v<decltype(&T::OnFrame), Base> ? 0 : kFrameHook) |       \
            (std::is_same_v<decltype(&T::OnFixedStep), Base> ? 0 : kFixedStepHook)); \
    }
