// Engine and store figures: one frame of a busy scene, the tag index, and a save.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "FrameTimes.h"
#include "engine/Engine.h"
#include "platform/PreferenceStore.h"

namespace evolve {
namespace {

class ReadsOneKey : public Component {
    EVOLVE_COMPONENT(ReadsOneKey)
public:
    int sum = 0;
    void OnFrame() override { sum += Prefs().GetInt("sound"); }
};

// One frame of 200 objects with two components each, every component reading one key.
void BM_FrameOf200ObjectsWithStoreReads(benchmark::State& state) {
    PreferenceStore prefs;
    prefs.SetInt("sound", 1);
    Engine engine(prefs, 1);
    for (int i = 0; i < 200; ++i) {
        SceneObject* o = engine.CreateObject("obj" + std::to_string(i));
        o->AddComponent<ReadsOneKey>();
        o->AddComponent<ReadsOneKey>();
    }
    engine.RunFrame(1.0 / 60);
    bench::TimeFrames(state, [&engine] { engine.RunFrame(1.0 / 60); });
}
BENCHMARK(BM_FrameOf200ObjectsWithStoreReads);

void BM_FindAllByTagOver1000Objects(benchmark::State& state) {
    PreferenceStore prefs;
    Engine engine(prefs, 1);
    for (int i = 0; i < 1000; ++i) {
        engine.CreateObject("obj")->SetTag(std::to_string(i % 30 + 1));
    }
    size_t n = 0;
    for (auto _ : state) {
        for (int level = 1; level <= 30; ++level)
            n += engine.FindAllByTag(std::to_string(level)).size();
    }
    benchmark::DoNotOptimize(n);
    state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_FindAllByTagOver1000Objects);

// Save of 31 changed keys (the board's counts) to SQLite.
void BM_Save31ChangedKeys(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "evolve-bench-store";
    std::filesystem::remove_all(dir);
    PreferenceStore prefs(dir.string());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int n = 1; n <= 30; ++n) prefs.SetInt("objectCount" + std::to_string(n), round + n);
        prefs.SetInt("BubbleCount", round);
        state.ResumeTiming();
        prefs.Save();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Save31ChangedKeys)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace evolve
