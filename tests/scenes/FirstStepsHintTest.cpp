// The first launch's hints in the real main scene: which one shows at which stage, where the
// tap hint points, and that neither stands in the player's way.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/PlayArea.h"
#include "economy/Levels.h"
#include "engine/ui/Ui.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "support/MainSceneWorld.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

class HintWorld : public TestWorld {
public:
    // maxLevel is written over the defaults before the scene loads, so each test starts directly
    // at the stage it needs; -1 starts at the tap hint.
    explicit HintWorld(int maxLevel = -1) {
        WriteFirstLaunchDefaults(prefs);
        prefs.SetInt("maxLevel", maxLevel);
        LoadGameScene(kMainSceneIndex);
        Frame();
    }
    bool Shown(const char* name) const { return Find(name) != nullptr; }
    // Find's result is used unchecked, here and in Alpha, so the named hint must be showing when
    // either is called.
    Rect RectOf(const char* name) const { return Find(name)->GetComponent<UiRect>()->ScreenRect(); }
    float Alpha(const char* name) const { return Find(name)->GetComponent<Text>()->GetColor().a; }
    SceneObject* Bubble() const { return engine.FindFirstByTag("Bubble"); }
    Vec2 BubbleOnScreen() const { return engine.WorldToScreen(Bubble()->Position()); }
};

TEST(FirstStepsHint, EachStageShowsItsOwnHintAndTheLaterStagesNone) {
    struct Case {
        int maxLevel;
        bool tap, drag;
    };
    // Below 1 the tap hint shows, at 1 and 2 the drag hint, and from 3 on neither; the values sit
    // on both sides of each change.
    const Case cases[] = {{-1, true, false}, {0, true, false},  {1, false, true},
                          {2, false, true},  {3, false, false}, {30, false, false}};
    for (const Case& c : cases) {
        HintWorld w(c.maxLevel);
        EXPECT_EQ(w.Shown("TapBubbleHint"), c.tap) << "maxLevel " << c.maxLevel;
        EXPECT_EQ(w.Shown("DragHint"), c.drag) << "maxLevel " << c.maxLevel;
    }
}

TEST(FirstStepsHint, TheTapHintSitsJustOverTheBubbleFollowsItAndStaysOnScreen) {
    HintWorld w;
    ASSERT_NE(w.Bubble(), nullptr);
    // Places in pool 1; near the screen's sides the label holds back but still spans the
    // bubble.
    struct Spot {
        Vec2 local;
        bool centred;
    };
    const Spot spots[] = {{{0, -5}, true}, {{-2, 1}, true}, {{-6, 0}, false}, {{6, -3}, false}};
    for (const Spot& spot : spots) {
        w.Bubble()->SetLocalPosition(Vec3(spot.local, 0));
        w.Frame();
        SCOPED_TRACE(std::to_string(spot.local.x) + "," + std::to_string(spot.local.y));
        ASSERT_TRUE(w.Shown("TapBubbleHint"));
        Rect label = w.RectOf("TapBubbleHint");
        Vec2 bubble = w.BubbleOnScreen();
        // Above the bubble (which is about 70 pixels across), close enough to belong to it.
        EXPECT_LT(label.y + label.h, bubble.y - 30);
        EXPECT_GT(label.y + label.h, bubble.y - 70);
        EXPECT_GE(label.x, 0);
        EXPECT_LE(label.x + label.w, 540);
        EXPECT_TRUE(bubble.x >= label.x && bubble.x <= label.x + label.w);
        if (spot.centred) {
            EXPECT_NEAR(label.Center().x, bubble.x, 0.5f);
        }
    }
}

// A shown object's rect and those of everything shown that it carries (icons, captions).
void CollectRects(const SceneObject* o, std::vector<std::pair<std::string, Rect>>& out) {
    if (!o->ActiveInHierarchy()) return;
    if (const UiRect* r = o->GetComponent<UiRect>()) out.push_back({o->Name(), r->ScreenRect()});
    for (const SceneObject* c : o->Children()) CollectRects(c, out);
}

TEST(FirstStepsHint, TheTapHintKeepsInsideTheViewAndOffTheButtonsWhereverTheBubbleIs) {
    // The first launch's buttons, and the round buttons that come later with theirs.
    for (bool later : {false, true}) {
        HintWorld w;
        ASSERT_NE(w.Bubble(), nullptr);
        const char* buttons[] = {"SettingsButton", "PlayButton", "ShopButton", "UpgradeButton",
                                 "LimitedTimeAdBtn"};
        if (later) {
            for (SceneObject* o : w.engine.Objects())
                if (o->Name() == "UpgradeButton" || o->Name() == "LimitedTimeAdBtn")
                    o->SetActive(true);
        }
        const PlayArea area = VisiblePlayArea(w.engine);
        const float l = area.left, r = area.right, t = area.top, b = area.bottom;
        const float midX = (l + r) * 0.5f, midY = (b + t) * 0.5f;
        // The corners, the middles of the edges and the centre of where bubbles come, and the
        // spot where the first bubble of seed 7 comes (at the top, under the settings button).
        const Vec2 spots[] = {{l, t},    {midX, t}, {r, t},    {l, midY}, {midX, midY},
                              {r, midY}, {l, b},    {midX, b}, {r, b},    {2, 6}};
        for (Vec2 spot : spots) {
            w.Bubble()->SetLocalPosition(Vec3(spot, 0));
            SCOPED_TRACE(std::string(later ? "later, " : "first launch, ") +
                         std::to_string(spot.x) + "," + std::to_string(spot.y));
            std::vector<std::pair<std::string, Rect>> keepClear;
            for (const char* name : buttons)
                if (const SceneObject* b = w.Find(name)) CollectRects(b, keepClear);
            ASSERT_GE(keepClear.size(), later ? 5u : 3u);
            const Rect top = w.RectOf("TopBar"), bottom = w.RectOf("BottomBar");
            // All the way through the pulse and its bob.
            for (int frame = 0; frame < 80; ++frame) {
                w.Frame();
                ASSERT_TRUE(w.Shown("TapBubbleHint"));
                const Rect label = w.RectOf("TapBubbleHint");
                const Vec2 bubble = w.BubbleOnScreen();
                EXPECT_GE(label.x, 0);
                EXPECT_LE(label.x + label.w, 540);
                EXPECT_GE(label.y, top.y + top.h);
                EXPECT_LE(label.y + label.h, bottom.y);
                for (const auto& [name, rect] : keepClear)
                    EXPECT_FALSE(Overlap(label, rect)) << "over " << name;
                // Next to the bubble (about 70 pixels across), not over it, and level with
                // it one way or the other; a bubble half under a button only near it.
                const Rect bubbleBox{bubble.x - 35, bubble.y - 35, 70, 70};
                EXPECT_FALSE(Overlap(label, bubbleBox));
                const bool underAButton =
                    std::any_of(keepClear.begin(), keepClear.end(),
                                [&](const auto& b) { return Overlap(bubbleBox, b.second); });
                const float gapX =
                    std::max({label.x - bubble.x, bubble.x - label.x - label.w, 0.0f});
                const float gapY =
                    std::max({label.y - bubble.y, bubble.y - label.y - label.h, 0.0f});
                if (underAButton) {
                    EXPECT_LE(gapX + gapY, 140);
                } else {
                    EXPECT_TRUE(gapX == 0 || gapY == 0);
                    EXPECT_LE(gapX + gapY, 60);
                }
                if (HasFailure()) return;
            }
        }
    }
}

TEST(FirstStepsHint, TheTapHintGoesAwayWithoutABubbleInView) {
    HintWorld w;
    ASSERT_TRUE(w.Shown("TapBubbleHint"));
    SceneObject* camera = w.Find("Main Camera");
    // Moving the camera to pool 2 leaves the bubble alive but out of view, which separates this
    // case from the destroyed bubbles below.
    camera->SetPosition(Vec3(PoolOffset(2), 0, -10));
    w.Frame();
    EXPECT_FALSE(w.Shown("TapBubbleHint"));
    camera->SetPosition(Vec3(0, 0, -10));
    w.Frame();
    EXPECT_TRUE(w.Shown("TapBubbleHint"));
    for (SceneObject* b : w.engine.FindAllByTag("Bubble")) w.engine.Destroy(b);
    w.Frames(2);
    EXPECT_FALSE(w.Shown("TapBubbleHint"));
}

TEST(FirstStepsHint, ATapOnTheBubbleUnderTheHintBreaksItAndTheMergeHintFollows) {
    HintWorld w;
    // Taken before the tap, because the hint and its rectangle are gone afterwards.
    Rect label = w.RectOf("TapBubbleHint");
    EXPECT_EQ(w.engine.Ui().HitTest(label.Center()), nullptr);
    // Breaking this bubble raises maxLevel from -1 straight to 1, the first stage of the drag
    // hint.
    w.Tap(Vec2(w.Bubble()->Position()));
    EXPECT_EQ(w.prefs.GetInt("maxLevel"), 1);
    w.Frame();
    EXPECT_FALSE(w.Shown("TapBubbleHint"));
    // The unlock popup is open: the merge hint waits for it instead of peeking out around it.
    EXPECT_FALSE(w.Shown("DragHint"));
    ASSERT_TRUE(w.Click("CloseUnlocked"));
    w.Frame();
    ASSERT_TRUE(w.Shown("DragHint"));
    EXPECT_EQ(w.engine.Ui().HitTest(w.RectOf("DragHint").Center()), nullptr);
}

TEST(FirstStepsHint, TheHintPulsesButIsAlwaysReadable) {
    for (int maxLevel : {-1, 1}) {
        HintWorld w(maxLevel);
        const char* name = maxLevel < 1 ? "TapBubbleHint" : "DragHint";
        float lowest = 1, highest = 0;
        // The hint is read on each of the 120 frames, so it has to stay present throughout. Its
        // lowest and highest alpha must differ by more than 0.3 without dropping under 0.5; a
        // swing from 0.6 to 1 would pass.
        for (int i = 0; i < 120; ++i) {
            w.Frame();
            lowest = std::min(lowest, w.Alpha(name));
            highest = std::max(highest, w.Alpha(name));
        }
        EXPECT_GE(lowest, 0.5f) << name;
        EXPECT_GT(highest - lowest, 0.3f) << name;
    }
}

}  // namespace
}  // namespace evolve::test
