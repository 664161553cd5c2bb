#pragma once

#include <functional>
#include <string>

#include "engine/ui/Ui.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "support/TestWorld.h"

namespace evolve::test {

// The main scene as a player meets it at a stage (the highest level reached), after its first
// frames; `setup` writes more of the store before the scene loads.
class MainSceneWorld : public TestWorld {
public:
    explicit MainSceneWorld(int maxLevel, const std::function<void(PreferenceStore&)>& setup = {}) {
        WriteFirstLaunchDefaults(prefs);
        prefs.SetInt("maxLevel", maxLevel);
        if (setup) setup(prefs);
        LoadGameScene(kMainSceneIndex);
        Frames(2);
    }
    // Also the objects that start hidden.
    SceneObject* FindAny(const std::string& name) const {
        for (SceneObject* o : engine.Objects())
            if (o->Name() == name && !o->IsDestroyed()) return o;
        return nullptr;
    }
    Rect RectOf(const std::string& name) const {
        return FindAny(name)->GetComponent<UiRect>()->ScreenRect();
    }
    std::string TextOf(const std::string& name) const {
        return FindAny(name)->GetComponent<Text>()->GetText();
    }
};

// Two rects that share more than an edge (slack: pixels they may share).
inline bool Overlap(const Rect& a, const Rect& b, float slack = 0.5f) {
    return a.x + slack < b.x + b.w && b.x + slack < a.x + a.w && a.y + slack < b.y + b.h &&
           b.y + slack < a.y + a.h;
}

inline bool Within(const Rect& inner, const Rect& outer, float slack = 0.5f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.w <= outer.x + outer.w + slack &&
           inner.y + inner.h <= outer.y + outer.h + slack;
}

}  // namespace evolve::test
