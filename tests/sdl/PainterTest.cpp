// What the shared draw code puts on screen, read back from the software renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/Art.h"
#include "engine/Camera.h"
#include "platform/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "engine/sdl/PixelBuffer.h"
#include "engine/sdl/TextRaster.h"
#include "support/TestWorld.h"

namespace evolve {
namespace {

// Builds small scenes by hand, renders them into a 540 x 960 buffer and reads single pixels or
// counts painted ones. The fixture sets up the camera, the canvas and the white art; Sprite places
// things in world units, while Ui and Picture place them in screen pixels. A test then changes a
// component, calls Render and probes again, so a probe always sees the last Render and not the
// current state of the scene. Time and input move only through world.Frame and world.Seconds. Log
// lines gather in gLog, which the tests share and SetUp empties.
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kBackground{0, 0, 0, 1};

std::vector<std::string> gLog;
void CaptureLog(std::string_view line) {
    // Stores a copy, because a string_view need not outlive the call.
    gLog.emplace_back(line);
}

// A scene with a camera 10 units high each way (48 pixels a unit) over a black background,
// and flat white art that takes its colour from the renderer or image.
class PainterTest : public ::testing::Test {
protected:
    test::TestWorld world;
    ArtLibrary art;
    OffscreenRenderer out{540, 960};
    SceneObject* canvas = nullptr;

    void SetUp() override {
        ASSERT_TRUE(out.Ok()) << out.Error();
        SpriteArt flat;
        flat.shape = ArtShape::Backdrop;
        art.AddSprite("white", flat);
        world.engine.SetService(&art);
        SceneObject* cam = world.engine.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        // Sprites stand at about z 0, in front of a camera at z -10, so a smaller z is nearer to
        // it.
        cam->SetLocalPosition(Vec3(0, 0, -10));
        auto* c = cam->AddComponent<Camera>();
        c->orthographicSize = 10;
        c->background = kBackground;
        canvas = world.engine.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<UiRect>()->stretch = true;
        gLog.clear();
        Log::SetCapture(CaptureLog);
    }
    // Takes the hook off again, so that later log lines do not land in this file's list.
    void TearDown() override { Log::SetCapture(nullptr); }

    SceneObject* Sprite(Vec3 at, Color color, const std::string& sprite = "white") {
        SceneObject* o = world.engine.CreateObject("sprite");
        o->SetLocalPosition(at);
        auto* sr = o->AddComponent<SpriteRenderer>();
        sr->sprite = sprite;
        sr->color = color;
        return o;
    }
    // With the anchor at (0, 0), the offset runs from the parent's top left corner to the new
    // rect's centre. In a 200 x 200 parent centred at (270, 300), whose corner is (170, 200), a
    // centre of (100, 180) lands at (270, 380) on the screen.
    SceneObject* Ui(const std::string& name, Vec2 centre, Vec2 size,
                    SceneObject* parent = nullptr) {
        SceneObject* o = world.engine.CreateObject(name, parent ? parent : canvas);
        auto* r = o->AddComponent<UiRect>();
        r->anchor = Vec2(0, 0);
        r->offset = centre;
        r->size = size;
        return o;
    }
    Image* Picture(Vec2 centre, Vec2 size, Color color, SceneObject* parent = nullptr) {
        auto* img = Ui("image", centre, size, parent)->AddComponent<Image>();
        img->sprite = "white";
        img->color = color;
        return img;
    }
    Color At(int x, int y) const { return UnpackArgb(out.Pixel(x, y)); }
    bool IsBackground(int x, int y) const { return out.Pixel(x, y) == PackArgb(kBackground); }
    // Pixels in a box that are not the background.
    int Painted(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += IsBackground(x, y) ? 0 : 1;
        return n;
    }
    void Render() { out.Render(world.engine); }
};

TEST_F(PainterTest, SpritesLandWhereTheCameraSeesThemWithTheirSizeScaleAndTint) {
    SceneObject* s = Sprite(Vec3(1, 2, 0), kRed);
    s->SetLocalScale(Vec3(2, 1, 1));  // 96 x 48 pixels
    Render();
    // World (1, 2) is 48 px right of and 96 px above the centre (270, 480).
    EXPECT_EQ(At(318, 384), kRed);
    // The sprite reaches 48 pixels to each side of its centre and 24 up and down. The probes sit
    // just within and just beyond: 45 and 51 across, 22 and 27 upward.
    EXPECT_EQ(At(318 - 45, 384), kRed);
    EXPECT_TRUE(IsBackground(318 - 51, 384));
    EXPECT_EQ(At(318, 384 - 22), kRed);
    EXPECT_TRUE(IsBackground(318, 384 - 27));
    EXPECT_EQ(out.Width(), 540);
    EXPECT_EQ(out.Height(), 960);
}

TEST_F(PainterTest, SortingLayerThenOrderThenDepthDecideWhichSpriteIsOnTop) {
    struct Case {
        const char* what;
        int layerA, orderA;
        float zA;
        int layerB, orderB;
        float zB;
        bool aOnTop;
    };
    const Case cases[] = {
        {"higher layer wins over order", 1, 0, 0, 0, 5, 0, true},
        {"higher order wins in a layer", 0, 2, 0, 0, 1, 0, true},
        {"order wins over depth", 0, 0, 5, 0, 1, -5, false},
        {"nearer the camera wins at equal order", 0, 0, -1, 0, 0, 0, true},
        {"the later one wins when all is equal", 0, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The first sprite is always created before the second, which is what the last case, with
        // all keys equal, depends on.
        SceneObject* a = Sprite(Vec3(0, 0, c.zA), kRed);
        a->GetComponent<SpriteRenderer>()->sortingLayer = c.layerA;
        a->GetComponent<SpriteRenderer>()->order = c.orderA;
        SceneObject* b = Sprite(Vec3(0, 0, c.zB), kBlue);
        b->GetComponent<SpriteRenderer>()->sortingLayer = c.layerB;
        b->GetComponent<SpriteRenderer>()->order = c.orderB;
        Render();
        EXPECT_EQ(At(270, 480), c.aOnTop ? kRed : kBlue) << c.what;
        // Both sprites of a case share one spot, so they must be gone before the next pair is
        // drawn.
        world.engine.Destroy(a);
        world.engine.Destroy(b);
        world.Frame();
    }
}

TEST_F(PainterTest, HiddenSpritesAreNotDrawn) {
    SceneObject* parent = world.engine.CreateObject("parent");
    Sprite(Vec3(-3, 0, 0), kRed)->SetParent(parent);
    parent->SetActive(false);
    Sprite(Vec3(0, 0, 0), kRed)->GetComponent<SpriteRenderer>()->SetEnabled(false);
    // Destroyed with no frame run before the render, so the drawing itself has to pass over an
    // object that is on its way out.
    world.engine.Destroy(Sprite(Vec3(3, 0, 0), kRed));
    Sprite(Vec3(0, 3, 0), Color{1, 0, 0, 0});  // fully transparent
    Render();
    EXPECT_EQ(Painted(0, 0, 540, 960), 0);
}

TEST_F(PainterTest, AnUnknownSpriteDrawsAPlaceholderAndIsReportedOnce) {
    Sprite(Vec3(0, 0, 0), Color{}, "no_such_sprite");
    Render();
    // The second render meets the same unknown name and must not report it again.
    Render();
    // The box is 40 x 40, or 1600 pixels, and lies wholly within the 48 pixel square of an
    // unscaled sprite, so most of it must be painted.
    EXPECT_GT(Painted(250, 460, 290, 500), 1000);
    int reports = 0;
    for (const std::string& line : gLog)
        reports += line.find("no_such_sprite") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST_F(PainterTest, ImageFillsShowTheirShareFromTheirOrigin) {
    // A 200x100 image centred at (270, 480): x 170..370, y 430..530.
    Image* img = Picture(Vec2(270, 480), Vec2(200, 100), kRed);
    struct Case {
        FillMethod method;
        float fill;
        std::vector<std::pair<int, int>> painted, empty;
    };
    // Half across paints x 170..270. Half up paints y 480..530, the lower part, because it fills
    // from the bottom and screen y grows downward. A radial fill of 0 leaves nothing, whereas
    // FillMethod::None ignores the amount and shows the whole image.
    const Case cases[] = {
        {FillMethod::Horizontal, 0.5f, {{180, 480}, {260, 480}}, {{290, 480}, {360, 480}}},
        {FillMethod::Vertical, 0.5f, {{270, 520}, {270, 490}}, {{270, 470}, {270, 440}}},
        // A quarter of a clockwise pie from twelve o'clock: the upper right only.
        {FillMethod::Radial, 0.25f, {{330, 450}, {280, 440}}, {{210, 450}, {330, 510}, {210, 510}}},
        {FillMethod::Radial, 0.0f, {}, {{330, 450}, {270, 480}}},
        {FillMethod::None, 0.0f, {{180, 440}, {360, 520}}, {}},
    };
    for (const Case& c : cases) {
        img->fillMethod = c.method;
        img->SetFill(c.fill);
        Render();
        for (auto [x, y] : c.painted)
            EXPECT_EQ(At(x, y), kRed) << int(c.method) << " " << c.fill << " at " << x << "," << y;
        for (auto [x, y] : c.empty)
            EXPECT_TRUE(IsBackground(x, y))
                << int(c.method) << " " << c.fill << " at " << x << "," << y;
    }
}

TEST_F(PainterTest, ATextIsRasterisedOnlyWhenItsContentOrLookChanges) {
    SceneObject* o = Ui("label", Vec2(270, 480), Vec2(400, 80));
    auto* text = o->AddComponent<Text>();
    text->SetText("12.5 K");
    text->SetFontSize(40);
    Render();
    // The counter runs on over all renders, so the later checks compare it with this value.
    long first = out.Stats().textRasters;
    EXPECT_EQ(first, 1);
    EXPECT_GT(Painted(70, 440, 470, 520), 200);
    // The rect covers y 440..520; nothing may be painted more than ten pixels above or below it.
    EXPECT_EQ(Painted(0, 0, 540, 430) + Painted(0, 530, 540, 960), 0);

    for (int i = 0; i < 5; ++i) {
        text->SetText("12.5 K");  // what the HUD does every frame
        Render();
    }
    Color c = text->GetColor();
    c.a = 0.5f;  // a fade is drawn with the same pixels
    text->SetColor(c);
    Render();
    // Five renders with the same string and one with a new alpha have added no raster.
    EXPECT_EQ(out.Stats().textRasters, first);

    text->SetText("12.6 K");
    Render();
    EXPECT_EQ(out.Stats().textRasters, first + 1);
    // The string stays the same here, so the new raster can come only from the changed look.
    text->SetBold(true);
    Render();
    EXPECT_EQ(out.Stats().textRasters, first + 2);
}

TEST_F(PainterTest, TextAlignsInsideItsRectAndWrapsOntoMoreLines) {
    SceneObject* o = Ui("label", Vec2(270, 480), Vec2(400, 300));
    auto* text = o->AddComponent<Text>();
    text->SetText("Coins");
    text->SetFontSize(30);
    text->SetOutline(false);
    auto columns = [&] {
        int left = 540, right = -1, top = 960, bottom = -1;
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 540; ++x)
                if (!IsBackground(x, y)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return std::array<int, 4>{left, right, top, bottom};
    };
    text->SetAlign(TextAlign::Left);
    Render();
    EXPECT_LE(columns()[0], 70 + 4);
    text->SetAlign(TextAlign::Right);
    Render();
    EXPECT_GE(columns()[1], 470 - 4);
    EXPECT_GT(columns()[0], 300);

    text->SetAlign(TextAlign::Center);
    text->SetText("a long line of words that cannot fit in one row of this box");
    Render();
    auto oneLine = columns();
    text->SetWrap(true);
    Render();
    auto wrapped = columns();
    // One line too long for its box is drawn smaller, inside it, still centred.
    EXPECT_LE(oneLine[1] - oneLine[0], 400);
    EXPECT_GE(oneLine[0], 70 - 1);
    EXPECT_LE(oneLine[1], 470 + 1);
    EXPECT_GT(oneLine[1] - oneLine[0], 380);
    EXPECT_LE(wrapped[1] - wrapped[0], 400);
    EXPECT_GT(wrapped[3] - wrapped[2], 2 * (oneLine[3] - oneLine[2]));
}

// The game's own texts hold no emoji (its icons are drawings); a peer's text may, and the
// emoji font draws it where one is installed.
TEST_F(PainterTest, EmojiInATextAreDrawnInColour) {
    if (!TextRaster().HasEmojiFont()) GTEST_SKIP() << "no emoji font installed";
    SceneObject* o = Ui("label", Vec2(270, 480), Vec2(300, 80));
    auto* text = o->AddComponent<Text>();
    text->SetText("\xF0\x9F\x9A\x97 x2");  // a red car
    text->SetFontSize(40);
    Render();
    int coloured = 0;
    for (int y = 440; y < 520; ++y)
        for (int x = 120; x < 420; ++x) {
            Color c = At(x, y);
            coloured += (c.r - c.b > 0.3f) ? 1 : 0;  // reddish, which white text never is
        }
    EXPECT_GT(coloured, 100);
}

TEST_F(PainterTest, AHeldButtonLooksPressedAndADisabledOneLooksOff) {
    Image* img = Picture(Vec2(270, 480), Vec2(200, 100), Color{1, 1, 1, 1});
    img->raycastTarget = true;
    // The button sits on the image's own object, and its state shows in the colour that the image
    // is drawn with.
    auto* button = img->Object().AddComponent<Button>();
    Render();
    float normal = At(270, 480).r;
    // The press is only queued here; the frame that follows hands it to the button, so a render
    // without that frame would still show the normal look.
    world.engine.GetInput().PushDown(Vec2(270, 480));
    world.Frame();
    Render();
    float pressed = At(270, 480).r;
    world.engine.GetInput().PushUp(Vec2(270, 480));
    world.Frame();
    Render();
    // Exact equality: a released button must return to the very shade it had before.
    EXPECT_EQ(At(270, 480).r, normal);
    button->SetEnabled(false);
    Render();
    float off = At(270, 480).r;
    // Both states must be darker by more than a tenth; how they compare with each other is left
    // open.
    EXPECT_LT(pressed, normal - 0.1f);
    EXPECT_LT(off, normal - 0.1f);
}

TEST_F(PainterTest, ParticleBurstsFlyOutAndAreGoneWhenTheyEnd) {
    SceneObject* o = world.engine.CreateObject("burst");
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->duration = 0.5;
    ps->speed = 4;
    ps->color = Color{1, 1, 0, 1};
    Render();
    EXPECT_EQ(Painted(0, 0, 540, 960), 0);  // not played yet
    ps->Play();
    world.Seconds(0.2);
    Render();
    // After 0.2 s they are about 0.5 to 0.9 units out: a ring around the centre, not in it.
    EXPECT_GT(Painted(220, 430, 320, 530), 50);
    EXPECT_EQ(Painted(266, 476, 274, 484), 0);
    // Brings the time since Play to 0.6 s, past the duration of 0.5 s.
    world.Seconds(0.4);
    Render();
    EXPECT_EQ(Painted(0, 0, 540, 960), 0);
}

TEST_F(PainterTest, AScrollViewShowsOnlyWhatLiesInsideIt) {
    SceneObject* view = Ui("view", Vec2(270, 300), Vec2(200, 200));  // y 200..400
    // Content of 600 in a view of 200 leaves 400 to scroll, so the scroll of 100 below is within
    // range.
    view->AddComponent<ScrollView>()->contentHeight = 600;
    Picture(Vec2(100, 180), Vec2(100, 100), kRed, view);  // y 330..430 of the screen
    Render();
    EXPECT_EQ(At(270, 350), kRed);
    // y 420 is inside the picture but below the view's edge at 400, so only clipping can leave it
    // black.
    EXPECT_TRUE(IsBackground(270, 420));
    // Scrolling by 100 moves the picture up from y 330..430 to 230..330, which turns the two
    // probes round: 250 is painted and 350 is empty.
    view->GetComponent<ScrollView>()->SetScroll(100);
    Render();
    EXPECT_EQ(At(270, 250), kRed);
    EXPECT_TRUE(IsBackground(270, 350));
}

TEST_F(PainterTest, AFadeDimsItsWholeTreeAndFadesOnOneBranchMultiply) {
    SceneObject* group = Ui("group", Vec2(270, 300), Vec2(400, 400));
    auto* fade = group->AddComponent<UiFade>();
    group->AddComponent<Image>()->color = Color{0, 0, 0, 0};  // a clear plane that takes presses
    Picture(Vec2(100, 100), Vec2(80, 80), kRed, group);  // screen (170, 200)
    // The group's corner is at (70, 100), so this rect is centred at (370, 400) with its own
    // corner at (270, 300), from which the blue picture is placed.
    SceneObject* inner = Ui("inner", Vec2(300, 300), Vec2(200, 200), group);
    inner->AddComponent<UiFade>()->alpha = 0.5f;
    Picture(Vec2(100, 100), Vec2(80, 80), kBlue, inner);  // screen (370, 400)
    Picture(Vec2(100, 700), Vec2(80, 80), kRed);  // outside the group
    struct Case {
        float alpha;
        float red, blue;  // the colour expected at each picture's centre
    };
    // Over black, a pure colour's channel equals the alpha it was drawn with. The red picture has
    // only the group's fade above it; the blue one has both, so 0.5 * 0.5 gives 0.25.
    for (const Case& c : {Case{1, 1, 0.5f}, Case{0.5f, 0.5f, 0.25f}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.alpha);
        fade->alpha = c.alpha;
        Render();
        EXPECT_NEAR(At(170, 200).r, c.red, 0.02f);
        EXPECT_NEAR(At(370, 400).b, c.blue, 0.02f);
        EXPECT_EQ(At(100, 700), kRed);
    }
    // Faded out, the tree still takes the pointer.
    EXPECT_EQ(world.engine.Ui().HitTest(Vec2(270, 300)), group);
}

TEST_F(PainterTest, ARawImageShowsTheLatestPixelsUnderItsKey) {
    auto* raw = Ui("picture", Vec2(270, 480), Vec2(100, 100))->AddComponent<RawImage>();
    raw->texture = "promo";
    Render();
    EXPECT_EQ(Painted(0, 0, 540, 960), 0);  // not downloaded yet
    // Four pixels of four bytes each, in the order red, green, blue, alpha.
    std::vector<uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    ASSERT_TRUE(art.SetTexture("promo", 2, 2, red));
    Render();
    EXPECT_EQ(At(270, 480), kRed);
    std::vector<uint8_t> blue = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    // Same key and same size as before, so a renderer that keeps textures by key has to notice
    // that the contents were replaced.
    ASSERT_TRUE(art.SetTexture("promo", 2, 2, blue));
    Render();
    EXPECT_EQ(At(270, 480), kBlue);
}

// Drawing leaves out what an opaque window will cover anyway (the board and the dim under
// it) and skips the clear under an opaque backdrop. The picture must be the one drawn in
// full: against the same window a shade short of opaque (which turns every shortcut off), no
// pixel may differ by more than that shade (two levels where its blended rim rounds apart),
// whatever the window's fill or clip.
TEST_F(PainterTest, WhatAnOpaqueWindowCoversIsLeftOutWithoutChangingThePicture) {
    SpriteArt frame;  // rounded corners: blended edges around an opaque middle
    frame.corner = 24;
    frame.outline = Color{1, 1, 1, 1};
    art.AddSprite("frame", frame);
    SceneObject* backdrop = Sprite(Vec3(0, 0, 5), Color{0.3f, 0.7f, 0.3f, 1});
    // 12 x 21 units are 576 x 1008 pixels, larger than the 540 x 960 picture, so no edge of the
    // backdrop is in view.
    backdrop->GetComponent<SpriteRenderer>()->size = Vec2(12, 21);  // past every edge
    backdrop->GetComponent<SpriteRenderer>()->sortingLayer = -1;
    Sprite(Vec3(0, 0, 0), kRed);                         // wholly under the window
    Sprite(Vec3(3.1f, 2, 0), kBlue);                     // across its right edge
    Sprite(Vec3(-3.1f, -4, 0), kRed)->SetLocalRotation(  // turned, across its left edge
        glm::angleAxis(0.6f, Vec3(0, 0, 1)));
    Image* dim = Picture(Vec2(270, 480), Vec2(540, 960), Color{0, 0, 0, 0.6f});
    dim->sprite.clear();  // a plain colour, edge to edge
    // Starts as a bare rect that draws nothing; it becomes a scroll view only when the third case
    // needs one.
    SceneObject* view = Ui("view", Vec2(270, 480), Vec2(540, 960));
    Image* window = Picture(Vec2(270, 480), Vec2(300, 400), Color{0.2f, 0.3f, 0.6f, 1});
    window->sprite = "frame";
    struct Case {
        const char* name;
        FillMethod method;
        float fill;
        Vec2 viewSize;  // the scroll view the window sits in (the whole screen: none)
    };
    const Case cases[] = {
        {"whole", FillMethod::None, 1, Vec2(0, 0)},
        {"half filled", FillMethod::Horizontal, 0.5f, Vec2(0, 0)},
        {"cut by a scroll view", FillMethod::None, 1, Vec2(200, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->fillMethod = c.method;
        window->SetFill(c.fill);
        bool scrolled = c.viewSize.x > 0;
        // Added once and never removed, so the scrolled case has to stay behind the cases that use
        // the canvas.
        if (scrolled && !view->GetComponent<ScrollView>()) {
            view->AddComponent<ScrollView>()->contentHeight = 960;
            view->GetComponent<UiRect>()->size = c.viewSize;
        }
        window->Object().SetParent(scrolled ? view : canvas, false);
        if (scrolled) {
            // Half the view's size is its centre, here (100, 150), so the 300 x 400 window is cut
            // on all four sides by the 200 x 300 view.
            window->Object().GetComponent<UiRect>()->offset = c.viewSize * 0.5f;
        }
        std::vector<uint32_t> shortcut, full;
        window->color.a = 1;
        Render();
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 540; ++x) shortcut.push_back(out.Pixel(x, y));
        // One step below opaque is enough to make the renderer draw what lies beneath, while the
        // colours shift by hardly a level.
        window->color.a = 0.996f;  // 254 of 255
        Render();
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 540; ++x) full.push_back(out.Pixel(x, y));
        int worst = 0, where = -1;
        for (size_t i = 0; i < full.size(); ++i) {
            // The shifts pick out blue, green and red; alpha is not compared.
            for (int shift : {0, 8, 16}) {
                int d = std::abs(int((shortcut[i] >> shift) & 255) - int((full[i] >> shift) & 255));
                if (d > worst) {
                    worst = d;
                    where = int(i);
                }
            }
        }
        // Turns the index back into a position: 259470 is 270,480. With no difference at all,
        // where stays -1.
        EXPECT_LE(worst, 2) << "at " << where % 540 << "," << where / 540;
        // The window's centre must differ from the dimmed backdrop in the corner, otherwise two
        // pictures that both lack the window would pass as equal.
        EXPECT_NE(shortcut[480 * 540 + 270], full[0]) << "the window shows";
    }

    // Without the backdrop nothing covers the view: last frame's pixels must not stay.
    backdrop->SetActive(false);
    // The dim is still drawn, but black over a black background stays black, so these corners
    // match the background exactly if the clear took place.
    Render();
    EXPECT_TRUE(IsBackground(5, 5));
    EXPECT_TRUE(IsBackground(530, 950));
}

}  // namespace
}  // namespace evolve
