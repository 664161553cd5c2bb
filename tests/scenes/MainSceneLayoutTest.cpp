// The main scene as a player meets it at each stage: buttons a thumb can hit, HUD texts that
// keep apart, a centred map that marks the pool in view, and a board the bars do not cover.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Ui.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "support/MainSceneWorld.h"

namespace evolve::test {
namespace {

constexpr float kThumb = 64;  // pixels of the 540x960 canvas
constexpr float kEpsilon = 0.5f;
// Stages that open something new in the bottom bar or the panels.
constexpr int kStages[] = {-1, 3, 7, 13, 19, 25};

using LayoutWorld = MainSceneWorld;

bool InsideScrollView(const SceneObject* o) {
    for (const SceneObject* p = o->Parent(); p; p = p->Parent())
        if (p->GetComponent<ScrollView>()) return true;
    return false;
}

// Every button the player can see now: thumb-sized, and on screen unless it scrolls.
void ExpectThumbSizedButtons(const LayoutWorld& w, const std::string& view) {
    const Rect screen{0, 0, 540, 960};
    int seen = 0;
    for (SceneObject* o : w.engine.Objects()) {
        if (!o->GetComponent<Button>() || !o->ActiveInHierarchy()) continue;
        ++seen;
        Rect r = o->GetComponent<UiRect>()->ScreenRect();
        EXPECT_GE(r.w, kThumb) << view << ": " << o->Name();
        EXPECT_GE(r.h, kThumb) << view << ": " << o->Name();
        if (!InsideScrollView(o)) {
            EXPECT_TRUE(Within(r, screen)) << view << ": " << o->Name();
        }
    }
    EXPECT_GT(seen, 0) << view;
}

TEST(MainSceneLayout, EveryButtonInViewIsThumbSizedAtEveryStageAndInEveryPanel) {
    const char* panels[] = {"UpgradesPanel", "ShopPanel", "ManagerMenu", "UnlockedMenu"};
    for (int stage : kStages) {
        LayoutWorld w(stage);
        std::string at = "maxLevel " + std::to_string(stage);
        ExpectThumbSizedButtons(w, at);
        for (const char* name : panels) {
            SceneObject* panel = w.FindAny(name);
            ASSERT_NE(panel, nullptr) << name;
            panel->SetActive(true);
            w.Frame();
            ExpectThumbSizedButtons(w, at + ", " + name);
            if (std::string(name) == "ShopPanel") {
                ASSERT_TRUE(w.Click("CollectionTab"));
                ExpectThumbSizedButtons(w, at + ", collection");
            }
            panel->SetActive(false);
            w.Frame();
        }
    }
}

// Two buttons that overlap take each other's presses (the one drawn on top wins).
TEST(MainSceneLayout, NoTwoButtonsInViewOverlapAtAnyStage) {
    for (int stage : kStages) {
        LayoutWorld w(stage);
        std::vector<SceneObject*> buttons;
        for (SceneObject* o : w.engine.Objects())
            if (o->GetComponent<Button>() && o->ActiveInHierarchy()) buttons.push_back(o);
        for (size_t i = 0; i < buttons.size(); ++i)
            for (size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(Overlap(buttons[i]->GetComponent<UiRect>()->ScreenRect(),
                                     buttons[j]->GetComponent<UiRect>()->ScreenRect()))
                    << "maxLevel " << stage << ": " << buttons[i]->Name() << " and "
                    << buttons[j]->Name();
    }
}

TEST(MainSceneLayout, AnOpenPanelLeavesTheBalancesUndimmedAndItsWindowBetweenTheBars) {
    LayoutWorld w(25);
    const Rect top = w.RectOf("TopBar"), bottom = w.RectOf("BottomBar");
    const struct {
        const char* panel;
        const char* backdrop;
        const char* window;
    } panels[] = {{"ShopPanel", "ShopBackdrop", "ShopWindow"},
                  {"UpgradesPanel", "UpgradesBackdrop", "UpgradesWindow"},
                  {"UnlockedMenu", "UnlockedMenu", "UnlockedWindow"},
                  {"ManagerMenu", "ManagerBGTrans", "ManagerWindow"}};
    for (const auto& p : panels) {
        SCOPED_TRACE(p.panel);
        SceneObject* panel = w.FindAny(p.panel);
        ASSERT_NE(panel, nullptr);
        panel->SetActive(true);
        w.FindAny(p.backdrop)->SetActive(true);  // the offline popup switches its own on
        w.Frame();
        // The dimming starts under the top bar; the plane that takes presses covers it too.
        EXPECT_NEAR(w.RectOf(std::string(p.backdrop) + "Dim").y, top.y + top.h, kEpsilon);
        EXPECT_NE(w.engine.Ui().HitTest(w.RectOf("CoinsText").Center()), nullptr);
        if (SceneObject* window = w.FindAny(p.window)) {
            Rect r = window->GetComponent<UiRect>()->ScreenRect();
            EXPECT_GE(r.y, top.y + top.h - kEpsilon);
            EXPECT_LE(r.y + r.h, bottom.y + kEpsilon);
        }
        panel->SetActive(false);
        w.Frame();
    }
}

TEST(MainSceneLayout, HudFiguresKeepApartInsideTheTopBarWithRoomForTheirLongestText) {
    LayoutWorld w(25);
    const Rect bar = w.RectOf("TopBar");
    const std::vector<std::string> parts = {"CoinIcon", "CoinsText",   "CpsLabel",
                                            "CpsText",  "DiamondIcon", "DiamondTxt"};
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(Within(w.RectOf(parts[i]), bar)) << parts[i];
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(Overlap(w.RectOf(parts[i]), w.RectOf(parts[j])))
                << parts[i] << " and " << parts[j];
    }
    // The widest amounts the format writes in play ("999.999 T", "999.999 B", a four-digit
    // diamond count), at a generous 0.65 of the font size per character.
    struct Budget {
        const char* name;
        size_t characters;
    };
    for (Budget b : {Budget{"CoinsText", 9}, Budget{"CpsText", 9}, Budget{"DiamondTxt", 4}}) {
        const Text* t = w.FindAny(b.name)->GetComponent<Text>();
        EXPECT_GE(w.RectOf(b.name).w, 0.65f * float(t->FontSize()) * float(b.characters)) << b.name;
    }
}

TEST(MainSceneLayout, TheMapRowIsCentredBetweenTheRoundButtonsAndFramesThePoolInView) {
    struct Case {
        int maxLevel;
        int buttons;
    };
    for (Case c : {Case{3, 0}, Case{7, 2}, Case{12, 2}, Case{13, 3}, Case{19, 4}, Case{25, 5}}) {
        LayoutWorld w(c.maxLevel);
        SCOPED_TRACE("maxLevel " + std::to_string(c.maxLevel));
        if (c.buttons == 0) {
            EXPECT_EQ(w.Find("MapButton1"), nullptr);
            EXPECT_EQ(w.Find("MapSelection"), nullptr);
            continue;
        }
        Rect first = w.RectOf("MapButton1");
        Rect last = w.RectOf("MapButton" + std::to_string(c.buttons));
        EXPECT_NEAR((first.x + last.x + last.w) / 2, 270, 1);
        Rect background = w.RectOf("MapBG" + std::to_string(c.buttons - 1));
        EXPECT_TRUE(w.Find("MapBG" + std::to_string(c.buttons - 1)) != nullptr);
        for (int k = 1; k <= c.buttons; ++k) {
            Rect b = w.RectOf("MapButton" + std::to_string(k));
            EXPECT_TRUE(Within(b, background)) << k;
            for (const char* round : {"UpgradeButton", "ShopButton"})
                EXPECT_FALSE(Overlap(b, w.RectOf(round))) << k << " and " << round;
        }
        ASSERT_NE(w.Find("MapSelection"), nullptr);
        EXPECT_NEAR(w.RectOf("MapSelection").Center().x, first.Center().x, kEpsilon);
        // The frame moves at the tap, before the camera has arrived.
        ASSERT_TRUE(w.Click("MapButton" + std::to_string(c.buttons)));
        EXPECT_NEAR(w.RectOf("MapSelection").Center().x, last.Center().x, kEpsilon);
    }
}

TEST(MainSceneLayout, VehiclesAnywhereTheyWanderCanBeGrabbedPastTheBars) {
    LayoutWorld w(25);
    // The wandering area's corners in pool 1, and the middle half of a vehicle (about 1.6
    // units across) around each.
    for (float x : {-4.0f, 2.0f}) {
        for (float y : {-8.0f, 6.0f}) {
            for (Vec2 d :
                 {Vec2(0, 0), Vec2(0, -0.4f), Vec2(0, 0.4f), Vec2(-0.4f, 0), Vec2(0.4f, 0)}) {
                Vec2 screen = w.engine.WorldToScreen(Vec3(Vec2(x, y) + d, 0));
                EXPECT_EQ(w.engine.Ui().HitTest(screen), nullptr)
                    << "(" << x + d.x << ", " << y + d.y << ")";
            }
        }
    }
}

}  // namespace
}  // namespace evolve::test
