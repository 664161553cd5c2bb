// The game's art and sound recipes: every name other code uses is there, sounds are real.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/Art.h"
#include "scenes/art/GameArt.h"
#include "scenes/art/GameSounds.h"
#include "scenes/art/SvgSources.h"

namespace evolve {
namespace {

// The list is checked both ways: each name must resolve, and the sprite count must equal the
// list's 35 constants + 30 levels + 5 pools = 70. A sprite added to the library therefore fails
// here until it is listed too.
TEST(GameArt, EverySpriteNameTheScenesUseIsDefined) {
    ArtLibrary art;
    FillGameArt(art);
    std::vector<std::string> names = {
        sprites::kBubble,    sprites::kEngineer,     sprites::kParticle,    sprites::kCoin,
        sprites::kDiamond,   sprites::kPanel,        sprites::kButton,      sprites::kButtonRound,
        sprites::kBar,       sprites::kBarBg,        sprites::kIconUpgrade, sprites::kIconShop,
        sprites::kIconMap,   sprites::kIconSettings, sprites::kIconClose,   sprites::kIconSound,
        sprites::kIconMusic, sprites::kIconPuzzle,   sprites::kIconHome,    sprites::kIconVideo,
        sprites::kIconLock,  sprites::kCover,        sprites::kBgLoading,   sprites::kRing,
        sprites::kIcon,      sprites::kHexSlot,      sprites::kHexTile,     sprites::kBgPuzzle,
        sprites::kTray,      sprites::kSoundOn,      sprites::kSoundOff,    sprites::kMusicOn,
        sprites::kMusicOff,  sprites::kIconTimer,    sprites::kIconStar};
    for (int level = 1; level <= 30; ++level) names.push_back("level" + std::to_string(level));
    for (int pool = 1; pool <= 5; ++pool) names.push_back("pool" + std::to_string(pool));
    for (const std::string& name : names) EXPECT_NE(art.Sprite(name), nullptr) << name;
    EXPECT_EQ(art.SpriteCount(), names.size());
    // Numbers outside the range land on the nearest end, so 0 gives the first level, 31 the last,
    // and pool 9 the fifth.
    EXPECT_EQ(sprites::Level(0), "level1");
    EXPECT_EQ(sprites::Level(31), "level30");
    EXPECT_EQ(sprites::Pool(9), "pool5");
}

TEST(GameArt, EachLevelShowsADifferentVehicleDrawing) {
    ArtLibrary art;
    FillGameArt(art);
    for (int a = 1; a <= 30; ++a) {
        const std::string& svg = art.Sprite(sprites::Level(a))->svg;
        ASSERT_FALSE(svg.empty()) << a;
        EXPECT_EQ(art.Sprite(sprites::Level(a))->label, std::to_string(a));
        // Starting at a + 1 compares each pair once. Only the svg is compared, so two levels that
        // differ in nothing but their label still fail.
        for (int b = a + 1; b <= 30; ++b) EXPECT_NE(svg, art.Sprite(sprites::Level(b))->svg) << a << " " << b;
    }
    for (const char* name : {sprites::kBubble, sprites::kEngineer, sprites::kCoin, sprites::kDiamond,
                             "pool1", "pool2", "pool3", "pool4", "pool5"}) {
        EXPECT_FALSE(art.Sprite(name)->svg.empty()) << name;
    }
    EXPECT_TRUE(FindSvg("no-such-drawing").empty());
}

// The browser build carries no emoji font: every picture is a drawing or a shape, and any
// label is plain text the UI font has.
TEST(GameArt, NoSpriteNeedsAnEmojiFontAndEveryIconIsADrawing) {
    ArtLibrary art;
    FillGameArt(art);
    for (const std::string& name : art.SpriteNames()) {
        const SpriteArt* a = art.Sprite(name);
        EXPECT_TRUE(a->emoji.empty()) << name;
        // The bytes must be read as unsigned: as signed values, those from 0x80 up would be
        // negative and pass. In UTF-8 a four-byte sequence starts at 0xF0 or above (U+1F600 starts
        // with F0), while three-byte symbols such as U+2605, starting with E2, are let through.
        for (unsigned char c : a->label) {
            EXPECT_TRUE(c < 0xF0) << name << ": a four-byte code point";
        }
        bool icon = name.rfind("icon", 0) == 0 || name.rfind("sound_", 0) == 0 ||
                    name.rfind("music_", 0) == 0;
        if (icon) {
            EXPECT_FALSE(a->svg.empty()) << name;
        }
    }
}

TEST(GameSounds, EverySoundIsAudibleAndAsLongAsItsClipSays) {
    ArtLibrary art;
    FillGameArt(art);
    for (const char* name :
         {sounds::kMerge, sounds::kBreak, sounds::kCoin, sounds::kRobotic, sounds::kMusic}) {
        SCOPED_TRACE(name);
        const SoundArt* s = art.Sound(name);
        ASSERT_NE(s, nullptr);
        // A clip holds whole samples, so its length may miss the stated duration by up to one
        // sample.
        EXPECT_NEAR(s->Duration(), sounds::Clip(name).duration, 1.0 / SoundArt::kSampleRate);
        int peak = 0;
        double energy = 0;
        for (int16_t v : s->samples) {
            // Widening to int lets -32768 become 32768, which the upper bound below then rejects;
            // 32767 still passes.
            peak = std::max(peak, std::abs(int(v)));
            energy += double(v) * v;
        }
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 32768);
        // The root mean square covers the whole clip, so one loud spike in near silence passes the
        // peak check but fails here.
        EXPECT_GT(std::sqrt(energy / double(s->samples.size())), 500.0);
    }
    EXPECT_EQ(sounds::Clip("nothing").name, "nothing");
}

TEST(GameSounds, TheMusicLoopsWithoutAClick) {
    ArtLibrary art;
    FillGameArt(art);
    const std::vector<int16_t>& m = art.Sound(sounds::kMusic)->samples;
    // The jump from the last sample to the first is no bigger than the usual step.
    int maxStep = 0;
    // This keeps the largest step, not the average: with steps of 5, 40 and 12, a wrap of up to 40
    // passes. The subtraction is done in int, so even a full swing of 65535 fits.
    for (size_t i = 1; i < m.size(); ++i) maxStep = std::max(maxStep, std::abs(m[i] - m[i - 1]));
    EXPECT_LE(std::abs(m.front() - m.back()), maxStep);
}

}  // namespace
}  // namespace evolve
