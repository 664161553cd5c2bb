#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// The loading screen: fills in the first-launch defaults at creation, pulses "Loading..."
// with the game time and loads the main scene three seconds after the first frame.
class SceneLoader : public Component {
    EVOLVE_COMPONENT(SceneLoader)
private:
    bool loadScene = false;  // set on the first frame, when the load routine starts

public:
    // Set by the scene.
    int scene = 2;          // build index of the scene to load
    ObjectRef loadingText;  // the object whose Text pulses

    void OnCreate() override;
    void OnFrame() override;

private:
    Routine LoadNewScene();
};

}  // namespace evolve
