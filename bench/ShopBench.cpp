// One frame of the real main scene with the shop open: sixty board objects across the five
// pools, every level reached, the shop rebuilding its 84 texts and 56 buttons. The
// boardObjects counter tells the count held to the end.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

void BM_MainSceneFrameWithShopOpen(benchmark::State& state) {
    Log::SetQuiet(true);
    PreferenceStore prefs;
    WriteFirstLaunchDefaults(prefs);
    prefs.SetInt(keys::kMaxLevel, 30);
    prefs.SetString(keys::kCoins, "5000000000");
    prefs.SetInt(keys::kDiamonds, 50);
    // Sixty objects: no pairs in the first pool, so the engineer leaves the count alone.
    for (int n = 1; n <= 30; ++n) prefs.SetInt(keys::ObjectCount(n), n <= 6 ? 1 : n <= 12 ? 3 : 2);
    WallClock clock;
    Engine engine(prefs, 1);
    engine.SetService(&clock);
    RegisterScenes(engine);
    engine.LoadScene(kMainSceneIndex);
    for (int i = 0; i < 3; ++i) engine.RunFrame(1.0 / 60);
    for (SceneObject* o : engine.Objects()) {
        if (o->Name() == "ShopPanel") o->SetActive(true);
    }
    for (int i = 0; i < 3; ++i) engine.RunFrame(1.0 / 60);
    if (!engine.Find("ShopPanel")) state.SkipWithError("no shop panel in the main scene");
    for (auto _ : state) engine.RunFrame(1.0 / 60);
    size_t boardObjects = 0;
    for (int n = 1; n <= 30; ++n) boardObjects += engine.CountByTag(std::to_string(n));
    state.counters["boardObjects"] = double(boardObjects);
    engine.Shutdown();
    Log::SetQuiet(false);
}
BENCHMARK(BM_MainSceneFrameWithShopOpen)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace evolve
