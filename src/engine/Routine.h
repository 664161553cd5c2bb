#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/Blocks.h"

namespace evolve {

// What a suspended routine waits for. The awaitables below fill it in; the engine's
// scheduler decides when the wait is over.
struct RoutineWait {
    enum class Kind { None, Seconds, NextFrame, EndOfFrame, Until };
    Kind kind = Kind::None;
    double seconds = 0;   // requested duration (Seconds)
    double resumeAt = 0;  // game time at which a Seconds wait ends, set by the scheduler
    uint64_t frame = 0;   // frame in which the routine suspended
    std::function<bool()> until;
};

// A resumable routine: a C++20 coroutine owned by the component that starts it.
// Write routines as member functions or free functions taking parameters by value
// (a coroutine lambda keeps its captures in the lambda object, not in the frame).
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        // The frame from the engine's blocks: every payment and every tap starts a routine.
        static void* operator new(std::size_t size) { return blocks::Take(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            blocks::Give(frame, size);
        }
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

namespace detail {
struct AwaitAlways {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
}  // namespace detail

// co_await WaitSeconds{3}: resumes in the first routine step at least 3 s of game time later.
struct WaitSeconds : detail::AwaitAlways {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    void await_suspend(Routine::Handle h) const noexcept {
        auto& w = h.promise().wait;
        w.kind = RoutineWait::Kind::Seconds;
        w.seconds = seconds;
    }
};

// co_await NextFrame{}: resumes in the next frame's routine step.
struct NextFrame : detail::AwaitAlways {
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait.kind = RoutineWait::Kind::NextFrame;
    }
};

// co_await EndOfFrame{}: resumes after every routine step of this frame, before destruction.
struct EndOfFrame : detail::AwaitAlways {
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait.kind = RoutineWait::Kind::EndOfFrame;
    }
};

// co_await Until{pred}: resumes in the first routine step in which pred() is true.
struct Until : detail::AwaitAlways {
    std::function<bool()> pred;
    explicit Until(std::function<bool()> p) : pred(std::move(p)) {}
    void await_suspend(Routine::Handle h) noexcept {
        auto& w = h.promise().wait;
        w.kind = RoutineWait::Kind::Until;
        w.until = std::move(pred);
    }
};

}  // namespace evolve
