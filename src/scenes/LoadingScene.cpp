#include <string>

#include "app/LocalNotificationManager.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "scenes/SceneNames.h"
#include "scenes/Scenes.h"
#include "scenes/UiFactory.h"
#include "scenes/art/GameArt.h"
#include "state/ConstantPrefs.h"
#include "state/SceneLoader.h"

namespace evolve {

namespace {

constexpr const char* kRemindersManager = "LocalNotificationManager";

// The way home from the puzzle passes through this scene's index, but there is nothing left to
// load and nothing to wait for: it goes straight on to the main scene, on its first frame.
class StraightHome : public Component {
    EVOLVE_COMPONENT(StraightHome)
public:
    void OnFrame() override {
        if (started) return;
        started = true;
        GetEngine().LoadSceneAsync(kMainSceneIndex);
    }

private:
    bool started = false;
};

}  // namespace

void BuildLoadingScene(Engine& engine) {
    SceneObject* cam = engine.CreateObject(names::kMainCamera);
    cam->SetTag(names::kMainCameraTag);
    cam->SetLocalPosition(Vec3(0, 0, -10));
    cam->AddComponent<Camera>()->background = Color{0.09f, 0.13f, 0.22f, 1};
    // The reminders' manager is made on the app's first visit here and survives every load:
    // finding it means the game is already running and this is the puzzle's way home.
    if (engine.Find(kRemindersManager)) {
        engine.CreateObject("StraightHome")->AddComponent<StraightHome>();
        return;
    }

    const Color gold{1, 0.85f, 0.3f, 1}, sky{0.7f, 0.85f, 1, 1};
    SceneObject* canvas = ui::Canvas(engine, names::kCanvas);
    ui::Image(engine, canvas, "Background", {{0.5f, 0.5f}, {0, 0}, {540, 960}},
              sprites::kBgLoading);
    SceneObject* title =
        ui::Text(engine, canvas, "Title", {{0.5f, 0.2f}, {0, 0}, {500, 120}}, "Evolve", 96, gold);
    title->GetComponent<Text>()->SetBold(true);
    ui::Text(engine, canvas, "Subtitle", {{0.5f, 0.28f}, {0, 0}, {500, 40}},
             "from a stone wheel to a rocket", 26, sky);
    ui::Image(engine, canvas, "Logo", {{0.5f, 0.43f}, {0, 0}, {200, 200}}, sprites::Level(30));

    // What evolving means, at a glance: a few steps of the thirty.
    const int steps[] = {1, 7, 13, 19, 25};
    for (int i = 0; i < 5; ++i) {
        float x = -200.0f + 100.0f * float(i);
        ui::Image(engine, canvas, "Evolution" + std::to_string(i + 1),
                  {{0.5f, 0.6f}, {x, 0}, {72, 72}}, sprites::Level(steps[i]));
        if (i < 4)
            ui::Text(engine, canvas, "EvolutionArrow" + std::to_string(i + 1),
                     {{0.5f, 0.6f}, {x + 50, 0}, {30, 40}}, "›", 34, gold);
    }

    // The pulsing text starts fully transparent; its colour comes from here.
    SceneObject* text = ui::Text(engine, canvas, names::kLoadingText,
                                 {{0.5f, 0.72f}, {0, 0}, {400, 60}}, "", 36, Color{1, 1, 1, 0});
    SceneObject* hint =
        ui::Text(engine, canvas, "Hint", {{0.5f, 0.87f}, {0, 0}, {460, 90}},
                 "Drag two equal vehicles together to make the next level", 26, sky);
    hint->GetComponent<Text>()->SetWrap(true);

    SceneObject* loader = engine.CreateObject("SceneLoader");
    auto* sl = loader->AddComponent<SceneLoader>();
    sl->scene = kMainSceneIndex;
    sl->loadingText = text;
    loader->AddComponent<ConstantPrefs>();

    // The app starts here, so the reminders' manager is made here; it survives every scene
    // load, and the copy made when the puzzle goes home through this scene removes itself.
    engine.CreateObject(kRemindersManager)->AddComponent<LocalNotificationManager>();
}

}  // namespace evolve
