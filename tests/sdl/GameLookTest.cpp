// The game's own scenes and art as the player sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Art.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "engine/sdl/PixelBuffer.h"
#include "engine/sdl/SpriteBaker.h"
#include "engine/sdl/SvgRaster.h"
#include "engine/sdl/TextRaster.h"
#include "scenes/Scenes.h"
#include "scenes/art/GameArt.h"
#include "scenes/art/SvgSources.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve {
namespace {

// Draws the loading and main scenes off screen and bakes the game's sprites, then judges the
// resulting pixels. The scene tests let the world run for a while and pass text names to
// ExpectTextsDrawnInTheirRects, which renders with and without each text. Both renders go through
// one renderer, so each is copied into a Frame, row by row from the top, before the next one
// replaces it. The GameArt tests need no scene and look straight at what BakeSprite and
// RasteriseSvg return. Pixels hold alpha in their top byte, which is why visibility is tested with
// a shift by 24.
struct Frame {
    std::vector<uint32_t> pixels;
    int width = 0;
    static Frame Of(const OffscreenRenderer& out) {
        Frame f;
        f.width = out.Width();
        for (int y = 0; y < out.Height(); ++y)
            for (int x = 0; x < out.Width(); ++x) f.pixels.push_back(out.Pixel(x, y));
        return f;
    }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Turns each named text off and on again: what changes must lie inside the text's rect.
void ExpectTextsDrawnInTheirRects(test::TestWorld& world, const std::vector<std::string>& names) {
    OffscreenRenderer out;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A failed ASSERT returns from this helper only, so the names after a missing one are not
        // checked, while the calling test goes on.
        SceneObject* o = world.Find(name);
        ASSERT_NE(o, nullptr);
        Text* text = o->GetComponent<Text>();
        ASSERT_NE(text, nullptr);
        ASSERT_FALSE(text->GetText().empty());
        Rect r = o->GetComponent<UiRect>()->ScreenRect();
        out.Render(world.engine);
        Frame with = Frame::Of(out);
        // No frame runs between the two renders, so the scene's animations stand still and the
        // text is the one thing that can differ.
        text->SetEnabled(false);
        out.Render(world.engine);
        Frame without = Frame::Of(out);
        text->SetEnabled(true);
        int inside = 0, outside = 0;
        for (int y = 0; y < out.Height(); ++y) {
            for (int x = 0; x < out.Width(); ++x) {
                if (with.At(x, y) == without.At(x, y)) continue;
                // Four pixels of slack on each side: a rect at x 100 with width 50 accepts changes
                // from 96 to 154.
                bool in = x >= r.x - 4 && x <= r.x + r.w + 4 && y >= r.y - 4 && y <= r.y + r.h + 4;
                (in ? inside : outside)++;
            }
        }
        EXPECT_GT(inside, 40);
        EXPECT_EQ(outside, 0);
    }
}

class GameLookTest : public ::testing::Test {
protected:
    test::TestWorld world;
    ArtLibrary art;
    void SetUp() override {
        FillGameArt(art);
        // The art has to be registered before the scene is rendered, as the renderer is handed
        // nothing but the engine.
        world.engine.SetService(&art);
        world.LoadGameScene(kLoadingSceneIndex);
    }
};

TEST_F(GameLookTest, TheLoadingScreenShowsItsTitleAndThePulsingLoadingText) {
    world.Seconds(0.6);
    ExpectTextsDrawnInTheirRects(world, {"Title", "LoadingText"});
}

TEST_F(GameLookTest, TheMainSceneHudShowsCoinsRateAndDiamondsWhereTheyAreLaidOut) {
    // The main scene is not loaded by hand: 3.5 seconds of the loading scene must lead to it, and
    // the assert below stops the test if they did not.
    world.Seconds(3.5);
    ASSERT_EQ(world.engine.ActiveScene().buildIndex, kMainSceneIndex);
    ExpectTextsDrawnInTheirRects(world, {"CoinsText", "CpsText", "DiamondTxt"});
}

// Every picture the game names is a real picture: not blank, not flat, and (apart from the
// full-area backdrops) not a bare rectangle.
TEST(GameArt, EverySpriteBakesToAShapedPicture) {
    ArtLibrary art;
    FillGameArt(art);
    TextRaster text;
    for (const std::string& name : art.SpriteNames()) {
        SCOPED_TRACE(name);
        const SpriteArt* a = art.Sprite(name);
        PixelBuffer px = BakeSprite(*a, 96, 96, 1, text);
        int visible = 0;
        std::vector<uint32_t> colours;
        for (uint32_t p : px.pixels) {
            visible += (p >> 24) > 32;
            // The search is linear, so the list stops at 64 colours; the check below needs only
            // nine.
            if (colours.size() < 64 &&
                std::find(colours.begin(), colours.end(), p) == colours.end())
                colours.push_back(p);
        }
        // 96 * 96 / 10 is 921, so at least 922 pixels must have an alpha above 32.
        EXPECT_GT(visible, 96 * 96 / 10);
        EXPECT_GT(colours.size(), 8u);
        if (a->shape != ArtShape::Backdrop) {
            EXPECT_LT(px.At(0, 0) >> 24, 40u);  // a rounded or cut-out outline
        }
    }
}

TEST(GameArt, EachLevelHasItsOwnNumberedPicture) {
    ArtLibrary art;
    FillGameArt(art);
    TextRaster text;
    std::vector<PixelBuffer> pictures;
    for (int level = 1; level <= 30; ++level) {
        const SpriteArt* a = art.Sprite(sprites::Level(level));
        ASSERT_NE(a, nullptr) << level;
        EXPECT_EQ(a->label, std::to_string(level));
        pictures.push_back(BakeSprite(*a, 64, 64, 1, text));
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        for (size_t j = i + 1; j < pictures.size(); ++j) {
            int differ = 0;
            for (size_t k = 0; k < pictures[i].pixels.size(); ++k)
                differ += pictures[i].pixels[k] != pictures[j].pixels[k];
            // More than 1024 of the 4096 pixels must differ for each pair, so a changed digit of a
            // few pixels would not be enough.
            EXPECT_GT(differ, 64 * 64 / 4) << "levels " << i + 1 << " and " << j + 1;
        }
    }
}

// Every drawing under data/art parses and fills its frame: a file the rasteriser cannot read
// would silently show the stand-in shape instead.
TEST(GameArt, EveryDrawingRasterisesAtTheSizeAsked) {
    ASSERT_GE(SvgSources().size(), 39u);  // 30 vehicles, bubble, engineer, coin, diamond, 5 pools
    for (const SvgSource& s : SvgSources()) {
        SCOPED_TRACE(std::string(s.name));
        // One square and one wide size, so a result that kept the drawing's own proportions would
        // fail on one of them.
        for (auto [w, h] : {std::pair{64, 64}, std::pair{150, 90}}) {
            PixelBuffer px = RasteriseSvg(s.text, w, h);
            ASSERT_EQ(px.width, w);
            ASSERT_EQ(px.height, h);
            int visible = 0;
            for (uint32_t p : px.pixels) visible += (p >> 24) > 32;
            EXPECT_GT(visible, w * h / 8);
        }
    }
}

TEST(GameArt, ADrawingThatDoesNotParseShowsItsStandInShapeAndSaysSo) {
    test::LogCapture log;
    TextRaster text;
    SpriteArt art;
    art.shape = ArtShape::Circle;
    art.fill = art.fill2 = Color{1, 0, 0, 1};
    // Copied before the drawing is set, so art stays the plain circle that the fallback is
    // compared with.
    SpriteArt broken = art;
    broken.svg = "<svg this is not";
    // An empty buffer is how the rasteriser reports a failed parse.
    EXPECT_TRUE(RasteriseSvg(broken.svg, 32, 32).Empty());
    PixelBuffer fallback = BakeSprite(broken, 32, 32, 1, text);
    EXPECT_EQ(fallback.pixels, BakeSprite(art, 32, 32, 1, text).pixels);
    EXPECT_TRUE(log.Contains({"Art:", "does not parse"}));
}

}  // namespace
}  // namespace evolve
