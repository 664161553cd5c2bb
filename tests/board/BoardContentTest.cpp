// The board part of the real main scene: templates, HUD, popup and how presses reach the
// board.
#include <gtest/gtest.h>

#include "board/CoinScript.h"
#include "board/Engineer.h"
#include "board/RandomMovement.h"
#include "economy/Levels.h"
#include "engine/Camera.h"
#include "engine/Physics2D.h"
#include "engine/SpriteRenderer.h"
#include "scenes/MainSceneParts.h"
#include "scenes/Scenes.h"
#include "scenes/UiFactory.h"
#include "state/Defaults.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

// Only the board content on the scene skeleton the main scene builds.
class ContentWorld : public TestWorld {
public:
    // Registers a builder for the main scene and then loads that scene, which runs the builder and
    // fills ctx through the captured this. BuildBoardContent comes last because it works on the
    // camera, pools, anchors and canvases stored in ctx before it.
    ContentWorld() {
        WriteFirstLaunchDefaults(prefs);
        engine.RegisterScene(kMainSceneIndex, "MainScene", [this](Engine& e) {
            ctx.camera = e.CreateObject("Main Camera");
            ctx.camera->SetTag("MainCamera");
            ctx.camera->SetLocalPosition(Vec3(0, 0, -10));
            ctx.camera->AddComponent<Camera>()->orthographicSize = 11;
            // Pools count from 1, so slot 0 of the arrays is not filled here.
            for (int k = 1; k <= kPoolCount; ++k) {
                ctx.pools[size_t(k)] = e.CreateObject(PoolName(k));
                ctx.pools[size_t(k)]->SetLocalPosition(Vec3(PoolOffset(k), 0, 0));
                ctx.anchors[size_t(k)] = e.CreateObject(ParticleAnchorName(k));
            }
            ctx.gameController = e.CreateObject("GameController");
            ctx.hudCanvas = ui::Canvas(e, "Canvas", 0);
            ctx.panelCanvas = ui::Canvas(e, "PanelCanvas", 10);
            ctx.popupCanvas = ui::Canvas(e, "PopupCanvas", 20);
            BuildBoardContent(e, ctx);
        });
        engine.LoadScene(kMainSceneIndex);
        Frame();
    }
    MainSceneContext ctx;
};

TEST(BoardContent, LevelTemplatesCarryTagSpriteColliderWanderingAndEarning) {
    ContentWorld w;
    for (int n = 1; n <= kLevelCount; ++n) {
        const SceneObject* t = w.ctx.levelTemplates[size_t(n)];
        // ASSERT rather than EXPECT, since the lines below dereference the template; the streamed
        // n names the level that failed.
        ASSERT_NE(t, nullptr) << n;
        EXPECT_TRUE(t->IsTemplate());
        EXPECT_EQ(t->Tag(), LevelTag(n));
        EXPECT_EQ(t->LocalScale(), Vec3(0.6f, 0.6f, 1));
        EXPECT_EQ(t->GetComponent<SpriteRenderer>()->sprite, "level" + std::to_string(n));
        EXPECT_NE(t->GetComponent<BoxCollider2D>(), nullptr);
        EXPECT_TRUE(t->GetComponent<RandomMovement>()->Enabled());
        EXPECT_NE(t->GetComponent<CoinScript>()->particleSys.Get(), nullptr);
        // A merge across pools adds the pool offset to this: it must lie in the first pool.
        Vec3 p = t->Position();
        // The pools stand 13 units apart, so x from -4 to 3 becomes 9 to 16 after a shift by one
        // pool, which is the same place within the second.
        EXPECT_TRUE(p.x >= -4 && p.x <= 3 && p.y >= -8 && p.y <= 7) << n;
    }
    EXPECT_EQ(w.ctx.bubbleTemplate->Tag(), "Bubble");
    EXPECT_EQ(w.ctx.engineerTemplate->Tag(), "engineer");
    EXPECT_EQ(w.ctx.particleTemplate->Tag(), "particle");
}

TEST(BoardContent, ABubbleAtItsBoardScaleIsAboutOneAndAHalfUnitsAcross) {
    ContentWorld w;
    SceneObject* bubble = w.engine.FindFirstByTag("Bubble");  // the restored one
    ASSERT_NE(bubble, nullptr);
    Vec2 min, max;
    bubble->GetComponent<BoxCollider2D>()->Bounds(min, max);
    // The tolerance accepts a width from 1.4 to 1.8 units; the bounds are those of the spawned
    // bubble, so its scale counts as well as its collider size.
    EXPECT_NEAR(max.x - min.x, 1.6f, 0.2f);
    EXPECT_NEAR(max.y - min.y, 1.6f, 0.2f);
}

TEST(BoardContent, TheEngineerWaitsSwitchedOffWithItsIndicatorsHidden) {
    ContentWorld w;
    // The component is already on the controller but disabled, so it gets no turn until something
    // enables it.
    EXPECT_FALSE(w.ctx.gameController->GetComponent<Engineer>()->Enabled());
    EXPECT_EQ(w.Find("EngineerFill"), nullptr);  // inactive objects are not found
    EXPECT_EQ(w.Find("EngineerFillBG"), nullptr);
    // The counter-check: a visible indicator is found by the same call, so Find() does work on
    // this HUD.
    EXPECT_NE(w.Find("BubbleFill"), nullptr);
}

TEST(BoardContent, PressesOnTheHudReachTheBoardButTheOpenPopupKeepsThemAll) {
    ContentWorld w;
    for (const char* name :
         {"CoinsText", "CpsText", "DiamondTxt", "BubbleFill", "TopBar", "DiamondEarnIndicator"}) {
        SceneObject* o = w.Find(name);
        ASSERT_NE(o, nullptr) << name;
        Vec2 p = o->GetComponent<UiRect>()->ScreenRect().Center();
        // Null means that no UI element claims the middle of this one, which leaves the press to
        // the board. An element that starts taking presses would block the objects beneath it.
        EXPECT_EQ(w.engine.Ui().HitTest(p), nullptr) << name;
    }
    SceneObject* menu = nullptr;
    // The popup starts inactive, so Find() would return null; the full list holds it too. The loop
    // does not stop at a match, so the last object of that name wins.
    for (SceneObject* o : w.engine.Objects()) menu = o->Name() == "UnlockedMenu" ? o : menu;
    ASSERT_NE(menu, nullptr);
    menu->SetActive(true);
    w.Frame();
    // Points spread over the screen, not just over the popup's own box: the popup has to cover
    // everything while it is open.
    for (Vec2 p : {Vec2(270, 480), Vec2(30, 300), Vec2(500, 800), Vec2(270, 40)}) {
        EXPECT_NE(w.engine.Ui().HitTest(p), nullptr) << p.x << "," << p.y;
    }
    // Clicks the button through the UI, so this also shows that the popup does not swallow presses
    // meant for its own button.
    ASSERT_TRUE(w.Click("CloseUnlocked"));
    EXPECT_FALSE(menu->ActiveSelf());
}

}  // namespace
}  // namespace evolve::test
