#include "engine/Camera.h"
#include "engine/Engine.h"
#include "scenes/SceneNames.h"
#include "scenes/Scenes.h"
#include "scenes/UiFactory.h"

namespace evolve {

void BuildPuzzleScene(Engine& engine) {
    SceneObject* cam = engine.CreateObject(names::kMainCamera);
    cam->SetTag(names::kMainCameraTag);
    cam->SetLocalPosition(Vec3(0, 0, -10));
    cam->AddComponent<Camera>();
    ui::Canvas(engine, names::kCanvas);
}

}  // namespace evolve
