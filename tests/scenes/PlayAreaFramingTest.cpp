// Everything the board puts down lies fully in view, between the HUD's top bar and the bottom
// bar: at every extreme of every placement range, after a real restore, and after drops on a
// bar or on top of another vehicle. Also with the bottom bar raised (a banner under it).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/Engineer.h"
#include "board/ObjectsInScene.h"
#include "board/PlayArea.h"
#include "economy/Levels.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SpriteRenderer.h"
#include "engine/ui/Ui.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

class FramingWorld : public TestWorld {
public:
    explicit FramingWorld(float bottomBarRaise = 0, uint64_t seed = 1) : TestWorld(seed) {
        WriteFirstLaunchDefaults(prefs);
        prefs.SetInt("maxLevel", 30);
        LoadGameScene(kMainSceneIndex);
        if (bottomBarRaise > 0) {
            // What a banner under the bar does: the bar moves up by its height.
            auto* bar = Find(kBottomBarName)->GetComponent<UiRect>();
            bar->offset.y -= bottomBarRaise;
        }
    }
    // The rect the object's sprite covers on screen with the camera resting at pool k.
    Rect ScreenRectAtPool(const SceneObject& o, int pool) {
        SceneObject& camera = engine.MainCamera()->Object();
        Vec3 saved = camera.Position();
        camera.SetPosition(Vec3(PoolOffset(pool), 0, -10));
        const SpriteRenderer* sr = o.GetComponent<SpriteRenderer>();
        Vec3 scale = o.LossyScale();
        Vec2 half(sr->size.x * std::abs(scale.x) * 0.5f, sr->size.y * std::abs(scale.y) * 0.5f);
        Vec2 a = engine.WorldToScreen(o.Position() + Vec3(-half.x, half.y, 0));
        Vec2 b = engine.WorldToScreen(o.Position() + Vec3(half.x, -half.y, 0));
        camera.SetPosition(saved);
        return Rect{a.x, a.y, b.x - a.x, b.y - a.y};
    }
    // The visible play area on screen: below the top bar, above the bottom bar.
    Rect Visible() const {
        Rect top = Find(kTopBarName)->GetComponent<UiRect>()->ScreenRect();
        Rect bottom = Find(kBottomBarName)->GetComponent<UiRect>()->ScreenRect();
        Vec2 screen = engine.ScreenSize();
        return Rect{0, top.y + top.h, screen.x, bottom.y - (top.y + top.h)};
    }
    void ExpectInView(const SceneObject& o, int pool, const std::string& what) {
        Rect r = ScreenRectAtPool(o, pool), v = Visible();
        EXPECT_GE(r.x, v.x) << what;
        EXPECT_LE(r.x + r.w, v.x + v.w) << what;
        EXPECT_GE(r.y, v.y) << what;
        EXPECT_LE(r.y + r.h, v.y + v.h) << what;
    }
    // The templates, as the board's components hold them.
    SceneObject* Template(const std::string& name) const {
        auto* saved = Find("BoardController")->GetComponent<ObjectsInScene>();
        if (name == "Bubble") return saved->bubble.Get();
        if (name == "Engineer") return Find("GameController")->GetComponent<Engineer>()->engineer.Get();
        return saved->lvlObj[size_t(std::stoi(name.substr(5)))].Get();
    }
};

struct Site {
    const char* what;
    PlacementRange range;
    const char* templateName;  // what the site puts down
    Vec3 restScale;            // its local scale once it has settled
    bool fromTemplate;         // the range starts at the template's own position
};

const Site kSites[] = {
    {"restored vehicle", kRestoreRange, "Level13", {0.6f, 0.6f, 1}, false},
    {"restored bubble", kRestoreRange, "Bubble", {2, 2, 0}, false},
    {"wandering target", kWanderRange, "Level5", {0.6f, 0.6f, 1}, false},
    // Bought ones are put down at scale 1, but their first income squash (before they are
    // first drawn) brings them to the board's 0.6.
    {"cross-pool merge", kNextPoolRange, "Level25", {0.6f, 0.6f, 1}, true},
    {"purchase", kNextPoolRange, "Level19", {0.6f, 0.6f, 1}, true},
    {"new bubble", kBubbleSpawnRange, "Bubble", {2, 2, 0}, true},
    {"engineer", kNextPoolRange, "Engineer", {1, 1, 1}, true},
};

TEST(PlayAreaFraming, EveryExtremeOfEveryPlacementRangeLiesFullyInView) {
    for (float raise : {0.0f, 90.0f}) {
        FramingWorld w(raise);
        PlayArea area = VisiblePlayArea(w.engine);
        for (const Site& site : kSites) {
            SceneObject* t = w.Template(site.templateName);
            ASSERT_NE(t, nullptr) << site.templateName;
            int level = LevelFromTag(t->Tag());
            int pool = level ? PoolOfLevel(level) : 1;
            Vec2 base = site.fromTemplate ? Vec2(t->Position()) : Vec2(0, 0);
            for (int x : {site.range.xLo, site.range.xHi}) {
                for (int y : {site.range.yLo, site.range.yHi}) {
                    Vec2 spot = FitDrawn(base + Vec2(float(x), float(y)), site.range, area, base);
                    SceneObject* o = w.engine.Spawn(t, Vec3(spot + Vec2(PoolOffset(pool), 0), 0),
                                                    Quat(1, 0, 0, 0));
                    o->SetParent(w.engine.Find(PoolName(pool)), true);
                    o->SetLocalScale(site.restScale);
                    w.ExpectInView(*o, pool,
                                   std::string(site.what) + " drawn (" + std::to_string(x) + ", " +
                                       std::to_string(y) + "), bar raised " +
                                       std::to_string(int(raise)));
                    w.engine.Destroy(o);
                }
            }
        }
    }
}

TEST(PlayAreaFraming, DrawnSpotsThatFitStayAndSqueezedOnesStayWholeAndApart) {
    // A range inside the area is left as drawn; one past it lands on distinct whole units.
    PlayArea area{-5.2f, 5.2f, -7.5f, 6.2f};
    EXPECT_EQ(FitDrawn(Vec2(-4, -6), kNextPoolRange, area), Vec2(-4, -6));
    EXPECT_EQ(FitDrawn(Vec2(3, 5), kNextPoolRange, area), Vec2(3, 5));
    EXPECT_EQ(FitDrawn(Vec2(0, -8), kRestoreRange, area).y, -7);
    EXPECT_EQ(FitDrawn(Vec2(0, 7), kRestoreRange, area).y, 6);
    for (int y = kRestoreRange.yLo; y <= kRestoreRange.yHi; ++y) {
        float fitted = FitDrawn(Vec2(0, float(y)), kRestoreRange, area).y;
        EXPECT_EQ(fitted, std::round(fitted)) << y;
        if (y > kRestoreRange.yLo) {
            EXPECT_GE(fitted, FitDrawn(Vec2(0, float(y - 1)), kRestoreRange, area).y) << y;
        }
    }
}

TEST(PlayAreaFraming, ARestoredFullBoardLiesInViewWhateverTheDraws) {
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        // A full board in every pool, saved before the scene starts again.
        FramingWorld world(0, seed);
        FramingWorld* w = &world;
        for (int n = 1; n <= 30; ++n) w->prefs.SetInt("objectCount" + std::to_string(n), 2);
        w->prefs.SetInt("BubbleCount", 8);
        w->LoadGameScene(kMainSceneIndex);
        w->Frames(2);
        for (int n = 1; n <= 30; ++n) {
            for (SceneObject* o : w->engine.FindAllByTag(LevelTag(n)))
                w->ExpectInView(*o, PoolOfLevel(n), "level " + std::to_string(n));
        }
        for (SceneObject* o : w->engine.FindAllByTag("Bubble")) w->ExpectInView(*o, 1, "bubble");
    }
}

TEST(PlayAreaFraming, AVehicleLetGoOnABarOrOnAnotherComesBackIntoViewBesideIt) {
    FramingWorld w;
    w.Frames(2);
    SceneObject* pool = w.Find("Pool1");
    auto put = [&](const char* name, Vec2 at) {
        SceneObject* o = w.engine.Spawn(w.Template(name), Vec3(at, 0), Quat(1, 0, 0, 0));
        o->SetParent(pool, true);
        return o->Ref();
    };
    Rect bottomBar = w.Find(kBottomBarName)->GetComponent<UiRect>()->ScreenRect();
    Rect topBar = w.Find(kTopBarName)->GetComponent<UiRect>()->ScreenRect();
    struct Case {
        const char* what;
        Vec2 screenDrop;
    } cases[] = {{"on the bottom bar", {270, bottomBar.y + bottomBar.h * 0.8f}},
                 {"on the top bar", {60, topBar.y + topBar.h * 0.5f}},
                 {"under the settings button", w.Find("SettingsButton")->GetComponent<UiRect>()->ScreenRect().Center()},
                 {"under the puzzle button", w.Find("PlayButton")->GetComponent<UiRect>()->ScreenRect().Center()}};
    for (const Case& c : cases) {
        ObjectRef v = put("Level2", {0, 0});
        w.Frames(1);
        Vec3 drop = w.engine.MainCamera()->ScreenToWorld(c.screenDrop, w.engine.ScreenSize());
        w.Drag({0, 0}, Vec2(drop), 8);
        ASSERT_NE(v.Get(), nullptr);
        v->SetLocalScale(Vec3(0.6f, 0.6f, 1));
        w.ExpectInView(*v.Get(), 1, c.what);
        for (const char* button : kButtonsOverTheBoard) {
            Rect b = w.Find(button)->GetComponent<UiRect>()->ScreenRect();
            Vec2 at = w.engine.WorldToScreen(v->Position());
            EXPECT_LE(at.x, b.x) << c.what << ", then under " << button;
        }
        w.engine.Destroy(v.Get());
        w.Frames(1);
    }
    // Let go exactly on a vehicle of another level: it steps aside, and both can be seen.
    ObjectRef under = put("Level4", {1, 1});
    ObjectRef held = put("Level3", {-3, -4});
    w.Frames(1);
    w.Drag({-3, -4}, {1.2f, 1.1f}, 8);
    ASSERT_NE(held.Get(), nullptr);
    ASSERT_NE(under.Get(), nullptr);
    Vec3 d = held->Position() - under->Position();
    EXPECT_GE(std::abs(d.x), 1.5f);
    EXPECT_EQ(under->Position(), Vec3(1, 1, 0));
}

}  // namespace
}  // namespace evolve::test
