#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SpriteRenderer.h"
#include "economy/Levels.h"
#include "scenes/FloatingGains.h"
#include "scenes/MainSceneParts.h"
#include "scenes/SceneNames.h"
#include "scenes/Scenes.h"
#include "scenes/UiFactory.h"
#include "scenes/art/GameArt.h"

namespace evolve {

void BuildMainScene(Engine& engine) {
    MainSceneContext ctx;
    ctx.camera = engine.CreateObject(names::kMainCamera);
    ctx.camera->SetTag(names::kMainCameraTag);
    ctx.camera->SetLocalPosition(Vec3(0, 0, -10));
    ctx.camera->AddComponent<Camera>()->orthographicSize = 11.0f;

    // Pools sit 13 units apart along x, pool 1 at the origin with unit scale and no rotation
    // (the engineer compares local and world positions in it).
    for (int k = 1; k <= kPoolCount; ++k) {
        ctx.pools[size_t(k)] = engine.CreateObject(PoolName(k));
        ctx.pools[size_t(k)]->SetLocalPosition(Vec3(PoolOffset(k), 0, 0));
        ctx.anchors[size_t(k)] = engine.CreateObject(ParticleAnchorName(k));
        ctx.anchors[size_t(k)]->SetLocalPosition(Vec3(PoolOffset(k), 0, 0));
        // Each pool's backdrop, behind everything and as wide as the pool spacing so that
        // neighbours meet while the camera moves between them. Not a child of the pool: the
        // pool's children are its board objects.
        SceneObject* backdrop = engine.CreateObject("PoolBackground" + std::to_string(k));
        backdrop->SetLocalPosition(Vec3(PoolOffset(k), 0, 0));
        auto* sr = backdrop->AddComponent<SpriteRenderer>();
        sr->sprite = sprites::Pool(k);
        sr->size = Vec2(kPoolSpacing, 22.5f);
        sr->sortingLayer = -100;
    }
    ctx.gameController = engine.CreateObject("GameController");
    ctx.hudCanvas = ui::Canvas(engine, names::kCanvas, 0);
    ctx.panelCanvas = ui::Canvas(engine, "PanelCanvas", 10);
    ctx.popupCanvas = ui::Canvas(engine, "PopupCanvas", 20);

    BuildBoardContent(engine, ctx);
    BuildProgressionContent(engine, ctx);
    BuildPuzzleEntry(engine, ctx);
    BuildSettingsContent(engine, ctx);
    BuildServicesContent(engine, ctx);

    // The floating gains keep off every panel and popup (they are all built by now).
    if (SceneObject* gains = engine.Find("FloatingGains")) {
        auto* floating = gains->GetComponent<FloatingGains>();
        for (const char* name : {"UpgradesPanel", "ShopPanel", "SettingsPanel", "ManagerMenu",
                                 names::kUnlockedMenu, "AdContainer"}) {
            for (SceneObject* o : engine.Objects())
                if (o->Name() == name) floating->panels.emplace_back(o);
        }
    }
}

}  // namespace evolve
