/*
 * Steps the game frame by frame until the engine has quit, then saves the preferences and returns
 * an exit code. Within a frame the time step is settled first, the script and hooks act next, and
 * only then does the engine run, so what they do takes effect before drawing.
 */
#include "engine/Runner.h"

#include <iostream>

#include "engine/Engine.h"
#include "engine/Frontend.h"
#include "engine/Script.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"

namespace evolve {

Runner::Runner(Engine& engine, Frontend& frontend, PreferenceStore& prefs, WallClock& clock,
               RunOptions options)
    : engine_(engine), frontend_(frontend), prefs_(prefs), clock_(clock), options_(options) {}

int Runner::Run() {
    while (Frame()) {
    }
    return Finish();
}

bool Runner::Frame() {
    if (engine_.HasQuit()) return false;
    // The negative start value means no frame has run yet. Without this, the first real-time step
    // would span the clock's whole reading.
    if (lastReal_ < 0) lastReal_ = frontend_.Seconds();
    frontend_.PumpEvents(engine_);
    double dt = options_.frameTime;
    if (frontend_.RealTime()) {
        double now = frontend_.Seconds();
        dt = now - lastReal_;
        lastReal_ = now;
    }
    if (options_.script && exitCode_ == 0) {
        Script::Status s = options_.script->BeforeFrame(engine_, frontend_, clock_, dt);
        scriptIdle_ = s != Script::Status::Running;
        if (s == Script::Status::Failed && !options_.quitWhenScriptEnds) {
            // The page reports it and hands the script its next line.
            std::cerr << "evolve: " << options_.script->Error() << std::endl;
            scriptError_ = options_.script->Error();
            options_.script->ClearFailure();
        } else if (s == Script::Status::Failed) {
            std::cerr << "evolve: " << options_.script->Error() << std::endl;
            exitCode_ = 3;
            engine_.RequestQuit();
        } else if (s == Script::Status::Finished && options_.quitWhenScriptEnds) {
            engine_.RequestQuit();
        }
    }
    // Sixty steps of 1/60 may add up to slightly less than 1; the small margin keeps rounding from
    // adding an extra frame.
    if (options_.seconds >= 0 && elapsed_ + 1e-9 >= options_.seconds) engine_.RequestQuit();
    for (auto& hook : beforeFrame) hook(engine_);
    engine_.RunFrame(dt);
    elapsed_ += dt;
    prefs_.AutoSave(elapsed_);
    if (!engine_.HasQuit()) frontend_.Render(engine_);
    return !engine_.HasQuit();
}

int Runner::Finish() {
    prefs_.Save();
    prefs_.Checkpoint();
    for (auto& hook : afterQuit) hook(engine_);
    return exitCode_;
}

}  // namespace evolve
