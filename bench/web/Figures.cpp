// The browser's speed figures, side by side with the desktop: the same program built natively
// (bench/, evolve-figures) and for the page (cmake/Web.cmake, evolve-figures.js), printing
//   logic-frame-60 MEAN_US      one frame of the main scene with 60 board objects
//   render-540x960 MEAN_MS      the software renderer drawing that scene, shop closed
// tests/web/bench.mjs runs both and prints the table. Plain timing loops rather than the
// benchmark library, which has no wasm build. `evolve-figures logic` (or `render`) prints just
// the one figure, for a profiler's run.
#include <chrono>
#include <cstdio>
#include <string_view>

#include "../MainSceneWorld.h"
#include "engine/Art.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "scenes/art/GameArt.h"

namespace evolve {
namespace {

using Clock = std::chrono::steady_clock;

double MicrosPer(Clock::time_point start, int n) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
}

// As BM_MainSceneFrameWith60BoardObjects.
void LogicFrame() {
    bench::MainSceneWorld w(bench::SteadyBoardOf60);
    // Past the start-up payments, and long enough for the browser's engine to have moved the
    // hot code from its baseline compiler to its optimising one.
    w.Frames(3000);
    if (w.BoardObjects() != 60) std::printf("warning: %zu board objects\n", w.BoardObjects());
    const int n = 20000;
    auto start = Clock::now();
    w.Frames(n);
    std::printf("logic-frame-60 %.2f\n", MicrosPer(start, n));
}

// As BM_RenderMainScene60ShopClosedSoftware.
void Render() {
    bench::MainSceneWorld w(bench::RichBoardOf60);
    ArtLibrary art;
    FillGameArt(art);
    w.engine.SetService(&art);
    w.Frames(60);
    OffscreenRenderer out(540, 960);
    for (int i = 0; i < 50; ++i) out.Render(w.engine);
    const int n = 200;
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) out.Render(w.engine);
    std::printf("render-540x960 %.3f\n", MicrosPer(start, n) / 1000);
}

}  // namespace
}  // namespace evolve

int main(int argc, char** argv) {
    const std::string_view only = argc > 1 ? argv[1] : "";
    if (only != "render") evolve::LogicFrame();
    if (only != "logic") evolve::Render();
    std::printf("figures-done\n");
    return 0;
}
