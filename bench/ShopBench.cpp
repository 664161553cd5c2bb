// One frame of the real main scene with the shop open: sixty board objects across the five
// pools, every level reached, the shop rebuilding its 84 texts and 56 buttons. The
// boardObjects counter tells the count held to the end.
#include <benchmark/benchmark.h>

#include <string>

#include "FrameTimes.h"
#include "MainSceneWorld.h"
#include "engine/Engine.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

void BM_MainSceneFrameWithShopOpen(benchmark::State& state) {
    bench::MainSceneWorld w([](PreferenceStore& prefs) {
        prefs.SetString(keys::kCoins, "5000000000");
        prefs.SetInt(keys::kDiamonds, 50);
        // Sixty objects: no pairs in the first pool, so the engineer leaves the count alone.
        for (int n = 1; n <= 30; ++n)
            prefs.SetInt(keys::ObjectCount(n), n <= 6 ? 1 : n <= 12 ? 3 : 2);
    });
    w.Frames(3);
    for (SceneObject* o : w.engine.Objects()) {
        if (o->Name() == "ShopPanel") o->SetActive(true);
    }
    w.Frames(3);
    if (!w.engine.Find("ShopPanel")) state.SkipWithError("no shop panel in the main scene");
    bench::TimeFrames(state, [&w] { w.engine.RunFrame(1.0 / 60); });
    state.counters["boardObjects"] = double(w.BoardObjects());
}
BENCHMARK(BM_MainSceneFrameWithShopOpen)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace evolve
