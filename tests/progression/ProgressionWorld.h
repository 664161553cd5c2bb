#pragma once

#include <functional>
#include <string>

#include "scenes/MainSceneParts.h"
#include "support/TestWorld.h"

namespace evolve::test {

// The main scene's skeleton (camera, pools, canvases, game controller), plain level templates
// (tag, sprite and wandering only) and the real progression content on top: panels, bottom
// bar and components, reached by name and through clicks like a player would.
class ProgressionWorld : public TestWorld {
public:
    // cameraX: where the scene starts the main camera (pool 1 unless a test says otherwise).
    // setUp runs before the scene is built (services the components take at creation).
    explicit ProgressionWorld(int maxLevel = -1, float cameraX = 0,
                              const std::function<void(Engine&)>& setUp = {});

    MainSceneContext ctx;

    bool Active(const std::string& name) const;
    // Inactive objects too.
    SceneObject* FindAny(const std::string& name) const;
    std::string TextOf(const std::string& name) const;
    bool ButtonOn(const std::string& name) const;  // enabled and alpha 1
    float Alpha(const std::string& name) const;
    Vec3 CameraPosition() const;
    // Moves the camera to a pool through its map button and waits for the snap.
    void GoToPool(int pool);
    void OpenShop();
    void SetCoins(int64_t coins);
    int64_t Coins() const;
};

}  // namespace evolve::test
