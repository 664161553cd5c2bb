// The engine's routine scheduler: starting, stepping and stopping the routines components own.
#include "engine/Engine.h"

namespace evolve {

void Engine::StartRoutine(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    routines_.push_back(std::make_unique<RoutineRecord>(RoutineRecord{owner, h}));
    ++owner->liveRoutines_;
    Resume(*routines_.back());
}

void Engine::Resume(RoutineRecord& r) {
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
        return;
    }
    RoutineWait& w = r.handle.promise().wait;
    w.frame = time_.frame;
    if (w.kind == RoutineWait::Kind::Seconds) w.resumeAt = time_.time + w.seconds;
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
        RoutineRecord* r = routines_[i].get();
        if (r->cancelled || !r->handle) continue;
        const RoutineWait& w = r->handle.promise().wait;
        // Most routines sleep: those that cannot be due now are passed over first.
        if (endOfFrame ? w.kind != RoutineWait::Kind::EndOfFrame
                       : (w.kind == RoutineWait::Kind::Seconds && time_.time + 1e-9 < w.resumeAt) ||
                             w.kind == RoutineWait::Kind::EndOfFrame)
            continue;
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
        if (ready) Resume(*r);
    }
    inRoutineStep_ = false;
    SweepRoutines();
}

void Engine::SweepRoutines() {
    // Most frames end no routine, and a board's hundreds of records need no walk then.
    if (!routinesEnded_) return;
    routinesEnded_ = false;
    std::erase_if(routines_, [this](const std::unique_ptr<RoutineRecord>& r) {
        if (!r->cancelled) return false;
        if (r->running) {
            routinesEnded_ = true;  // it goes once it suspends
            return false;
        }
        if (r->handle) r->handle.destroy();
        return true;
    });
}

}  // namespace evolve
