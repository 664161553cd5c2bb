// Pictures from outside: the file-name rule of the cache, the size checks made before any
// pixel is decoded, and the worker that decodes and writes off the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Picture.h"
#include "support/FakePng.h"

namespace evolve::test {
namespace {

TEST(Picture, CacheNamesAreSingleSafeFileNameComponents) {
    struct Case {
        // A C string would end at the zero byte in "n\0ul", and the row would then test just "n".
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {"Puzzler", true},  {"Space Race 2", true},      {"a.b", true},
        {"", false},        {".", false},                {"..", false},
        {"...", false},     {"a/b", false},              {"..\\x", false},
        {"tab\tx", false},  {std::string("n\0ul", 4), false}, {"del\x7f", false},
        {std::string(255, 'x'), true}, {std::string(256, 'x'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.name), c.ok) << c.name;
}

TEST(Picture, SizeChecksComeBeforeDecoding) {
    // Counts decodes, so a refused picture is known to cost nothing.
    struct Counting : FakePng {
        mutable int decodes = 0;
        bool Decode(std::string_view png, Picture& out, std::string& error) const override {
            ++decodes;
            return FakePng::Decode(png, out, error);
        }
    } codec;
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        // The corrupt row expects 1: its header passes the size checks, so the failure has to come
        // from the decoder itself.
        int decodes;
    };
    // In a PNG the width and height end at byte 24, so the rows cut there still state their size.
    // 1024 x 1025 pixels at four bytes each make 4,198,400 bytes, 4,096 more than 4 MiB, although
    // both sides are under 2048.
    const Case cases[] = {
        {"fits", FakePng::Make(3, 2), true, 1},
        {"largest side", FakePng::Make(2048, 1), true, 1},
        {"one pixel too wide", FakePng::Make(2049, 1).substr(0, 24), false, 0},
        {"huge", FakePng::Make(10000, 10000, 0).substr(0, 24), false, 0},
        {"html", "<!doctype html><html></html>", false, 0},
        {"empty", "", false, 0},
        {"over 4 MiB", FakePng::Make(1024, 1025), false, 0},
        {"corrupt body", FakePng::Make(3, 2).substr(0, 30), false, 1},
    };
    for (const Case& c : cases) {
        codec.decodes = 0;
        Picture p;
        std::string error;
        EXPECT_EQ(DecodeBounded(codec, c.bytes, {}, p, error), c.ok) << c.what;
        EXPECT_EQ(codec.decodes, c.decodes) << c.what;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.what;
        }
    }
}

// A JPEG's layout, marker by marker: start, segments with their lengths, scans with their
// coded bytes, end. Only the layout matters to the checks made before decoding.
std::string Segment(unsigned char marker, const std::string& body) {
    size_t length = body.size() + 2;
    return std::string{char(0xFF), char(marker), char(length >> 8), char(length & 0xff)} + body;
}
std::string Frame(int w, int h) {
    return Segment(0xC0, std::string{8, char(h >> 8), char(h & 0xff), char(w >> 8),
                                     char(w & 0xff), 1, 1, 0x11, 0});
}
std::string Scan() {
    // Coded bytes with a stuffed 0xFF00 and a restart marker, which do not end the scan.
    return Segment(0xDA, std::string("\x01\x01\x00\x00\x3f\x00", 6)) +
           std::string("\x12\xff\x00\x34\xff\xd0\x56", 7);
}
std::string Jpeg(const std::string& inside) {
    return std::string("\xff\xd8", 2) + Segment(0xE0, "JFIF") + inside + std::string("\xff\xd9", 2);
}

TEST(Picture, JpegSidesComeFromAWholeLayoutOnly) {
    std::string manyScans = Frame(8, 8);
    for (int i = 0; i < JpegLimits::kMaxScans + 1; ++i) manyScans += Scan();
    const std::string good = Jpeg(Frame(300, 200) + Scan());
    struct Case {
        const char* what;
        std::string bytes;
        int w, h;  // 0: refused
    };
    const Case cases[] = {
        {"baseline", good, 300, 200},
        {"bytes after the end marker", good + "trailing", 300, 200},
        {"progressive, many scans within the cap",
         Jpeg(Frame(8, 8) + Scan() + Scan() + Scan()), 8, 8},
        {"more scans than the cap", Jpeg(manyScans), 0, 0},
        {"no end marker", good.substr(0, good.size() - 2), 0, 0},
        {"cut inside a segment", good.substr(0, 12), 0, 0},
        {"a segment claiming 64 KiB",
         std::string("\xff\xd8\xff\xe1\xff\xff", 6) + good.substr(2), 0, 0},
        {"a scan before its frame", Jpeg(Scan() + Frame(4, 4) + Scan()), 0, 0},
        {"two frames", Jpeg(Frame(4, 4) + Frame(5000, 5000) + Scan()), 0, 0},
        {"zero width", Jpeg(Frame(0, 4) + Scan()), 0, 0},
        {"no scan", Jpeg(Frame(4, 4)), 0, 0},
        {"start marker only", std::string("\xff\xd8", 2), 0, 0},
        {"a PNG", FakePng::Make(3, 2), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sides = JpegSides(c.bytes);
        ASSERT_EQ(sides.has_value(), c.w != 0);
        if (sides) {
            EXPECT_EQ(*sides, std::make_pair(c.w, c.h));
        }
    }
    // The same bounds as for PNG, checked before decoding.
    FakePng codec;
    Picture p;
    std::string error;
    EXPECT_FALSE(DecodeBounded(codec, Jpeg(Frame(2049, 16) + Scan()), {}, p, error));
    EXPECT_NE(error.find("is over 2048x2048"), std::string::npos) << error;
    EXPECT_EQ(PictureSides(good), std::make_pair(300, 200));
}

// The main-thread queue of a test: jobs post their results here, Await runs them.
class MainQueue {
public:
    MainThreadPost Post() {
        return [this](std::function<void()> t) {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(t));
        };
    }
    bool Await(const std::shared_ptr<PictureJob>& job) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!job->done && std::chrono::steady_clock::now() < end) {
            std::vector<std::function<void()>> tasks;
            {
                std::lock_guard lock(mutex_);
                tasks.swap(queue_);
            }
            for (auto& t : tasks) t();
            std::this_thread::yield();
        }
        return job->done;
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

TEST(Picture, TheWorkerWritesWholeFilesAndReadsThemBackThroughTheMainQueue) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("evolve-picture-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    FakePng codec;
    MainQueue main;
    auto post = main.Post();
    auto await = [&](const std::shared_ptr<PictureJob>& job) { return main.Await(job); };
    PictureWorker worker(codec, post);
    Picture p{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    std::string file = (dir / "Game" / "Game_1.png").string();
    auto write = worker.WriteFile(dir.string(), "Game/Game_1.png", p);
    EXPECT_FALSE(write->done);  // results land only through the queue
    ASSERT_TRUE(await(write));
    EXPECT_TRUE(write->ok) << write->error;
    EXPECT_FALSE(fs::exists(file + ".part"));
    auto read = worker.ReadFile(dir.string(), "Game/Game_1.png");
    ASSERT_TRUE(await(read));
    ASSERT_TRUE(read->ok) << read->error;
    EXPECT_EQ(read->picture.rgba, p.rgba);
    auto missing = worker.ReadFile(dir.string(), "none.png");
    ASSERT_TRUE(await(missing));
    EXPECT_FALSE(missing->ok);
    // A cancelled job never becomes done.
    auto cancelled = worker.Decode(FakePng::Make(1, 1));
    cancelled->Cancel();
    EXPECT_FALSE(await(cancelled));
    fs::remove_all(dir);
}

// A link planted in place of a game's cache folder (or of a cache file) sends nothing outside
// the data folder: the write and the read are refused, and what lies outside stays as it was.
TEST(Picture, ACacheFolderOrFilePlantedAsALinkIsNeverWrittenOrReadThrough) {
    namespace fs = std::filesystem;
    fs::path dir =
        fs::temp_directory_path() / ("evolve-picture-link-" + std::to_string(::getpid()));
    fs::path outside = dir.string() + "-outside";
    fs::remove_all(dir);
    fs::remove_all(outside);
    fs::create_directories(dir / "Other");
    fs::create_directories(outside);
    fs::create_symlink(outside, dir / "Game");
    FakePng codec;
    std::ofstream(outside / "Other_1.png", std::ios::binary) << FakePng::Make(2, 1);
    fs::create_symlink(outside / "Other_1.png", dir / "Other" / "Other_1.png");
    MainQueue main;
    PictureWorker worker(codec, main.Post());

    auto write = worker.WriteFile(dir.string(), "Game/Game_1.png", Picture{1, 1, {1, 2, 3, 4}});
    ASSERT_TRUE(main.Await(write));
    EXPECT_FALSE(write->ok);
    EXPECT_NE(write->error.find("a link"), std::string::npos) << write->error;
    EXPECT_FALSE(fs::exists(outside / "Game_1.png"));
    auto read = worker.ReadFile(dir.string(), "Other/Other_1.png");
    ASSERT_TRUE(main.Await(read));
    EXPECT_FALSE(read->ok);
    EXPECT_NE(read->error.find("a link"), std::string::npos) << read->error;
    fs::remove_all(dir);
    fs::remove_all(outside);
}

}  // namespace
}  // namespace evolve::test
