#pragma once

#include <deque>

#include "engine/Math.h"

namespace evolve {

// The primary pointer (left mouse button or first finger). The platform feeds raw events;
// the engine samples them once per frame. A press that begins on an interactive UI element
// or an open panel belongs to the UI until its release: the world view reports nothing then.
class Input {
public:
    // Platform side: screen positions in pixels of the game view (origin top left).
    void PushDown(Vec2 screen);
    void PushUp(Vec2 screen);
    void PushMove(Vec2 screen);
    void PushWheel(float dy) { pendingWheel_ += dy; }

    // Engine side, once per frame: takes at most one button change from the queue.
    void Sample();
    void SetUiOwnsPress(bool owns) { uiOwns_ = owns; }
    bool UiOwnsPress() const { return uiOwns_; }

    // The world's view (board and puzzle components).
    bool Pressed() const { return pressed_ && !uiOwns_; }
    bool Held() const { return held_ && !uiOwns_; }
    bool Released() const { return released_ && !uiOwns_; }
    Vec2 ScreenPosition() const { return position_; }

    // The UI's view: the raw pointer.
    bool RawPressed() const { return pressed_; }
    bool RawHeld() const { return held_; }
    bool RawReleased() const { return released_; }
    // A press is held or a pointer event is still waiting for its frame: a second driver of
    // the one pointer (a script beside the built-in player) waits for it to be free.
    bool Busy() const { return held_ || !queue_.empty(); }
    float Wheel() const { return wheel_; }

private:
    struct Event {
        enum Kind { Down, Up, Move } kind;
        Vec2 position;
    };
    std::deque<Event> queue_;
    Vec2 position_{0, 0};
    bool held_ = false;
    bool pressed_ = false;
    bool released_ = false;
    bool uiOwns_ = false;
    bool releaseEndsUi_ = false;
    float wheel_ = 0;
    float pendingWheel_ = 0;
};

}  // namespace evolve
