/*
 * Builds a small scene around the real progression content and gives tests helpers to drive and
 * inspect it. The constructor fills the store and the scene context first, then builds the content
 * from them and runs one frame, so a test starts with the unlocking already applied. The helpers
 * look objects up by name on each call and read coins from the store, so they show the current
 * state. Those that return a text, state or alpha record a test failure when the object or
 * component is absent, then return a fallback value.
 */
#include "ProgressionWorld.h"

#include <gtest/gtest.h>

#include "board/Engineer.h"
#include "board/RandomMovement.h"
#include "engine/Camera.h"
#include "engine/SpriteRenderer.h"
#include "platform/Amount.h"
#include "scenes/SceneNames.h"
#include "scenes/UiFactory.h"
#include "state/Defaults.h"

namespace evolve::test {

ProgressionWorld::ProgressionWorld(int maxLevel, float cameraX,
                                   const std::function<void(Engine&)>& setUp) {
    // Runs before any object exists, so a service registered here is present when components look
    // for it at creation.
    if (setUp) setUp(engine);
    WriteFirstLaunchDefaults(prefs);
    // Written after the defaults so that the level the test asked for is the one that stands.
    prefs.SetInt("maxLevel", maxLevel);
    ctx.camera = engine.CreateObject(names::kMainCamera);
    ctx.camera->SetTag(names::kMainCameraTag);
    ctx.camera->SetLocalPosition(Vec3(cameraX, 0, -10));
    ctx.camera->AddComponent<Camera>()->orthographicSize = 11.0f;
    for (int k = 1; k <= kPoolCount; ++k) {
        // Pools are indexed by their number, from 1; this loop leaves slot 0 alone.
        ctx.pools[size_t(k)] = engine.CreateObject(PoolName(k));
        ctx.pools[size_t(k)]->SetLocalPosition(Vec3(PoolOffset(k), 0, 0));
    }
    ctx.gameController = engine.CreateObject("GameController");
    ctx.hudCanvas = ui::Canvas(engine, names::kCanvas, 0);
    ctx.panelCanvas = ui::Canvas(engine, "PanelCanvas", 10);
    ctx.popupCanvas = ui::Canvas(engine, "PopupCanvas", 20);
    // What the board content puts there: the engineer (off until level 7) and its indicator.
    ctx.gameController->AddComponent<Engineer>()->SetEnabled(false);
    for (const char* name : {names::kEngineerFillBG, names::kEngineerFill}) {
        ui::Image(engine, ctx.hudCanvas, name, {{0, 0}, {10, 180}, {200, 20}, {0, 0}}, "bar")
            ->SetActive(false);
    }
    for (int n = 1; n <= kLevelCount; ++n) {
        SceneObject* t = engine.CreateTemplate("Level" + std::to_string(n));
        t->SetTag(LevelTag(n));
        t->SetLocalPosition(Vec3(0.5f, -1, 0));
        t->SetLocalScale(Vec3(0.6f, 0.6f, 1));
        t->AddComponent<SpriteRenderer>()->sprite = "level" + std::to_string(n);
        t->AddComponent<RandomMovement>();
        ctx.levelTemplates[size_t(n)] = t;
    }
    // Has to come after the camera, pools, canvases and templates are in ctx, since the content is
    // built from it.
    BuildProgressionContent(engine, ctx);
    Frame();
}

// Inactive objects are found too. If several share a name, the first in the engine's order wins.
SceneObject* ProgressionWorld::FindAny(const std::string& name) const {
    for (SceneObject* o : engine.Objects()) {
        if (o->Name() == name) return o;
    }
    return nullptr;
}

bool ProgressionWorld::Active(const std::string& name) const {
    SceneObject* o = FindAny(name);
    // A misspelt name fails the test even where the caller expects false. EXPECT is used because a
    // gtest ASSERT cannot return from a function that has a result.
    EXPECT_NE(o, nullptr) << name;
    return o && o->ActiveInHierarchy();
}

std::string ProgressionWorld::TextOf(const std::string& name) const {
    SceneObject* o = FindAny(name);
    const Text* t = o ? o->GetComponent<Text>() : nullptr;
    EXPECT_NE(t, nullptr) << name;
    return t ? t->GetText() : "";
}

bool ProgressionWorld::ButtonOn(const std::string& name) const {
    SceneObject* o = FindAny(name);
    const Button* b = o ? o->GetComponent<Button>() : nullptr;
    EXPECT_NE(b, nullptr) << name;
    // A dimmed button counts as off even while its component is enabled: an alpha of 0.5 gives
    // false.
    return b && b->Enabled() && Alpha(name) == 1.0f;
}

float ProgressionWorld::Alpha(const std::string& name) const {
    SceneObject* o = FindAny(name);
    const Image* img = o ? o->GetComponent<Image>() : nullptr;
    EXPECT_NE(img, nullptr) << name;
    // -1 is no real alpha, so a missing image never passes for a fully opaque one.
    return img ? img->color.a : -1;
}

Vec3 ProgressionWorld::CameraPosition() const {
    return ctx.camera->Position();
}

void ProgressionWorld::GoToPool(int pool) {
    ASSERT_TRUE(Click("MapButton" + std::to_string(pool)));
    // Exact comparison works because the glide ends by snapping onto the pool, for example (26, 0,
    // -10) for pool 3. The limit of 600 frames stops a glide that never arrives from hanging the
    // test.
    for (int i = 0; i < 600 && CameraPosition() != Vec3(PoolOffset(pool), 0, -10); ++i) Frame();
    ASSERT_EQ(CameraPosition(), Vec3(PoolOffset(pool), 0, -10));
}

void ProgressionWorld::OpenShop() {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(Click("ShopButton"));
    ASSERT_TRUE(Active("ShopPanel"));
}

void ProgressionWorld::SetCoins(int64_t coins) {
    SetAmount(prefs, "coins", coins);
}
int64_t ProgressionWorld::Coins() const {
    return GetAmount(prefs, "coins");
}

}  // namespace evolve::test
