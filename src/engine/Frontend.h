#pragma once

#include <string>

namespace evolve {

class Engine;

// What shows the game to a person: a window, drawing, sound, real input. The headless
// front end shows nothing; the SDL front end (engine/sdl) does it all.
class Frontend {
public:
    virtual ~Frontend() = default;
    // Window and device events into the engine (input, focus, pause, quit).
    virtual void PumpEvents(Engine& /*engine*/) {}
    virtual void Render(Engine& /*engine*/) {}
    // The current frame as a PNG file.
    virtual bool Screenshot(Engine& /*engine*/, const std::string& /*path*/, std::string& error) {
        error = "screenshots need the SDL front end";
        return false;
    }
    // Real time passes between frames (a window) rather than a fixed frame time.
    virtual bool RealTime() const { return false; }
    // Seconds since some start, for real-time frames.
    virtual double Seconds() const { return 0; }
};

}  // namespace evolve
