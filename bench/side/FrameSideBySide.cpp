// The logic frame of BM_MainSceneFrameWith60BoardObjects as a plain program, so that the same
// source runs natively and as wasm in a browser (which has no Google Benchmark): prints the
// mean microseconds of a frame over the given number of frames (default 20000).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "../MainSceneWorld.h"
#include "state/PrefKeys.h"

int main(int argc, char** argv) {
    using namespace evolve;
    const int frames = argc > 1 ? std::atoi(argv[1]) : 20000;
    bench::MainSceneWorld w([](PreferenceStore& prefs) {
        prefs.SetInt(keys::kEngineer, 1000000000);
        for (int n = 1; n <= 30; ++n) prefs.SetInt(keys::ObjectCount(n), 2);
        prefs.SetInt(keys::kBubbleCount, 4);
    });
    w.Frames(600);  // past the start-up payments, into the steady 3-second rhythm
    const size_t objects = w.BoardObjects();
    const auto start = std::chrono::steady_clock::now();
    w.Frames(frames);
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("logic frame, %zu board objects: %.2f us mean over %d frames\n", objects,
                us / frames, frames);
    return objects == 60 ? 0 : 1;
}
