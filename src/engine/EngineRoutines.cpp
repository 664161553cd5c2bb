// The engine's routine scheduler: starting, stepping and stopping the routines components own.
#include "engine/Engine.h"

#include <algorithm>
#include <limits>

namespace evolve {
namespace {
constexpr double kNever = std::numeric_limits<double>::infinity();  // by a plain step
constexpr double kAtOnce = -kNever;
}  // namespace

// Both on the path of every routine a step looks at.
[[gnu::always_inline]] inline void Engine::SetDue(size_t i, double due) {
    routineDue_[i] = due;
    if (due < earliestDue_) earliestDue_ = due;
    if (due == kNever) endOfFrameDue_.push_back(i);
}

[[gnu::always_inline]] inline bool Engine::ReadyNow(const RoutineRecord& r, bool endOfFrame) const {
    if (r.cancelled || !r.handle) return false;
    const RoutineWait& w = r.handle.promise().wait;
    const SceneObject& o = r.owner->Object();
    if (o.destroyed_ || !o.ActiveInHierarchy()) return false;
    if (endOfFrame) return w.kind == RoutineWait::Kind::EndOfFrame;
    switch (w.kind) {
        case RoutineWait::Kind::None:
            return true;
        case RoutineWait::Kind::Seconds:
            return time_.time + 1e-9 >= w.resumeAt;
        case RoutineWait::Kind::NextFrame:
            return time_.frame > w.frame;
        case RoutineWait::Kind::Until:
            return !w.until || w.until();
        case RoutineWait::Kind::EndOfFrame:
            return false;
    }
    return false;
}

void Engine::StartRoutine(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    routines_.push_back(std::make_unique<RoutineRecord>(RoutineRecord{owner, h}));
    routineDue_.push_back(kAtOnce);
    ++owner->liveRoutines_;
    // Its own first step may start routines after it: its place stays, its record's may not.
    const size_t i = routines_.size() - 1;
    const double due = Resume(*routines_[i]);
    SetDue(i, due);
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
    const size_t n = routines_.size();
    // The end-of-frame step walks the places that may wait for it, in order; the other one
    // every place, unless none can be due yet. Either way what it passes over is what the
    // walk of every place would pass over (routines started during the step come after n).
    std::vector<size_t>& walk = endOfFrameWalk_;
    if (endOfFrame) {
        walk.swap(endOfFrameDue_);
        std::sort(walk.begin(), walk.end());
        walk.erase(std::unique(walk.begin(), walk.end()), walk.end());
    } else if (time_.time + 1e-9 < earliestDue_) {
        inRoutineStep_ = false;
        SweepRoutines();
        return;
    } else {
        earliestDue_ = kNever;  // found again below, as the walk sees every place
    }
    const size_t steps = endOfFrame ? walk.size() : n;
    for (size_t k = 0; k < steps; ++k) {
        const size_t i = endOfFrame ? walk[k] : k;
        // Most routines sleep: those that cannot be due now are passed over first.
        const bool mayBeDue =
            endOfFrame ? routineDue_[i] == kNever : time_.time + 1e-9 >= routineDue_[i];
        if (mayBeDue && ReadyNow(*routines_[i], endOfFrame)) {
            const double due = Resume(*routines_[i]);
            SetDue(i, due);
        } else if (endOfFrame) {
            if (routineDue_[i] == kNever) endOfFrameDue_.push_back(i);  // till the next end
        } else if (routineDue_[i] < earliestDue_) {
            earliestDue_ = routineDue_[i];
        }
    }
    if (endOfFrame) walk.clear();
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
    // The records closed up: the end-of-frame places are found again where they are now.
    endOfFrameDue_.clear();
    for (size_t i = 0; i < kept; ++i)
        if (routineDue_[i] == kNever) endOfFrameDue_.push_back(i);
}

void Engine::DropRoutines() {
    for (auto& r : routines_) {
        if (r->handle) r->handle.destroy();
        r->handle = {};
    }
    routines_.clear();
    routineDue_.clear();
    endOfFrameDue_.clear();
}

}  // namespace evolve
