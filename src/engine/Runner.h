#pragma once

#include <functional>
#include <string>
#include <vector>

namespace evolve {

class Engine;
class Frontend;
class PreferenceStore;
class WallClock;
class Script;

struct RunOptions {
    double seconds = -1;  // run this much game time, then quit (negative: no limit)
    double frameTime = 1.0 / 60.0;
    Script* script = nullptr;
};

// The main loop: events, script, frame, autosave, drawing; then the quit sequence.
class Runner {
public:
    Runner(Engine& engine, Frontend& frontend, PreferenceStore& prefs, WallClock& clock,
           RunOptions options);
    // 0: clean quit; 3: a script command failed (message on stderr).
    int Run();
    // Called before every frame (autoplay and other drivers).
    std::vector<std::function<void(Engine&)>> beforeFrame;
    // Called once after the quit sequence.
    std::vector<std::function<void(Engine&)>> afterQuit;

private:
    Engine& engine_;
    Frontend& frontend_;
    PreferenceStore& prefs_;
    WallClock& clock_;
    RunOptions options_;
};

}  // namespace evolve
