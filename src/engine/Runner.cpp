/*
 * Runs the main loop until the engine has quit, then saves preferences and calls the quit hooks. A
 * pass pumps events, picks the frame time, lets the script act, and runs the hooks and one engine
 * frame before saving and drawing. RequestQuit does not leave the pass: the hooks and RunFrame
 * still run after it.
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
    int exitCode = 0;
    double elapsed = 0;  // frame time run so far (also counts paused frames)
    double lastReal = frontend_.Seconds();
    while (!engine_.HasQuit()) {
        frontend_.PumpEvents(engine_);
        double dt = options_.frameTime;
        if (frontend_.RealTime()) {
            double now = frontend_.Seconds();
            dt = now - lastReal;
            lastReal = now;
        }
        // Once a script has failed it is not asked again, so its error is printed once.
        if (options_.script && exitCode == 0) {
            Script::Status s = options_.script->BeforeFrame(engine_, frontend_, clock_, dt);
            if (s == Script::Status::Failed) {
                std::cerr << "evolve: " << options_.script->Error() << std::endl;
                exitCode = 3;
                engine_.RequestQuit();
            } else if (s == Script::Status::Finished) {
                engine_.RequestQuit();
            }
        }
        // The small margin absorbs rounding: sixty steps of 1/60 may sum to just under 1 and would
        // otherwise cost another frame.
        if (options_.seconds >= 0 && elapsed + 1e-9 >= options_.seconds) engine_.RequestQuit();
        for (auto& hook : beforeFrame) hook(engine_);
        engine_.RunFrame(dt);
        elapsed += dt;
        prefs_.AutoSave(elapsed);
        if (!engine_.HasQuit()) frontend_.Render(engine_);
    }
    prefs_.Save();
    prefs_.Checkpoint();
    for (auto& hook : afterQuit) hook(engine_);
    return exitCode;
}

}  // namespace evolve
