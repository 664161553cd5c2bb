#include "engine/Camera.h"
#include "engine/Engine.h"
#include "scenes/SceneNames.h"
#include "scenes/Scenes.h"
#include "scenes/UiFactory.h"
#include "state/ConstantPrefs.h"
#include "state/SceneLoader.h"

namespace evolve {

void BuildLoadingScene(Engine& engine) {
    SceneObject* cam = engine.CreateObject(names::kMainCamera);
    cam->SetTag(names::kMainCameraTag);
    cam->SetLocalPosition(Vec3(0, 0, -10));
    cam->AddComponent<Camera>()->background = Color{0.09f, 0.13f, 0.22f, 1};

    SceneObject* canvas = ui::Canvas(engine, names::kCanvas);
    ui::Image(engine, canvas, "Background", {{0.5f, 0.5f}, {0, 0}, {540, 960}}, "bg_loading");
    ui::Text(engine, canvas, "Title", {{0.5f, 0.35f}, {0, 0}, {500, 120}}, "Evolve", 84,
             Color{1, 0.85f, 0.3f, 1});
    ui::Image(engine, canvas, "Logo", {{0.5f, 0.52f}, {0, 0}, {180, 180}}, "level1");
    // The pulsing text starts fully transparent; its colour comes from here.
    SceneObject* text = ui::Text(engine, canvas, names::kLoadingText,
                                 {{0.5f, 0.72f}, {0, 0}, {400, 60}}, "", 36,
                                 Color{1, 1, 1, 0});

    SceneObject* loader = engine.CreateObject("SceneLoader");
    auto* sl = loader->AddComponent<SceneLoader>();
    sl->scene = kMainSceneIndex;
    sl->loadingText = text;
    loader->AddComponent<ConstantPrefs>();
}

}  // namespace evolve
