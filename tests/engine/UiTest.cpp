// The UI: fill clamping, text versions, buttons and clicks, presses the UI keeps from the world,
// canvas order, and scroll views.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PointerLog.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Checks the UI from single setters up to whole pointer gestures. The Image and Text tests use
// bare components without an engine. The two fixtures build a small canvas, push pointer events
// into Input and run a frame after each step, then read the outcome from the click records, the
// PointerLog in the world, or the scroll position. Events only take effect when a frame runs, so
// the order of push and frame is part of every gesture.
struct FillCase {
    const char* name;
    float in;
    float expected;
};

class ImageFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(ImageFill, IsClampedToZeroToOneInTheSetter) {
    Image image;
    image.SetFill(GetParam().in);
    // Compared exactly, since a value inside the range has to pass through unchanged and one
    // outside has to land on the limit itself.
    EXPECT_EQ(image.Fill(), GetParam().expected);
}

// Infinity can be clamped by ordinary comparisons. NaN cannot, because every ordering comparison
// with it is false, so the setter needs to catch it separately to give 0.
constexpr float kInf = std::numeric_limits<float>::infinity();
INSTANTIATE_TEST_SUITE_P(Ui, ImageFill,
                         ::testing::Values(FillCase{"Negative", -0.5f, 0}, FillCase{"Zero", 0, 0},
                                           FillCase{"Inside", 0.3f, 0.3f}, FillCase{"One", 1, 1},
                                           FillCase{"JustOver", 1.0001f, 1},
                                           FillCase{"FarOver", 20, 1},
                                           FillCase{"Infinite", kInf, 1},
                                           FillCase{"MinusInfinite", -kInf, 0},
                                           // 0/0 from an empty progress bar reads as empty.
                                           FillCase{"NotANumber", std::nanf(""), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Ui, TextVersionMovesOnlyOnARealChange) {
    Text t;
    t.SetText("12");
    // The baseline is read after the first SetText, so the starting value of the counter does not
    // matter.
    const uint64_t v = t.Version();
    // One setter call and whether it must move the version. A change is worth exactly one step.
    struct Step {
        std::function<void(Text&)> apply;
        bool changes;
    };
    // The steps build on each other, all acting on the same Text. SetAlign(Left) counts the first
    // time and not the second, and the outline step negates the current value so that it is a
    // change whatever the default is.
    const std::vector<Step> steps = {
        {[](Text& x) { x.SetText("12"); }, false},
        {[](Text& x) { x.SetText("13"); }, true},
        {[](Text& x) { x.SetColor(x.GetColor()); }, false},
        {[](Text& x) {
             x.SetColor({1, 0, 0, 1});
         },
         true},
        {[](Text& x) { x.SetFontSize(x.FontSize()); }, false},
        {[](Text& x) { x.SetFontSize(40); }, true},
        {[](Text& x) { x.SetAlign(TextAlign::Left); }, true},
        {[](Text& x) { x.SetAlign(TextAlign::Left); }, false},
        {[](Text& x) { x.SetOutline(!x.Outline()); }, true},
        {[](Text& x) { x.SetBold(x.Bold()); }, false},
        {[](Text& x) { x.SetWrap(true); }, true},
    };
    uint64_t expected = v;
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].apply(t);
        // The expected value accumulates, so a version that moved when it should not keeps failing
        // from that step on.
        expected += steps[i].changes ? 1 : 0;
        EXPECT_EQ(t.Version(), expected) << "step " << i;
    }
}

// A canvas with two buttons, a panel (an image that is no button) and a label that lets
// presses through, on the 540x960 view. Nothing else is hit.
class UiPointer : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* canvas = e.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        buy = MakeButton(canvas, "Buy", {0, 0});        // 220..320 x 430..530
        other = MakeButton(canvas, "Other", {0, 200});  // 220..320 x 630..730
        SceneObject* panel = Element(canvas, "Panel", {0, -300}, {400, 100});  // y 80..180
        panel->AddComponent<Image>();
        SceneObject* label = Element(canvas, "Label", {0, -200}, {100, 50});  // y 255..305
        label->AddComponent<Text>()->SetText("let through");
        watcher = e.CreateObject("Board")->AddComponent<PointerLog>();
        // Components start in the frame after they are added, so this frame gets them running
        // before the first gesture.
        world.Frame();
    }

    // Offset is measured from the middle of the 540x960 view, (270, 480), to the middle of the
    // element. An offset of (0, 200) with a 100x100 size thus covers x 220..320 and y 630..730.
    SceneObject* Element(SceneObject* parent, const std::string& name, Vec2 offset, Vec2 size) {
        SceneObject* o = e.CreateObject(name, parent);
        auto* r = o->AddComponent<UiRect>();
        r->offset = offset;
        r->size = size;
        return o;
    }
    Button* MakeButton(SceneObject* parent, const std::string& name, Vec2 offset) {
        SceneObject* o = Element(parent, name, offset, {100, 100});
        // The Image is what the pointer hits; the Button on the same object turns that hit into a
        // click.
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        // The name is captured by value because the parameter is a reference that may be gone by
        // the time of the click. Each entry reads like Buy@7, the button and the frame it fired
        // in.
        b->onClick = [this, name] {
            clicks.push_back(name + "@" + std::to_string(e.Time().frame));
        };
        return b;
    }
    // One pointer gesture: press at the first point, move through the rest, release at the
    // last; one frame each.
    void Gesture(std::vector<Vec2> points) {
        Input& in = e.GetInput();
        in.PushDown(points.front());
        world.Frame();
        // Only the points between the first and the last are sent as moves; the last one arrives
        // with the release. Two or more points therefore take one frame each, and the list must
        // not be empty.
        for (size_t i = 1; i + 1 < points.size(); ++i) {
            in.PushMove(points[i]);
            world.Frame();
        }
        in.PushUp(points.back());
        world.Frame();
    }

    // Has to be declared before e, which is bound to its engine: members are initialized in
    // declaration order.
    TestWorld world;
    Engine& e = world.engine;
    Button* buy = nullptr;
    Button* other = nullptr;
    PointerLog* watcher = nullptr;
    std::vector<std::string> clicks;
};

// The middle of Buy, so small changes to the layout do not move it off the button.
constexpr Vec2 kOnBuy{270, 480};
constexpr Vec2 kOnOther{270, 680};
constexpr Vec2 kOnPanel{100, 130};
constexpr Vec2 kOnLabel{270, 280};
// Right of every element, as the widest one ends at x 470, and below them all.
constexpr Vec2 kNowhere{500, 900};

TEST_F(UiPointer, ClickFiresOnReleaseOverTheButtonThatTookThePress) {
    struct Case {
        const char* name;
        std::vector<Vec2> gesture;
        bool clicksBuy;
    };
    const std::vector<Case> cases = {
        {"TapOnBuy", {kOnBuy, kOnBuy}, true},
        {"OffAndBackOn", {kOnBuy, kNowhere, kOnBuy}, true},
        {"ReleasedElsewhere", {kOnBuy, kNowhere}, false},
        {"ReleasedOnAnotherButton", {kOnBuy, kOnOther}, false},
        {"PressedElsewhereReleasedOnBuy", {kNowhere, kOnBuy}, false},
        {"PressedOnThePanel", {kOnPanel, kOnBuy}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        // A gesture runs one frame per point and releases in the last one. Starting at frame 10, a
        // two-point tap must click in frame 12.
        const uint64_t releaseFrame = e.Time().frame + c.gesture.size();
        Gesture(c.gesture);
        if (c.clicksBuy) {
            EXPECT_THAT(clicks, ElementsAre("Buy@" + std::to_string(releaseFrame)));
        } else {
            EXPECT_THAT(clicks, ElementsAre());
        }
    }
    // Covers all cases together, including the one that lets go over this button without having
    // pressed it.
    EXPECT_EQ(other->clickCount, 0);
}

TEST_F(UiPointer, SwitchedOffButtonsDoNotClick) {
    struct Case {
        const char* name;
        std::function<void()> switchOff;
        // Undoes the switch, so each case starts from a working button and only one reason at a
        // time blocks the click.
        std::function<void()> switchOn;
    };
    const std::vector<Case> cases = {
        {"Disabled", [&] { buy->SetEnabled(false); }, [&] { buy->SetEnabled(true); }},
        {"NotInteractable", [&] { buy->interactable = false; }, [&] { buy->interactable = true; }},
        {"Inactive", [&] { buy->Object().SetActive(false); },
         [&] { buy->Object().SetActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.switchOff();
        EXPECT_FALSE(buy->CanClick());
        // A click asked for in code must be refused in the same way as one made with the pointer,
        // which follows.
        buy->Click();
        Gesture({kOnBuy, kOnBuy});
        EXPECT_TRUE(clicks.empty());
        EXPECT_EQ(buy->clickCount, 0);
        c.switchOn();
        EXPECT_TRUE(buy->CanClick());
    }
    // Exactly one click now shows that the refused ones were dropped and not kept for when the
    // button works again.
    Gesture({kOnBuy, kOnBuy});
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_EQ(buy->clickCount, 1);
}

TEST_F(UiPointer, PressThatStartsOnTheUiIsInvisibleToTheWorldUntilItsRelease) {
    struct Case {
        const char* name;
        std::vector<Vec2> gesture;
        // One entry per frame: PH for the press, H while held, R for the release, and a dash when
        // the world saw nothing.
        std::vector<std::string> worldSees;
    };
    const std::vector<Case> cases = {
        {"OnAButton", {kOnBuy, kOnBuy, kOnBuy}, {"-", "-", "-"}},
        {"OnAPanel", {kOnPanel, kNowhere, kNowhere}, {"-", "-", "-"}},
        {"OnALabelThatLetsPressesThrough", {kOnLabel, kOnLabel, kOnLabel}, {"PH", "H", "R"}},
        // Starting on the world and ending on a button stays with the world, and clicks nothing.
        {"FromTheWorldOntoAButton", {kNowhere, kOnBuy, kOnBuy}, {"PH", "H", "R"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        watcher->frames.clear();
        Gesture(c.gesture);
        EXPECT_THAT(watcher->frames, ElementsAreArray(c.worldSees));
        // The next press on the world is seen again at once.
        watcher->frames.clear();
        // If the UI held on to the pointer after the release, this press would show up as dashes.
        Gesture({kNowhere, kNowhere});
        EXPECT_THAT(watcher->frames, ElementsAre("PH", "R"));
    }
    EXPECT_EQ(clicks.size(), 1u) << "only the gesture that began and ended on Buy";
}

TEST_F(UiPointer, HigherCanvasCoversTheOneBelow) {
    SceneObject* top = e.CreateObject("TopCanvas");
    // The order is what puts this canvas in front of the one from SetUp.
    top->AddComponent<Canvas>()->sortOrder = 5;
    // 300x300 around the middle covers x 120..420 and y 330..630, which includes the whole of Buy.
    SceneObject* cover = Element(top, "Cover", {0, 0}, {300, 300});
    cover->AddComponent<Image>();
    EXPECT_EQ(e.Ui().HitTest(kOnBuy), cover);
    // The cover has no button of its own, yet it takes the press, so nothing beneath it may click.
    Gesture({kOnBuy, kOnBuy});
    EXPECT_TRUE(clicks.empty());

    // With this off the image is skipped by the hit test and the search goes on to the lower
    // canvas.
    cover->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(e.Ui().HitTest(kOnBuy), &buy->Object());
    Gesture({kOnBuy, kOnBuy});
    EXPECT_EQ(clicks.size(), 1u);
}

// A 200x300 view (x 170..370, y 330..630) over 900 pixels of content, with a button at the top
// of the content.
class UiScroll : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* canvas = e.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        SceneObject* view = e.CreateObject("Scroll", canvas);
        view->AddComponent<UiRect>()->size = {200, 300};
        // Makes the view itself something the pointer can hit, also where no item lies under it.
        view->AddComponent<Image>();
        scroll = view->AddComponent<ScrollView>();
        // The furthest scroll is the content height less the view height: 900 - 300 = 600.
        scroll->contentHeight = 900;
        SceneObject* content = e.CreateObject("Content", view);
        auto* cr = content->AddComponent<UiRect>();
        // Anchor and pivot at the top middle tie the top of the content to the top of the view at
        // y 330. The item is tied to the content in the same way, so its offset of 10 puts it at y
        // 340.
        cr->anchor = {0.5f, 0};
        cr->pivot = {0.5f, 0};
        cr->size = {200, 900};
        SceneObject* item = e.CreateObject("Item", content);
        auto* ir = item->AddComponent<UiRect>();
        ir->anchor = {0.5f, 0};
        ir->pivot = {0.5f, 0};
        ir->offset = {0, 10};
        ir->size = {180, 80};  // y 340..420 before scrolling
        item->AddComponent<Image>();
        itemButton = item->AddComponent<Button>();
        itemRect = ir;
        world.Frame();
    }
    // A vertical drag inside the view in 20-pixel steps.
    void DragY(float from, float to) {
        Input& in = e.GetInput();
        in.PushDown({270, from});
        world.Frame();
        // The sign follows the direction of the drag, and the loop condition below turns round
        // with it. Distances that are multiples of 20 make the last move land exactly on the end
        // point.
        const float step = to > from ? 20.0f : -20.0f;
        for (float y = from + step; step > 0 ? y <= to : y >= to; y += step) {
            in.PushMove({270, y});
            world.Frame();
        }
        in.PushUp({270, to});
        world.Frame();
    }
    void Gesture(Vec2 at) {
        e.GetInput().PushDown(at);
        world.Frame();
        e.GetInput().PushUp(at);
        world.Frame();
    }
    TestWorld world;
    Engine& e = world.engine;
    ScrollView* scroll = nullptr;
    Button* itemButton = nullptr;
    UiRect* itemRect = nullptr;
};

TEST_F(UiScroll, DraggingMovesTheContentWithinItsLimits) {
    DragY(600, 400);  // content follows the finger up
    // The full 200 pixels of travel count, including the first part that only established that
    // this was a drag.
    EXPECT_FLOAT_EQ(scroll->Scroll(), 200);
    EXPECT_FLOAT_EQ(itemRect->ScreenRect().y, 340 - 200);
    EXPECT_EQ(itemButton->clickCount, 0);

    // Each of these drags pulls by 280. From 200, two of them would reach 760, well past the limit
    // of 600.
    DragY(620, 340);
    DragY(620, 340);
    EXPECT_FLOAT_EQ(scroll->Scroll(), 600) << "no further than the end of the content";
    // Three drags back make 840 pixels, more than the 600 to be undone, so the top limit is tested
    // too.
    DragY(340, 620);
    DragY(340, 620);
    DragY(340, 620);
    EXPECT_FLOAT_EQ(scroll->Scroll(), 0);
}

TEST_F(UiScroll, DragStartedOnAButtonInsideDoesNotClickItButATapDoes) {
    DragY(380, 600);  // starts on the item, pulls down: clamped at the top, still a drag
    // The item covers y 340..420, so press and release both lie on it. Only the 60 pixels of
    // travel tell this apart from a tap.
    DragY(345, 405);  // a drag that starts and ends on the item
    EXPECT_EQ(itemButton->clickCount, 0);
    EXPECT_FLOAT_EQ(scroll->Scroll(), 0);
    Input& in = e.GetInput();
    in.PushDown({270, 380});
    world.Frame();
    in.PushMove({275, 385});  // a wobble below the drag threshold
    world.Frame();
    in.PushUp({275, 385});
    world.Frame();
    EXPECT_EQ(itemButton->clickCount, 1);
}

TEST_F(UiScroll, WheelScrollsTheViewUnderThePointerOnly) {
    Input& in = e.GetInput();
    // The wheel goes to the view under the pointer, so the pointer is placed inside it first.
    in.PushMove({270, 500});
    in.PushWheel(-2);
    world.Frame();
    // A negative wheel value moves further down the content, one wheelStep for each unit.
    EXPECT_FLOAT_EQ(scroll->Scroll(), 2 * scroll->wheelStep);
    in.PushWheel(1);
    world.Frame();
    EXPECT_FLOAT_EQ(scroll->Scroll(), scroll->wheelStep);
    // Outside the view, which starts at x 170, so the wheel turn below must leave the scroll where
    // it was.
    in.PushMove({20, 20});
    in.PushWheel(-5);
    world.Frame();
    EXPECT_FLOAT_EQ(scroll->Scroll(), scroll->wheelStep);
    in.PushMove({270, 500});
    // Far more than the content allows, to show that the wheel obeys the same limit as dragging.
    in.PushWheel(-100);
    world.Frame();
    EXPECT_FLOAT_EQ(scroll->Scroll(), 600);
}

TEST_F(UiScroll, ContentScrolledOutOfTheViewIsNotHit) {
    scroll->SetScroll(300);  // the item now sits at y 40..120, above the view
    // The point lies within the item's shifted rectangle but above the view's top edge at 330, so
    // being clipped has to count in the hit test.
    EXPECT_EQ(e.Ui().HitTest({270, 80}), nullptr);
    ASSERT_NE(e.Ui().HitTest({270, 500}), nullptr);
    // The content has no image, so a point between items falls through to the view that holds it.
    EXPECT_EQ(e.Ui().HitTest({270, 500})->Name(), "Scroll");
    Gesture({270, 80});
    EXPECT_EQ(itemButton->clickCount, 0);
}

}  // namespace
}  // namespace evolve::test
