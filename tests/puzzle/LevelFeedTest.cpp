// The level feed: the whole document is checked before any key is written, the lenient forms
// of the feed are kept, and the fetcher downloads once per creation through the HTTP client.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FakeHttp.h"
#include "platform/PreferenceStore.h"
#include "platform/Settings.h"
#include "puzzle/BuiltInLevels.h"
#include "puzzle/LevelFeed.h"
#include "puzzle/LevelInfoFetcher.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

// Exercises both ways a feed reaches the preference store: handed straight to Processjson, or
// answered through a fake HTTP client and stored in the frames that follow. FeedWorld serves the
// first way and FetchWorld the second; each creates the fetcher component and runs a frame before
// a test looks at the store. Results are judged key by key, or by comparing the sorted entries
// with those of a store that StoreLevelFeed filled in one go. This total must change together with
// data/levels.json, because the stored count and the parsed built-in feed are both compared with
// it.
constexpr int kBuiltInLevels = 20;  // data/levels.json

// Two levels, the second with two pieces: every key of the layout appears.
constexpr const char* kGoodFeed = R"([
  {"id": "Start", "level": 1,
   "puzzle": {"indices": [{"row": 0, "column": 0}, {"row": 1, "column": 1}]},
   "pieces": [{"indices": [{"row": 0, "column": 0}, {"row": 1, "column": 1}]}]},
  {"id": 7, "level": "2", "extra": true,
   "puzzle": {"indices": [{"row": "3", "column": -2}]},
   "pieces": [{"indices": [{"row": 5, "column": "0"}]}, {"indices": []}]}
])";

// Sorted by key name, so that two stores filled in a different order still compare equal. The
// values take part in the comparison too, so a key with a changed value counts as a difference.
std::vector<std::pair<std::string, PreferenceStore::Value>> Entries(const PreferenceStore& p) {
    auto e = p.Entries();
    std::sort(e.begin(), e.end());
    return e;
}

// `levels` levels of `cells` board cells each and no pieces: 4 + 2 x cells keys a level.
std::string BoardFeed(int levels, int cells) {
    std::string feed = "[";
    for (int i = 0; i < levels; ++i) {
        // The comma goes before each element but the first, which keeps the array valid JSON for
        // any count. The std::string wrapper is needed because two character pointers cannot be
        // joined with +.
        feed += std::string(i ? "," : "") + R"({"id":"L","level":1,"puzzle":{"indices":[)";
        for (int j = 0; j < cells; ++j) feed += std::string(j ? "," : "") + R"({"row":1,"column":2})";
        feed += R"(]},"pieces":[]})";
    }
    return feed + "]";
}

// Feeds go in through Processjson here. The constructor runs one frame, so the component has
// started before a test uses it, and leaves levelcount as the one key that the feeds then
// overwrite.
struct FeedWorld : TestWorld {
    LevelInfoFetcher* fetcher = nullptr;
    FeedWorld() {
        // No HTTP client here: the component must not fetch, only process. The store has
        // heard from a server before, so the built-in levels stay out of it.
        prefs.SetInt("levelcount", 0);
        fetcher = engine.CreateObject("LevelInfoFetcher")->AddComponent<LevelInfoFetcher>();
        Frame();
    }
};

TEST(LevelFeed, AGoodFeedWritesEveryKeyOfTheLayoutAndLogsThePieceCounts) {
    FeedWorld w;
    LogCapture log;
    // Processjson stores the whole feed before it returns, so the checks below need no frame in
    // between. The download path differs: it spreads a large feed over many frames.
    ASSERT_TRUE(w.fetcher->Processjson(kGoodFeed));
    PreferenceStore& p = w.prefs;
    EXPECT_EQ(p.GetInt("levelcount"), 2);
    EXPECT_EQ(p.GetString("level0id"), "Start");
    EXPECT_EQ(p.GetInt("level0level"), 1);
    EXPECT_EQ(p.GetInt("level0puzzleCount"), 2);
    EXPECT_EQ(p.GetInt("level0puzzle1row"), 1);
    EXPECT_EQ(p.GetInt("level0puzzle1column"), 1);
    EXPECT_EQ(p.GetInt("level0piecesCount"), 1);
    EXPECT_EQ(p.GetInt("level0piece0indiceCount"), 2);
    EXPECT_EQ(p.GetInt("level0piece0indice1row"), 1);
    // The lenient forms: a numeric id is stored as its text, digit strings as numbers.
    EXPECT_EQ(p.GetString("level1id"), "7");
    EXPECT_EQ(p.GetInt("level1level"), 2);
    EXPECT_EQ(p.GetInt("level1puzzle0row"), 3);
    EXPECT_EQ(p.GetInt("level1puzzle0column"), -2);
    EXPECT_EQ(p.GetInt("level1piece0indice0column"), 0);
    // GetInt gives 0 above, which a missing key might also give, so the key's presence is checked
    // separately. The feed's \"0\" must be stored as a real number.
    EXPECT_TRUE(p.HasKey("level1piece0indice0column"));
    // The second piece has no cells: its count is still written, as 0, but no cell keys follow it.
    EXPECT_EQ(p.GetInt("level1piece1indiceCount"), 0);
    EXPECT_FALSE(p.HasKey("level1piece1indice0row"));
    EXPECT_TRUE(log.Contains({"pieces1"}));
    EXPECT_TRUE(log.Contains({"pieces2"}));
}

TEST(LevelFeed, EdgeFeedsEmptyArrayEmptyBoardAndTwoDigitLevelIndices) {
    FeedWorld w;
    LogCapture log;
    ASSERT_TRUE(w.fetcher->Processjson("[]"));
    EXPECT_EQ(w.prefs.GetInt("levelcount"), 0);
    // Only levelcount is left, so an empty array is a valid feed that stores a count of 0 and
    // nothing else.
    EXPECT_EQ(w.prefs.Size(), 1u);

    std::string feed = "[";
    for (int i = 0; i < 13; ++i) {
        feed += std::string(i ? "," : "") + R"({"id":"L","level":)" + std::to_string(i + 1) +
                R"(,"puzzle":{"indices":[]},"pieces":[]})";
    }
    // The loop gave 13 levels with indices 0 to 12; this one is index 13 and the only one with a
    // board cell. Its row is found under level13puzzle0row, which shows that two-digit indices
    // form proper keys.
    feed += R"(,{"id":"L","level":14,"puzzle":{"indices":[{"row":9,"column":4}]},"pieces":[]}])";
    ASSERT_TRUE(w.fetcher->Processjson(feed));
    EXPECT_EQ(w.prefs.GetInt("level0puzzleCount"), 0);
    EXPECT_FALSE(w.prefs.HasKey("level0puzzle0row"));
    EXPECT_EQ(w.prefs.GetInt("level12piecesCount"), 0);
    EXPECT_EQ(w.prefs.GetInt("level13puzzle0row"), 9);
    EXPECT_TRUE(log.Contains({"pieces0"}));
}

TEST(LevelFeed, ANewFeedRemovesTheKeysAnEarlierOneLeftBeyondItsCounts) {
    FeedWorld w;
    ASSERT_TRUE(w.fetcher->Processjson(kGoodFeed));
    // Keys that only look like the layout's are not the feed's, and stay.
    for (const char* other : {"currentLevel", "level1bonus", "level01id", "levelcountX"})
        w.prefs.SetInt(other, 5);
    // One level with one board cell and no pieces makes 7 keys: levelcount, then id, level,
    // puzzleCount, piecesCount and the cell's row and column. The good feed before it had a second
    // level, a second board cell and pieces, so there are leftovers of each kind to remove.
    const std::string shorter =
        R"([{"id":"Only","level":1,"puzzle":{"indices":[{"row":4,"column":4}]},"pieces":[]}])";
    ASSERT_TRUE(w.fetcher->Processjson(shorter));
    EXPECT_EQ(w.prefs.GetInt("levelcount"), 1);
    EXPECT_EQ(w.prefs.GetString("level0id"), "Only");
    EXPECT_EQ(w.prefs.GetInt("level0puzzle0row"), 4);
    for (const char* gone : {"level1id", "level1level", "level1puzzleCount", "level1puzzle0row",
                             "level1piece1indiceCount", "level1piece0indice0column",
                             "level0puzzle1row", "level0puzzle1column", "level0piece0indiceCount",
                             "level0piece0indice1row"})
        EXPECT_FALSE(w.prefs.HasKey(gone)) << gone;
    for (const char* kept : {"currentLevel", "level1bonus", "level01id", "levelcountX"})
        EXPECT_EQ(w.prefs.GetInt(kept), 5) << kept;
    // The store holds exactly what a fresh one would after the shorter feed, plus the rest.
    FeedWorld fresh;
    ASSERT_TRUE(fresh.fetcher->Processjson(shorter));
    // The 4 are the look-alike keys set above. A larger difference would mean that a key of the
    // earlier feed survived under a name not listed here.
    EXPECT_EQ(w.prefs.Size(), fresh.prefs.Size() + 4);
}

TEST(LevelFeed, FeedsThatChangeBetweenStartsDoNotGrowTheFile) {
    LogCapture quiet;
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("evolve-feeds-" + std::to_string(::getpid()));
    // A process id can come round again, so a directory left by an earlier run is cleared first;
    // its rows would otherwise count in the first start.
    fs::remove_all(dir);
    // Two feeds of one size, shaped differently: one many-celled piece, or many pieces.
    auto feed = [](int pieces, int cells) {
        std::string f = "[";
        for (int i = 0; i < 20; ++i) {
            f += std::string(i ? "," : "") + R"({"id":"L","level":1,"puzzle":{"indices":[]},"pieces":[)";
            for (int j = 0; j < pieces; ++j) {
                f += std::string(j ? "," : "") + R"({"indices":[)";
                for (int k = 0; k < cells; ++k)
                    f += std::string(k ? "," : "") + R"({"row":1,"column":2})";
                f += "]}";
            }
            f += "]}";
        }
        return f + "]";
    };
    // One entry for each start. Even starts store 2 pieces of 32 cells a level and odd ones 32
    // pieces of 2 cells. Both have 64 piece cells a level, but their keys mostly differ, so
    // without removal the third start would also hold the second's keys.
    size_t rows[4] = {};
    for (int start = 0; start < 4; ++start) {
        PreferenceStore prefs(dir.string());
        std::string error;
        auto levels = ParseLevelFeed(start % 2 ? feed(32, 2) : feed(2, 32), error);
        ASSERT_TRUE(levels) << error;
        StoreLevelFeed(prefs, *levels);
        ASSERT_TRUE(prefs.Save());
        // The size is read from a second store opened on the same directory, so it counts what was
        // saved to disk and not what the first store holds in memory.
        PreferenceStore reopened(dir.string());
        rows[start] = reopened.Size();
    }
    // Only starts of the same shape are compared. The two shapes differ in size by themselves,
    // since each piece adds an indiceCount key: 40 of them over 20 levels in one, 640 in the
    // other.
    EXPECT_EQ(rows[2], rows[0]);
    EXPECT_EQ(rows[3], rows[1]);
    fs::remove_all(dir);
}

TEST(LevelFeed, TheWriterStoresInBoundedStepsAndEndsWithTheSameStore) {
    LogCapture quiet;
    std::string error;
    const std::string big = BoardFeed(40, 100);
    auto levels = ParseLevelFeed(big, error);
    ASSERT_TRUE(levels) << error;
    auto earlier = ParseLevelFeed(kGoodFeed, error);
    ASSERT_TRUE(earlier) << error;

    PreferenceStore whole, sliced;
    // Both stores begin with the same earlier feed, whose piece keys the new feed does not have.
    // This gives the writer something to remove after its last level.
    for (PreferenceStore* p : {&whole, &sliced}) StoreLevelFeed(*p, *earlier);
    StoreLevelFeed(whole, *levels);
    LevelFeedWriter writer(*levels);
    size_t steps = 0;
    // Step returns true once all is done, so the loop body sees just the unfinished states. The
    // levelcount check there matters to readers of the store: the new count must not appear before
    // the levels it covers.
    while (!writer.Step(sliced, 500)) {
        ++steps;
        // Until every level is written the count is the earlier feed's; then the removals.
        EXPECT_EQ(sliced.GetInt("levelcount"), writer.Removing() ? 40 : 2);
        // Stops the test if the writer makes no progress, which would otherwise loop without end.
        ASSERT_LT(steps, 100u);
    }
    // A step goes on to another level while it is below 500 keys: 204, 408, then 612, so it takes
    // 3 levels. 13 steps write 39 levels and a 14th the last one; the bound leaves a little room.
    EXPECT_GE(steps, 12u);  // 40 levels of 204 keys, whole levels while under 500 a step
    EXPECT_EQ(Entries(sliced), Entries(whole));
}

// Each bad feed names its first fault and leaves the stored feed exactly as it was.
TEST(LevelFeed, ABadFeedIsRefusedWholeWithItsFirstFaultNamed) {
    // Puts a sound level at index 0 and the faulty one at index 1, so the expected messages say
    // \"level 1\". It also shows that a good first level is not stored when a later one fails.
    auto level = [](const std::string& body) {
        return R"([{"id":"ok","level":1,"puzzle":{"indices":[]},"pieces":[]},)" + body + "]";
    };
    std::string manyCells = R"({"id":"x","level":2,"puzzle":{"indices":[)";
    for (int i = 0; i < 257; ++i) manyCells += std::string(i ? "," : "") + R"({"row":0,"column":0})";
    manyCells += R"(]},"pieces":[]})";
    std::string manyLevels = "[";
    // The elements are bare zeros, which would each fail as \"not an object\". The expected fault
    // is the count, so the number of levels has to be checked before the levels themselves.
    for (int i = 0; i < 1001; ++i) manyLevels += std::string(i ? "," : "") + "0";
    manyLevels += "]";
    std::string manyPieces = R"({"id":"x","level":2,"puzzle":{"indices":[]},"pieces":[)";
    // 33 pieces is one past the limit: the test of changing feeds above stores levels with 32.
    for (int i = 0; i < 33; ++i) manyPieces += std::string(i ? "," : "") + R"({"indices":[]})";
    manyPieces += "]}";
    struct Case {
        std::string name, feed, fault;
    } cases[] = {
        {"not json", "[{", "not valid JSON"},
        {"not an array", R"({"levels":[]})", "not a JSON array"},
        {"too large", std::string((1 << 20) + 1, ' '), "more than 1 MiB"},
        {"too many levels", manyLevels, "more than 1000"},
        {"level not an object", level("3"), "level 1: is not an object"},
        {"missing id", level(R"({"level":2,"puzzle":{"indices":[]},"pieces":[]})"),
         "level 1: id is missing"},
        {"id of a bad kind", level(R"({"id":[1],"level":2,"puzzle":{"indices":[]},"pieces":[]})"),
         "level 1: id is not a text"},
        {"long id",
         level(R"({"id":")" + std::string(257, 'a') +
               R"(","level":2,"puzzle":{"indices":[]},"pieces":[]})"),
         "level 1: id is longer than 256"},
        {"level not a number", level(R"({"id":"x","level":"two","puzzle":{"indices":[]},"pieces":[]})"),
         "level 1: level is not a whole number"},
        {"level a fraction", level(R"({"id":"x","level":2.5,"puzzle":{"indices":[]},"pieces":[]})"),
         "level 1: level is not a whole number"},
        {"level beyond 32 bits",
         level(R"({"id":"x","level":4294967296,"puzzle":{"indices":[]},"pieces":[]})"),
         "level 1: level is out of range"},
        {"null puzzle", level(R"({"id":"x","level":2,"puzzle":null,"pieces":[]})"),
         "level 1: puzzle is not an object"},
        {"missing pieces", level(R"({"id":"x","level":2,"puzzle":{"indices":[]}})"),
         "level 1: pieces is missing"},
        {"board cell without a column",
         level(R"({"id":"x","level":2,"puzzle":{"indices":[{"row":1}]},"pieces":[]})"),
         "level 1: puzzle.indices[0].column is missing"},
        {"row beyond the bounds",
         level(R"({"id":"x","level":2,"puzzle":{"indices":[{"row":1001,"column":0}]},"pieces":[]})"),
         "level 1: puzzle.indices[0].row 1001 is beyond"},
        {"too many board cells", "[" + manyCells + "]", "level 0: puzzle.indices has 257 cells"},
        {"too many pieces", "[" + manyPieces + "]", "level 0: pieces has 33 pieces"},
        {"piece cell with a text row",
         level(R"({"id":"x","level":2,"puzzle":{"indices":[]},"pieces":[{"indices":[{"row":0,"column":0}]},{"indices":[{"row":"1a","column":0}]}]})"),
         "level 1: pieces[1].indices[0].row is not a whole number"},
        {"piece not an object",
         level(R"({"id":"x","level":2,"puzzle":{"indices":[]},"pieces":[null]})"),
         "level 1: pieces[0] is not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedWorld w;
        // A stored feed has to be there first, or a refusal that wiped or half replaced it would
        // go unnoticed.
        ASSERT_TRUE(w.fetcher->Processjson(kGoodFeed));
        auto before = Entries(w.prefs);
        // Capture starts after the good feed is stored, so its piece-count lines stay out of the
        // single line expected below.
        LogCapture log;
        EXPECT_FALSE(w.fetcher->Processjson(c.feed));
        EXPECT_EQ(Entries(w.prefs), before);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains({"ERROR: ", c.fault})) << log.Lines()[0];
    }
}

struct FetchWorld : TestWorld {
    FakeHttp http;
    Settings settings;
    FetchWorld() {
        settings.levelServer = "127.0.0.1:45678";
        // The interface type is given explicitly, as deduction from the pointer would pick
        // FakeHttp instead of the HttpClient type.
        engine.SetService<HttpClient>(&http);
        engine.SetService(&settings);
    }
    // Call this after the settings and stored keys are in place: its frame starts the component,
    // which by then has decided on the built-in levels and on the download.
    SceneObject* Fetcher() {
        SceneObject* o = engine.CreateObject("LevelInfoFetcher");
        o->AddComponent<LevelInfoFetcher>();
        Frame();
        return o;
    }
};

TEST(LevelInfoFetcher, FetchesTheLevelServersApiOnceAndStoresTheAnswer) {
    FetchWorld w;
    w.Fetcher();
    w.Frames(3);
    // Three further frames without an answer must not lead to a second request.
    ASSERT_EQ(w.http.calls.size(), 1u);
    EXPECT_EQ(w.http.calls[0].url, "http://127.0.0.1:45678/api");
    EXPECT_EQ(w.http.calls[0].options.maxBodyBytes, size_t(1) << 20);
    // The built-in levels until the answer, which replaces them.
    EXPECT_EQ(w.prefs.GetInt("levelcount"), kBuiltInLevels);
    w.http.Answer(0, FakeHttp::Body(kGoodFeed));
    w.Frame();
    EXPECT_EQ(w.prefs.GetInt("levelcount"), 2);
    EXPECT_EQ(w.prefs.GetString("level0id"), "Start");
}

TEST(LevelInfoFetcher, ALargeFeedIsStoredAFewThousandKeysAStepNeverInOneFrame) {
    LogCapture quiet;
    // 200 levels of 100 board cells: 40,800 keys (the largest legal feed has some 93,000).
    const std::string big = BoardFeed(200, 100);
    FetchWorld w;
    w.Fetcher();
    w.Frame();
    w.http.Answer(0, FakeHttp::Body(big));
    // The starting size already includes the built-in levels. The sizes are unsigned, so a frame
    // that shrank the store during this loop would wrap to a huge growth and fail the bound below.
    size_t before = w.prefs.Size(), mostInAFrame = 0;
    int frames = 0;
    while (w.prefs.GetInt("levelcount") != 200 && frames < 2000) {
        w.Frame();
        ++frames;
        mostInAFrame = std::max(mostInAFrame, w.prefs.Size() - before);
        before = w.prefs.Size();
    }
    ASSERT_EQ(w.prefs.GetInt("levelcount"), 200);
    // The extra 204 is one level of this feed, 4 + 2 x 100 keys, since a step finishes the level
    // it has begun. Values written over existing built-in keys do not change the size and so are
    // not counted.
    EXPECT_LE(mostInAFrame, LevelInfoFetcher::kKeysPerStep + 204);
    // At most kKeysPerSecond keys a second of game time.
    EXPECT_GE(w.engine.Time().time, 40'800 / LevelInfoFetcher::kKeysPerSecond - 1);
    PreferenceStore whole;
    std::string error;
    StoreLevelFeed(whole, *ParseLevelFeed(big, error));
    // Then the built-in levels' pieces beyond the new counts leave, a few a step.
    for (; w.prefs.Size() > whole.Size() && frames < 4000; ++frames) {
        w.Frame();
        // Here the store may only shrink. Growth would wrap the unsigned difference and fail, and
        // both loops share the frame counter, so a removal that stalls ends at 4000 frames and
        // shows in the last comparison.
        EXPECT_LE(before - w.prefs.Size(), size_t(LevelInfoFetcher::kRemovalsPerStep));
        before = w.prefs.Size();
    }
    EXPECT_EQ(Entries(w.prefs), Entries(whole));
}

TEST(LevelInfoFetcher, AFailedDownloadLogsOneErrorLineAndKeepsTheStoredFeed) {
    FetchWorld w;
    // A count already in the store keeps the built-in levels out, so a 5 at the end proves that
    // the failure left the store alone.
    w.prefs.SetInt("levelcount", 5);
    w.Fetcher();
    LogCapture log;
    // The error text carries a control character and a line break, as text from outside might. The
    // line break must not reach the log, where it would split one message into two.
    w.http.Answer(0, FakeHttp::Failure("HTTP 500\x01\n", 500));
    w.Frames(2);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("ERROR: HTTP 500", 0), 0u) << log.Lines()[0];
    EXPECT_EQ(log.Lines()[0].find('\n'), std::string::npos);
    EXPECT_EQ(w.prefs.GetInt("levelcount"), 5);
}

TEST(LevelInfoFetcher, LeavingTheSceneCancelsTheDownloadAndDropsItsAnswer) {
    FetchWorld w;
    SceneObject* o = w.Fetcher();
    w.engine.Destroy(o);
    w.Frame();
    ASSERT_EQ(w.http.calls.size(), 1u);
    // The fake keeps its own shared pointer to each request, so the flag can still be read after
    // the component is gone. Answer returns early for a cancelled request, and the count therefore
    // stays at the built-in one.
    EXPECT_TRUE(w.http.calls[0].request->cancelled);
    w.http.Answer(0, FakeHttp::Body(kGoodFeed));
    w.Frames(2);
    EXPECT_EQ(w.prefs.GetInt("levelcount"), kBuiltInLevels);
}

TEST(LevelInfoFetcher, WithoutAnHttpClientItSaysSoOnceAndStoresNothing) {
    TestWorld w;
    w.prefs.SetInt("levelcount", 3);
    LogCapture log;
    w.engine.CreateObject("LevelInfoFetcher")->AddComponent<LevelInfoFetcher>();
    // Several frames run to show that the message is not repeated in each of them. The stored
    // count of 3 keeps the built-in levels out, which leaves one key at the end.
    w.Frames(3);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains({"no HTTP client"}));
    EXPECT_EQ(w.prefs.Size(), 1u);
}

// The shipped levels are built in: a store with no levels gets them, so the puzzle plays
// with no level server; a store that holds levels (even none, as a server may send) keeps
// them; a level server switched off is never asked.
struct BuiltInCase {
    const char* name;
    int storedCount;  // -1: no "levelcount" key
    const char* levelServer;
    int expectedCount;
    size_t expectedCalls;
};

class BuiltInLevels : public ::testing::TestWithParam<BuiltInCase> {};

TEST_P(BuiltInLevels, AreStoredOnlyWhenTheStoreHoldsNoLevels) {
    const BuiltInCase& c = GetParam();
    FetchWorld w;
    w.settings.levelServer = c.levelServer;
    // A stored 0 and a missing key are different cases: with 0 the store counts as having heard
    // from a server and stays empty, while without the key it receives the built-in levels.
    if (c.storedCount >= 0) w.prefs.SetInt("levelcount", c.storedCount);
    w.Fetcher();
    w.Frames(3);
    EXPECT_EQ(w.prefs.GetInt("levelcount"), c.expectedCount);
    EXPECT_EQ(w.http.calls.size(), c.expectedCalls);
    // Cases with another count hold no level keys to look at. A new case must not use 20 as its
    // own stored count, or it would be taken for the built-in levels here.
    if (c.expectedCount == kBuiltInLevels) {
        EXPECT_EQ(w.prefs.GetString("level0id"), "First Steps");
        EXPECT_EQ(w.prefs.GetString("level19id"), "The Great Hive");
        EXPECT_EQ(w.prefs.GetInt("level19level"), 20);
    }
}

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    LevelInfoFetcher, BuiltInLevels,
    ::testing::Values(BuiltInCase{"FirstStartServerOff", -1, "", kBuiltInLevels, 0},
                      BuiltInCase{"FirstStartServerSet", -1, "127.0.0.1:45678", kBuiltInLevels, 1},
                      BuiltInCase{"StoredLevelsServerOff", 4, "", 4, 0},
                      BuiltInCase{"AnEmptyFeedIsKept", 0, "127.0.0.1:45678", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelInfoFetcher, TheBuiltInFeedIsTheShippedFileAndPassesTheChecks) {
    // Opened in binary so that line endings are not translated: the built-in text must match the
    // file byte for byte. A change to the file therefore has to reach the built-in copy as well.
    std::ifstream in(std::string(EVOLVE_SOURCE_DIR) + "/data/levels.json", std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(BuiltInLevelFeed(), file.str());
    std::string error;
    auto levels = ParseLevelFeed(BuiltInLevelFeed(), error);
    ASSERT_TRUE(levels) << error;
    EXPECT_EQ(levels->size(), size_t(kBuiltInLevels));
}

}  // namespace
}  // namespace evolve::test
