#include "engine/Input.h"

namespace evolve {

void Input::PushDown(Vec2 screen) { queue_.push_back({Event::Down, screen}); }
void Input::PushUp(Vec2 screen) { queue_.push_back({Event::Up, screen}); }
void Input::PushMove(Vec2 screen) { queue_.push_back({Event::Move, screen}); }

void Input::Sample() {
    // The UI keeps a press up to and including the frame of its release.
    if (releaseEndsUi_) {
        uiOwns_ = false;
        releaseEndsUi_ = false;
    }
    pressed_ = false;
    released_ = false;
    wheel_ = pendingWheel_;
    pendingWheel_ = 0;
    while (!queue_.empty()) {
        Event e = queue_.front();
        if (e.kind == Event::Move) {
            position_ = e.position;
            queue_.pop_front();
            continue;
        }
        bool down = e.kind == Event::Down;
        if (down == held_) {  // no change (a repeated down or up): just the position
            position_ = e.position;
            queue_.pop_front();
            continue;
        }
        // One button change per frame, so a press and release within one frame still
        // show as a press in one frame and a release in the next.
        position_ = e.position;
        held_ = down;
        pressed_ = down;
        released_ = !down;
        queue_.pop_front();
        break;
    }
    if (released_ && uiOwns_) releaseEndsUi_ = true;
}

}  // namespace evolve
