// The art library: bad descriptions and bad pixels are refused with a log line, losing nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/Art.h"
#include "platform/Log.h"

namespace evolve {
namespace {

// Checks what the art library refuses, what it repairs and what it makes only on demand. Each test
// works on the fixture's own ArtLibrary, while Capture collects log lines in gLog so that refusals
// can be counted. gLog is shared by all the tests, so SetUp empties it before the capture begins
// and TearDown unhooks the capture again.
std::vector<std::string> gLog;
void Capture(std::string_view line) {
    // The line is copied because a string view does not own its text.
    gLog.emplace_back(line);
}

class ArtLibraryTest : public ::testing::Test {
protected:
    ArtLibrary art;
    void SetUp() override {
        gLog.clear();
        Log::SetQuiet(true);
        Log::SetCapture(Capture);
    }
    void TearDown() override {
        Log::SetCapture(nullptr);
        Log::SetQuiet(false);
    }
};

TEST_F(ArtLibraryTest, TexturesWithAWrongSizeAreRefusedAndTheOldPixelsStay) {
    ASSERT_TRUE(art.SetTexture("pic", 1, 1, {1, 2, 3, 4}));
    uint64_t version = art.Texture("pic")->version;
    struct Case {
        int w, h;
        size_t bytes;
    };
    // A 2x2 picture needs 16 bytes, so 15 and 17 miss by one each way. The size -2 by -2 also
    // multiplies out to 16 bytes, and 4096 by 1 has its correct 16384, so a check of the byte
    // count alone would let both through.
    const Case bad[] = {{0, 1, 0},  {1, 0, 0},  {-2, -2, 16},
                        {2, 2, 15}, {2, 2, 17}, {4096, 1, 16384}};
    for (const Case& c : bad) {
        EXPECT_FALSE(art.SetTexture("pic", c.w, c.h, std::vector<uint8_t>(c.bytes, 9)))
            << c.w << "x" << c.h << " " << c.bytes;
    }
    EXPECT_EQ(gLog.size(), std::size(bad));
    const TextureArt* t = art.Texture("pic");
    // An unchanged version means a refused texture causes no new upload.
    EXPECT_EQ(t->version, version);
    EXPECT_EQ(t->rgba, (std::vector<uint8_t>{1, 2, 3, 4}));

    ASSERT_TRUE(art.SetTexture("pic", 1, 1, {5, 6, 7, 8}));
    EXPECT_GT(art.Texture("pic")->version, version);  // the front end uploads it again
    art.RemoveTexture("pic");
    EXPECT_EQ(art.Texture("pic"), nullptr);
}

TEST_F(ArtLibraryTest, ASpriteWithAnImpossibleSizeIsKeptAtADefaultSize) {
    SpriteArt a;
    a.width = 0;
    art.AddSprite("odd", a);
    ASSERT_NE(art.Sprite("odd"), nullptr);
    // Unlike a bad texture, the sprite is not dropped: its width of 0 becomes 128, with one log
    // line.
    EXPECT_EQ(art.Sprite("odd")->width, 128);
    EXPECT_EQ(gLog.size(), 1u);
    EXPECT_EQ(art.Sprite("missing"), nullptr);
    EXPECT_EQ(art.Sound("missing"), nullptr);
}

TEST_F(ArtLibraryTest, ARecipeSoundIsMadeOnceWhenFirstNeededEvenByTwoThreadsAtOnce) {
    // Atomic because either thread may be the one that runs the recipe.
    std::atomic<int> made{0}, madeLater{0};
    art.AddSoundRecipe("slow", [&made] {
        ++made;
        // The pause widens the time in which both threads want the sound; making it twice would
        // bring the counter to 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SoundArt s;
        s.samples.assign(441, 7);
        return s;
    });
    art.AddSound("ready", SoundArt{{1, 2, 3}});
    EXPECT_EQ(made, 0) << "filling the library makes nothing";
    EXPECT_EQ(art.SoundNames(), (std::vector<std::string>{"ready", "slow"}));

    std::thread maker([this] { art.MakeSounds(); });
    const SoundArt* slow = art.Sound("slow");  // waits while the other thread makes it
    // Joined before the ASSERT, which leaves the test on failure: destroying a thread that is
    // still joinable ends the process.
    maker.join();
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(slow->samples, std::vector<int16_t>(441, 7));
    EXPECT_EQ(art.Sound("slow"), slow);
    EXPECT_EQ(art.Sound("ready")->samples, (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(art.Sound("absent"), nullptr);

    art.AddSoundRecipe("later", [&madeLater] {
        ++madeLater;
        return SoundArt{};
    });
    // The function passed in is asked whether to stop, and here it says yes from the start.
    art.MakeSounds([] { return true; });
    EXPECT_EQ(madeLater, 0) << "a stop asked for makes nothing more";
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace evolve
