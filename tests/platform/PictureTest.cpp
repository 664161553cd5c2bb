// Pictures from outside: the file-name rule of the cache, the size checks made before any
// pixel is decoded, and the worker that decodes and writes off the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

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

TEST(Picture, TheWorkerWritesWholeFilesAndReadsThemBackThroughTheMainQueue) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("evolve-picture-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    FakePng codec;
    std::mutex mutex;
    std::vector<std::function<void()>> queue;
    // Called by the worker from its own thread, hence the lock around the queue.
    auto post = [&](std::function<void()> t) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(t));
    };
    // Plays the main thread: runs posted tasks until the job is done, and gives up after two
    // seconds so that a lost result fails the test instead of hanging it.
    auto await = [&](const std::shared_ptr<PictureJob>& job) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!job->done && std::chrono::steady_clock::now() < end) {
            std::vector<std::function<void()>> tasks;
            {
                // The tasks are taken out under the lock but run after it is released, so a task
                // that posts another one cannot deadlock on this mutex.
                std::lock_guard lock(mutex);
                tasks.swap(queue);
            }
            for (auto& t : tasks) t();
            std::this_thread::yield();
        }
        return job->done;
    };
    // Declared after the codec, mutex and queue it uses, so it is destroyed before them.
    PictureWorker worker(codec, post);
    Picture p{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The "Game" folder does not exist yet, so a successful write also shows that the worker
    // creates parent folders.
    std::string file = (dir / "Game" / "Game_1.png").string();
    auto write = worker.WriteFile(file, p);
    // Holds however fast the worker is, because queued tasks run nowhere but inside await.
    EXPECT_FALSE(write->done);  // results land only through the queue
    ASSERT_TRUE(await(write));
    EXPECT_TRUE(write->ok) << write->error;
    EXPECT_FALSE(fs::exists(file + ".part"));
    auto read = worker.ReadFile(file);
    ASSERT_TRUE(await(read));
    ASSERT_TRUE(read->ok) << read->error;
    EXPECT_EQ(read->picture.rgba, p.rgba);
    auto missing = worker.ReadFile((dir / "none.png").string());
    ASSERT_TRUE(await(missing));
    EXPECT_FALSE(missing->ok);
    // A cancelled job never becomes done.
    auto cancelled = worker.Decode(FakePng::Make(1, 1));
    cancelled->Cancel();
    // This wait runs for the full two seconds, since the job is expected not to finish.
    EXPECT_FALSE(await(cancelled));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace evolve::test
