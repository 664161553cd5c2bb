#pragma once

#include <functional>
#include <string>
#include <utility>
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
    // A finished script quits the game (the desktop); false leaves it running for more lines
    // (the browser page, which hands the script its commands one at a time).
    bool quitWhenScriptEnds = true;
};

// The main loop: events, script, frame, autosave, drawing; then the quit sequence. The desktop
// calls Run; a host that owns its loop (the browser's animation callback) calls Frame once per
// callback until it returns false, then Finish.
class Runner {
public:
    Runner(Engine& engine, Frontend& frontend, PreferenceStore& prefs, WallClock& clock,
           RunOptions options);
    // 0: clean quit; 3: a script command failed (message on stderr).
    int Run();
    // One frame: events, script, frame, autosave, drawing. False once the game has quit.
    bool Frame();
    // The quit sequence; the exit code of Run.
    int Finish();
    // The script is between commands (or has none): what the page waits for.
    bool ScriptIdle() const { return scriptIdle_; }
    // The last failure of a script that does not quit the game, taken (then empty).
    std::string TakeScriptError() { return std::exchange(scriptError_, {}); }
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
    int exitCode_ = 0;
    double elapsed_ = 0;  // frame time run so far (also counts paused frames)
    double lastReal_ = -1;
    bool scriptIdle_ = true;
    std::string scriptError_;
};

}  // namespace evolve
