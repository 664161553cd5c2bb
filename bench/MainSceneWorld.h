#pragma once

#include <functional>
#include <string>

#include "economy/Levels.h"
#include "engine/Engine.h"
#include "platform/Log.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "state/PrefKeys.h"

namespace evolve::bench {

// The real main scene over an in-memory store that holds the first-launch values, every level
// reached, and whatever `setup` adds (board counts, balances) before the scene is built.
class MainSceneWorld {
public:
    explicit MainSceneWorld(const std::function<void(PreferenceStore&)>& setup) {
        Log::SetQuiet(true);
        WriteFirstLaunchDefaults(prefs);
        prefs.SetInt(keys::kMaxLevel, kLevelCount);
        setup(prefs);
        engine.SetService(&clock);
        RegisterScenes(engine);
        engine.LoadScene(kMainSceneIndex);
    }
    ~MainSceneWorld() {
        engine.Shutdown();
        Log::SetQuiet(false);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame(1.0 / 60);
    }
    size_t BoardObjects() const {
        size_t n = 0;
        for (int level = 1; level <= kLevelCount; ++level) n += engine.CountByTag(LevelTag(level));
        return n;
    }

    PreferenceStore prefs;
    WallClock clock;
    Engine engine{prefs, 1};
};

// The boards of the 60-object figures: two of every level. Steady: five bubbles and the
// engineer held off, so the board stays the same while frames are measured. Rich: a purse
// that lights the shop's buttons, for the drawing figures.
inline void SteadyBoardOf60(PreferenceStore& prefs) {
    prefs.SetInt(keys::kEngineer, 1000000000);
    for (int n = 1; n <= 30; ++n) prefs.SetInt(keys::ObjectCount(n), 2);
    prefs.SetInt(keys::kBubbleCount, 4);
}
inline void RichBoardOf60(PreferenceStore& prefs) {
    prefs.SetString(keys::kCoins, "5000000000");
    prefs.SetInt(keys::kDiamonds, 50);
    for (int n = 1; n <= 30; ++n) prefs.SetInt(keys::ObjectCount(n), 2);
}

}  // namespace evolve::bench
