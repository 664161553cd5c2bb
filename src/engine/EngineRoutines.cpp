// The engine's routine scheduler: starting, stepping and stopping the routines components own.
#include "engine/Engine.h"

#include <limits>

namespace evolve {
namespace {
constexpr double kNever = std::numeric_limits<double>::infinity();  // by a plain step
constexpr double kAtOnce = -kNever;
}  // namespace

void Engine::StartRoutine(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    routines_.push_back(std::make_unique<RoutineRecord>(RoutineRecord{owner, h}));
    routineDue_.push_back(kAtOnce);
    ++owner->liveRoutines_;
    // Its own first step may start routines after it: its place stays, its record's may not.
    const size_t i = routines_.size() - 1;
    const double due = Resume(*routines_[i]);
    routineDue_[i] = due;
}

double Engine::Resume(RoutineRecord& r) {
    r.running = true;
    r.handle.promise().wait = RoutineWait{};
    r.handle.resume();
    r.running = false;
    if (r.handle.done() || r.cancelled) {
        if (!r.cancelled) --r.owner->liveRoutines_;
        r.cancelled = true;
        routinesEnded_ = true;
        r.handle.destroy();
        r.handle = {};
        return kAtOnce;  // looked at only to be passed over, until the sweep takes it
    }
    RoutineWait& w = r.handle.promise().wait;
    w.frame = time_.frame;
    if (w.kind == RoutineWait::Kind::Seconds) w.resumeAt = time_.time + w.seconds;
    switch (w.kind) {
        case RoutineWait::Kind::Seconds:
            return w.resumeAt;
        case RoutineWait::Kind::EndOfFrame:
            return kNever;
        default:
            return kAtOnce;
    }
}

void Engine::StopRoutines(Component* owner) {
    // Most components own no routine: every effect that leaves would otherwise walk them all.
    if (owner->liveRoutines_ == 0) return;
    for (auto& r : routines_) {
        if (r->owner != owner || r->cancelled) continue;
        r->cancelled = true;
        routinesEnded_ = true;
        --owner->liveRoutines_;
        // A running routine (the one that asked) is destroyed once it suspends.
        if (!r->running && r->handle) {
            r->handle.destroy();
            r->handle = {};
        }
    }
}

size_t Engine::RoutineCount() const {
    size_t n = 0;
    for (const auto& r : routines_) n += (!r->cancelled && r->handle) ? 1 : 0;
    return n;
}

void Engine::StepRoutines(bool endOfFrame) {
    inRoutineStep_ = true;
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        // Most routines sleep: those that cannot be due now are passed over first.
        if (endOfFrame ? routineDue_[i] != kNever : time_.time + 1e-9 < routineDue_[i]) continue;
        RoutineRecord* r = routines_[i].get();
        if (r->cancelled || !r->handle) continue;
        const RoutineWait& w = r->handle.promise().wait;
        const SceneObject& o = r->owner->Object();
        if (o.destroyed_ || !o.ActiveInHierarchy()) continue;
        bool ready = false;
        if (endOfFrame) {
            ready = w.kind == RoutineWait::Kind::EndOfFrame;
        } else {
            switch (w.kind) {
                case RoutineWait::Kind::None:
                    ready = true;
                    break;
                case RoutineWait::Kind::Seconds:
                    ready = time_.time + 1e-9 >= w.resumeAt;
                    break;
                case RoutineWait::Kind::NextFrame:
                    ready = time_.frame > w.frame;
                    break;
                case RoutineWait::Kind::Until:
                    ready = !w.until || w.until();
                    break;
                case RoutineWait::Kind::EndOfFrame:
                    ready = false;
                    break;
            }
        }
        if (ready) {
            const double due = Resume(*r);
            routineDue_[i] = due;
        }
    }
    inRoutineStep_ = false;
    SweepRoutines();
}

void Engine::SweepRoutines() {
    // Most frames end no routine, and a board's hundreds of records need no walk then.
    if (!routinesEnded_) return;
    routinesEnded_ = false;
    size_t kept = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineRecord& r = *routines_[i];
        if (r.cancelled && r.running) routinesEnded_ = true;  // it goes once it suspends
        if (r.cancelled && !r.running) {
            if (r.handle) r.handle.destroy();
            routines_[i].reset();
            continue;
        }
        if (kept != i) {
            routines_[kept] = std::move(routines_[i]);
            routineDue_[kept] = routineDue_[i];
        }
        ++kept;
    }
    routines_.resize(kept);
    routineDue_.resize(kept);
}

void Engine::DropRoutines() {
    for (auto& r : routines_) {
        if (r->handle) r->handle.destroy();
        r->handle = {};
    }
    routines_.clear();
    routineDue_.clear();
}

}  // namespace evolve
