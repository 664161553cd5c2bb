// Drawing figures: one frame of a busy scene in the software renderer at 540x960 (the way
// screenshots and the software window draw), and what an unchanged text costs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "MainSceneWorld.h"
#include "engine/Art.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SpriteRenderer.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "scenes/Scenes.h"
#include "scenes/art/GameArt.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

// Times the software renderer apart from game logic: a scene is built and drawn once untimed, and
// the timed loops then call Render or SetText without running an engine frame, so the scene stands
// still while it is measured. BusyScene supplies a synthetic scene to the first three benchmarks,
// and the later ones bring up the real main scene. Renderer counters are read after the first
// draw, so the work of filling its caches stays out of the reported differences.
constexpr int kSprites = 75;
constexpr int kImages = 60;
constexpr int kTexts = 60;

// Puts a rectangle at a fixed position inside its parent: with the anchor at (0, 0), the offset is
// the centre measured from the parent's origin, in the same units as the size.
UiRect* Place(SceneObject* o, Vec2 centre, Vec2 size) {
    auto* r = o->AddComponent<UiRect>();
    r->anchor = Vec2(0, 0);
    r->offset = centre;
    r->size = size;
    return r;
}

// 75 sprites (a pool backdrop and 74 vehicles) and 120 UI elements: 60 images (panels, bars,
// buttons, icons) and 60 texts, like a busy main scene with the shop open.
struct BusyScene {
    // The engine takes the store by reference and is given the art as a service, so both are
    // declared before it and outlive it when members are destroyed in reverse order.
    PreferenceStore prefs;
    ArtLibrary art;
    Engine engine{prefs, 1};
    // Borrowed pointers to the labels first and then the HUD texts, kept so a benchmark can set
    // them all again.
    std::vector<Text*> texts;

    BusyScene() {
        FillGameArt(art);
        engine.SetService(&art);
        SceneObject* cam = engine.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->SetLocalPosition(Vec3(0, 0, -10));
        // The backdrop below is sized to this view: 22 units is twice 11, and at 540x960 that
        // height goes with a width of 12.375, just under the backdrop's 12.4.
        cam->AddComponent<Camera>()->orthographicSize = 11;
        SceneObject* bg = engine.CreateObject("backdrop");
        auto* bgr = bg->AddComponent<SpriteRenderer>();
        bgr->sprite = "pool1";
        bgr->size = Vec2(12.4f, 22);
        // Keeps the backdrop behind the vehicles, which stay on the default layer.
        bgr->sortingLayer = -1;
        Random& rnd = engine.Rand();
        // Starts at 1 because the backdrop already counts as one of kSprites. The 74 vehicles run
        // through levels 2 to 30, then 1, and round again, so each of the 30 level sprites is
        // drawn two or three times.
        for (int i = 1; i < kSprites; ++i) {
            SceneObject* o = engine.CreateObject("vehicle");
            o->SetLocalPosition(Vec3(rnd.Value() * 10 - 5, rnd.Value() * 14 - 7, 0));
            o->SetLocalScale(Vec3(0.6f, 0.6f, 1));
            auto* sr = o->AddComponent<SpriteRenderer>();
            sr->sprite = sprites::Level(1 + i % 30);
            sr->size = Vec2(2, 2);
        }
        SceneObject* canvas = engine.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<UiRect>()->stretch = true;
        const char* icons[] = {"button",   "button_round", "coin",   "diamond",
                               "icon_map", "icon_shop",    "bar_bg", "level7",
                               "panel",    "icon_upgrade", "cover",  "bar"};
        // Images 0 and 1 are full-width panels covering y 0 to 150 and 810 to 960. The other 58
        // form a grid of six columns between them: image 9 has index 7 in the grid, so it sits in
        // column 1, row 1, at (144, 264). The last row is centred on y 776 and ends at 804, clear
        // of the second panel.
        for (int i = 0; i < kImages; ++i) {
            SceneObject* o = engine.CreateObject("image", canvas);
            Vec2 size = i < 2 ? Vec2(540, 150) : Vec2(80, 56);
            Vec2 centre = i == 0 ? Vec2(270, 75)
                          : i == 1
                              ? Vec2(270, 885)
                              : Vec2(60 + float((i - 2) % 6) * 84, 200 + float((i - 2) / 6) * 64);
            Place(o, centre, size);
            auto* img = o->AddComponent<Image>();
            img->sprite = i < 2 ? "panel" : icons[size_t(i) % std::size(icons)];
            // With 60 images this gives a label to each of the 58 grid images, leaving two texts
            // for the HUD loop.
            if (i >= 2 && i < 2 + kTexts) {
                SceneObject* label = engine.CreateObject("label", o);
                // The centre is half the icon's 80x56 size, so the label covers its icon exactly.
                Place(label, Vec2(40, 28), Vec2(80, 56));
                Text* t = label->AddComponent<Text>();
                t->SetText(std::to_string(i * 37) + " K");
                t->SetFontSize(20);
                texts.push_back(t);
            }
        }
        // The HUD texts sit on the two panels.
        for (int i = int(texts.size()); i < kTexts; ++i) {
            SceneObject* o = engine.CreateObject("hud", canvas);
            // Only i = 58 and 59 get here at the present counts, landing at (270, 880) and (450,
            // 60), one on each panel.
            Place(o, Vec2(90 + float(i % 3) * 180, i % 2 ? 60 : 880), Vec2(170, 40));
            Text* t = o->AddComponent<Text>();
            t->SetText(std::to_string(1000 + i) + " /s");
            texts.push_back(t);
        }
    }
};

void BM_RenderBusyFrameSoftware540x960(benchmark::State& state) {
    BusyScene scene;
    OffscreenRenderer out(540, 960);
    out.Render(scene.engine);  // textures and texts are made once, then reused
    // Taken after the warm-up draw, so the differences cover the timed frames alone.
    RenderStats before = out.Stats();
    for (auto _ : state) out.Render(scene.engine);
    RenderStats after = out.Stats();
    state.counters["sprites"] = kSprites;
    state.counters["uiElements"] = kImages + kTexts;
    state.counters["texts"] = double(scene.texts.size());
    state.counters["drawsPerFrame"] =
        double(after.draws - before.draws) / double(after.frames - before.frames);
    // Text and sprite rasters together; zero means the timed frames reused everything made by the
    // warm-up draw.
    state.counters["rastersPerFrame"] = double(after.textRasters + after.spriteRasters -
                                               before.textRasters - before.spriteRasters) /
                                        double(after.frames - before.frames);
}
BENCHMARK(BM_RenderBusyFrameSoftware540x960)->Unit(benchmark::kMillisecond);

// What the HUD does every frame: every text set again to what it already shows.
void BM_RenderBusyFrameWithEveryTextSetAgain(benchmark::State& state) {
    BusyScene scene;
    OffscreenRenderer out(540, 960);
    out.Render(scene.engine);
    std::vector<std::string> values;
    // Copied before timing, so the loop pays for SetText and Render but not for reading the values
    // back.
    for (Text* t : scene.texts) values.push_back(t->GetText());
    long before = out.Stats().textRasters;
    for (auto _ : state) {
        for (size_t i = 0; i < scene.texts.size(); ++i) scene.texts[i]->SetText(values[i]);
        out.Render(scene.engine);
    }
    // A total over the whole run, not per frame; zero means that setting equal text caused no new
    // raster.
    state.counters["textRasters"] = double(out.Stats().textRasters - before);
}
BENCHMARK(BM_RenderBusyFrameWithEveryTextSetAgain)->Unit(benchmark::kMillisecond);

void BM_SetTextToTheValueItHas(benchmark::State& state) {
    BusyScene scene;
    OffscreenRenderer out(540, 960);
    out.Render(scene.engine);
    Text* t = scene.texts.front();
    std::string same = t->GetText();
    // Read after the first draw, so the final difference shows whether setting an equal string
    // counted as a change.
    uint64_t version = t->Version();
    for (auto _ : state) {
        t->SetText(same);
        benchmark::DoNotOptimize(t);
    }
    out.Render(scene.engine);
    state.counters["versionMoved"] = double(t->Version() - version);
}
BENCHMARK(BM_SetTextToTheValueItHas);

// The game's own main scene a few seconds in, for comparison with the synthetic one.
void BM_RenderMainSceneSoftware(benchmark::State& state) {
    PreferenceStore prefs;
    WallClock clock;
    ArtLibrary art;
    FillGameArt(art);
    Engine engine(prefs, 7);
    engine.SetService(&clock);
    engine.SetService(&art);
    RegisterScenes(engine);
    engine.LoadScene(kLoadingSceneIndex);
    // Five seconds of game time at 60 frames a second, run from the loading scene before the
    // renderer exists, so none of it is drawn or timed.
    for (int i = 0; i < 60 * 5; ++i) engine.RunFrame(1.0 / 60);
    OffscreenRenderer out(540, 960);
    out.Render(engine);
    for (auto _ : state) out.Render(engine);
    state.counters["objects"] = double(engine.Objects().size());
}
BENCHMARK(BM_RenderMainSceneSoftware)->Unit(benchmark::kMillisecond);

// The real main scene with sixty board objects (as in the frame benchmarks), the shop
// closed or open over it: what a window on the software renderer draws each frame.
void RenderMainScene60(benchmark::State& state, bool shopOpen) {
    bench::MainSceneWorld w(bench::RichBoardOf60);
    ArtLibrary art;
    FillGameArt(art);
    w.engine.SetService(&art);
    w.Frames(60);
    if (shopOpen) {
        // The panel is looked up by name among all objects and activated before the renderer's
        // first draw, so the shop's textures and texts belong to the warm-up.
        for (SceneObject* o : w.engine.Objects()) {
            if (o->Name() == "ShopPanel") o->SetActive(true);
        }
        // Gives the opened shop a few frames to update itself before it is drawn.
        w.Frames(3);
        if (!w.engine.Find("ShopPanel")) state.SkipWithError("no shop panel in the main scene");
    }
    OffscreenRenderer out(540, 960);
    out.Render(w.engine);
    RenderStats before = out.Stats();
    for (auto _ : state) out.Render(w.engine);
    RenderStats after = out.Stats();
    // Reports the count after the untimed frames, which shows whether the board still holds its
    // sixty objects.
    state.counters["boardObjects"] = double(w.BoardObjects());
    state.counters["drawsPerFrame"] =
        double(after.draws - before.draws) / double(after.frames - before.frames);
}

void BM_RenderMainScene60ShopClosedSoftware(benchmark::State& state) {
    RenderMainScene60(state, false);
}
BENCHMARK(BM_RenderMainScene60ShopClosedSoftware)->Unit(benchmark::kMillisecond);

void BM_RenderMainScene60ShopOpenSoftware(benchmark::State& state) {
    RenderMainScene60(state, true);
}
BENCHMARK(BM_RenderMainScene60ShopOpenSoftware)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace evolve
