// What the board shows around a player's moves, in the real main scene: the pop of a new
// vehicle, the unlock popup that waits for it, the lifted vehicle and its glowing partners,
// the map tiles and the notice of a vehicle sent to another pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "economy/Levels.h"
#include "engine/SpriteRenderer.h"
#include "engine/ui/Ui.h"
#include "scenes/BoardFeedback.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

class FeedbackWorld : public TestWorld {
public:
    // counts: {level, how many}; the vehicles are then put on fixed, well-spaced spots of
    // pool 1 so that only the drags a test makes can merge.
    FeedbackWorld(int maxLevel, std::vector<std::pair<int, int>> counts) {
        WriteFirstLaunchDefaults(prefs);
        prefs.SetInt("maxLevel", maxLevel);
        for (auto [level, n] : counts) prefs.SetInt("objectCount" + std::to_string(level), n);
        LoadGameScene(kMainSceneIndex);
        Frame();
        const Vec2 spots[] = {{-4, -5}, {4, 5}, {4, -5}, {-4, 5}, {0, 0}};
        size_t next = 0;
        for (auto [level, n] : counts) {
            for (SceneObject* o : Vehicles(level)) {
                if (o->Parent() == engine.Find("Pool1")) o->SetPosition(Vec3(spots[next++ % 5], 0));
            }
        }
        Frame();
    }
    std::vector<SceneObject*> Vehicles(int level) const {
        return engine.FindAllByTag(LevelTag(level));
    }
    static Vec2 At(const SceneObject* o) { return Vec2(o->Position()); }
    static SpriteRenderer& Sprite(SceneObject* o) { return *o->GetComponent<SpriteRenderer>(); }
    BoardFeedback& Feedback() const {
        return *Find("BoardFeedback")->GetComponent<BoardFeedback>();
    }
    float PopupAlpha() const { return Find("UnlockedMenu")->GetComponent<UiFade>()->alpha; }
};

TEST(BoardFeedback, AMergeResultPopsInAndTheUnlockPopupWaitsUntilItHasBeenSeen) {
    FeedbackWorld w(4, {{4, 2}});
    std::vector<SceneObject*> pair = w.Vehicles(4);
    ASSERT_EQ(pair.size(), 2u);
    const Vec2 size = w.Sprite(pair[0]).size;
    w.Drag(w.At(pair[0]), w.At(pair[1]));
    std::vector<SceneObject*> made = w.Vehicles(5);
    ASSERT_EQ(made.size(), 1u);
    // The popup opened with the merge (the game's state says so at once) but stays clear
    // while the new vehicle pops: small at first, past its size a moment later.
    ASSERT_NE(w.Find("UnlockedMenu"), nullptr);
    EXPECT_EQ(w.PopupAlpha(), 0);
    EXPECT_LT(w.Sprite(made[0]).size.x, size.x * 0.7f);
    float largest = 0;
    for (int i = 0; i < 24; ++i) {  // 0.4 s
        w.Frame();
        largest = std::max(largest, w.Sprite(made[0]).size.x);
        EXPECT_EQ(w.PopupAlpha(), 0) << i;
    }
    EXPECT_GT(largest, size.x * 1.1f);
    EXPECT_EQ(w.Sprite(made[0]).size, size);
    // Then it fades in.
    w.Seconds(0.3);
    EXPECT_EQ(w.PopupAlpha(), 1);
    EXPECT_TRUE(w.Click("CloseUnlocked"));
}

TEST(BoardFeedback, TheHeldVehicleLiftsItsPartnersGlowAndTheDropPutsEveryoneBack) {
    FeedbackWorld w(6, {{3, 3}, {2, 1}});
    std::vector<SceneObject*> threes = w.Vehicles(3);
    ASSERT_EQ(threes.size(), 3u);
    SceneObject* held = threes[0];
    SceneObject* other = w.Vehicles(2).at(0);
    const SpriteRenderer before = w.Sprite(held);

    w.Press(w.At(held));
    float dimmest = 1;
    for (int i = 0; i < 30; ++i) {
        w.MoveTo(w.At(held) + Vec2(0, 0.02f));
        w.Frame();
        dimmest = std::min(dimmest, w.Sprite(threes[1]).color.b);
        EXPECT_EQ(w.Sprite(threes[1]).color, w.Sprite(threes[2]).color);
        EXPECT_EQ(w.Sprite(other).color, (Color{1, 1, 1, 1}));
    }
    EXPECT_GT(w.Sprite(held).size.x, before.size.x * 1.1f);
    EXPECT_GT(w.Sprite(held).order, w.Sprite(other).order);
    EXPECT_LT(dimmest, 0.9f);  // the partners' glow tints them

    w.Release();
    w.Frame();
    ASSERT_EQ(w.Vehicles(3).size(), 3u);  // put down apart: nothing merged
    EXPECT_EQ(w.Sprite(held).size, before.size);
    EXPECT_EQ(w.Sprite(held).order, before.order);
    for (SceneObject* o : threes) EXPECT_EQ(w.Sprite(o).color, (Color{1, 1, 1, 1}));
}

TEST(BoardFeedback, MapTilesShowEachPoolsBestAndAVehicleSentAcrossLightsItsTile) {
    FeedbackWorld w(8, {{6, 2}, {3, 1}});
    w.Seconds(0.5);
    SceneObject* tile1 = w.Find("MapTileVehicle1");
    ASSERT_NE(tile1, nullptr);
    EXPECT_EQ(tile1->GetComponent<Image>()->sprite, "level6");
    EXPECT_EQ(w.Find("MapTileVehicle2"), nullptr);  // pool 2 holds nothing yet
    EXPECT_FALSE(w.Feedback().Pulsing(2));
    EXPECT_EQ(w.Find("PoolNotice"), nullptr);

    std::vector<SceneObject*> pair = w.Vehicles(6);
    w.Drag(w.At(pair[0]), w.At(pair[1]));
    w.Seconds(0.5);
    ASSERT_EQ(w.Vehicles(7).size(), 1u);
    ASSERT_NE(w.Find("MapTileVehicle2"), nullptr);
    EXPECT_EQ(w.Find("MapTileVehicle2")->GetComponent<Image>()->sprite, "level7");
    EXPECT_EQ(tile1->GetComponent<Image>()->sprite, "level3");  // the best left in pool 1
    EXPECT_TRUE(w.Feedback().Pulsing(2));
    EXPECT_FALSE(w.Feedback().Pulsing(1));
    ASSERT_NE(w.Find("PoolNoticeText"), nullptr);
    const std::string notice = w.Find("PoolNoticeText")->GetComponent<Text>()->GetText();
    EXPECT_NE(notice.find(Level(7).vehicle), std::string::npos) << notice;
    EXPECT_NE(notice.find("pool 2"), std::string::npos) << notice;

    // Short: gone a few seconds later, and the tile back at its size.
    const Vec2 tileSize = w.Find("MapButton1")->GetComponent<UiRect>()->size;
    w.Seconds(BoardFeedback::kPulseSeconds + 0.5);
    EXPECT_FALSE(w.Feedback().Pulsing(2));
    EXPECT_EQ(w.Find("PoolNotice"), nullptr);
    EXPECT_EQ(w.Find("MapButton2")->GetComponent<UiRect>()->size, tileSize);
}

}  // namespace
}  // namespace evolve::test
