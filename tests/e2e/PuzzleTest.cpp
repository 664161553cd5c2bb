// The hexagon puzzle through the real binary and the real level server: the main scene stores
// the feed, the play button opens the puzzle, a level is played the way a person does it, and
// home brings the board back as it was; the built-in player solves every shipped level.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "E2E.h"
#include "support/DevServer.h"

namespace evolve::e2e {
namespace {

using nlohmann::json;

// Home is scene 0, the loading screen, which hands over to the main scene after 3 s.
const std::string kToMainScene = "wait 3.5\n";

// Two levels of our own: three cells for a pair and a single, then a final one of two singles.
const char* kFeed = R"([
  {"id": "Pair", "level": 1,
   "puzzle": {"indices": [{"row": 0, "column": 0}, {"row": 0, "column": 1}, {"row": 2, "column": 0}]},
   "pieces": [{"indices": [{"row": 0, "column": 0}, {"row": 0, "column": 1}]},
              {"indices": [{"row": 2, "column": 0}]}]},
  {"id": "Last", "level": "2",
   "puzzle": {"indices": [{"row": 0, "column": 0}, {"row": 0, "column": 1}]},
   "pieces": [{"indices": [{"row": 0, "column": 0}]}, {"indices": [{"row": 0, "column": 1}]}]}
])";

struct P {
    double x, y;
};

std::string At(P p) {
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

// A board cell's place on the honeycomb.
P Board(int row, int column) {
    return {15.0 * column - (row % 2 == 1 ? 7.5 : 0.0), -4.25 * row};
}

json Find(const json& snap, const std::string& name, const std::string& parent) {
    for (const json& o : snap.at("objects")) {
        if (o.at("name") == name && o.at("parent") == parent) return o;
    }
    return json();
}

P Position(const json& o) {
    return {o.at("position")[0].get<double>(), o.at("position")[1].get<double>()};
}

// The vehicles on the board by level, pool by pool.
std::map<std::string, int> Vehicles(const json& snap) {
    std::map<std::string, int> out;
    static const std::regex pool("Pool[1-5]"), level("[0-9]+");
    for (const json& o : snap.at("objects")) {
        if (!o.at("parent").is_string() || !o.at("active").get<bool>()) continue;
        std::string parent = o.at("parent"), tag = o.at("tag");
        if (std::regex_match(parent, pool) && std::regex_match(tag, level))
            ++out[parent + " level " + tag];
    }
    return out;
}

// Headless frames run far faster than the wall clock the download lives on, so a short run may
// end before the feed has come: run the main scene until a run has stored it.
bool StoreFeed(const DataDir& dir, const std::string& net, long long levels) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        Result r = RunScript(dir, "wait 3.5\nwait 30\n", net);
        if (r.exitCode != 0) return false;
        auto prefs = ReadPrefs(dir);
        auto it = prefs.find("levelcount");
        if (it == prefs.end()) continue;
        if (levels < 0 ? std::get<long long>(it->second) > 0 : it->second == Stored(levels))
            return true;
    }
    return false;
}

void ExpectNear(P a, P b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 0.01) << what;
    EXPECT_NEAR(a.y, b.y, 0.01) << what;
}

TEST(Puzzle, PlayFromTheMainSceneThroughBothLevelsAndBackHomeToTheSameBoard) {
    DataDir dir;
    { std::ofstream(dir.File("levels.json")) << kFeed; }
    test::DevServerOptions options;
    options.levelsFile = dir.File("levels.json");
    test::DevServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    const std::string net = "--level-server " + server.LevelHost();
    auto dump = [&](const char* name) { return "dump " + dir.File(name) + "\n"; };
    ASSERT_TRUE(StoreFeed(dir, net, 2)) << "the main scene never stored the feed";
    std::map<std::string, Stored> stored = ReadPrefs(dir);
    EXPECT_EQ(stored.at("level1id"), Stored("Last"));
    EXPECT_EQ(stored.at("level1level"), Stored(2LL));
    EXPECT_EQ(stored.at("level0piece0indice1column"), Stored(1LL));

    // Where the pieces of each level lie when it opens.
    Result first = RunScript(dir,
                             "pref-int maxLevel 12\npref-int objectCount3 2\npref-int objectCount12 1\n" +
                                 kToMainScene + "click PlayButton\nwait 0.5\n" +
                                 dump("layout0.json") + "click HomeButton\n" + kToMainScene +
                                 "pref-int currentLevel 1\nclick PlayButton\nwait 0.5\n" +
                                 dump("layout1.json") + "pref-int currentLevel 0\n",
                             net);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    json layout0 = ReadJson(dir.File("layout0.json")), layout1 = ReadJson(dir.File("layout1.json"));
    ASSERT_FALSE(Find(layout0, "0,0", "piece0").is_null()) << "no puzzle opened";
    ASSERT_FALSE(Find(layout1, "0,1", "piece1").is_null()) << "the final level did not open";
    const P pair = Position(Find(layout0, "0,0", "piece0"));
    const P one = Position(Find(layout0, "2,0", "piece1"));
    const P oneStart = Position(Object(layout0, "piece1"));
    const P lastA = Position(Find(layout1, "0,0", "piece0"));
    const P lastB = Position(Find(layout1, "0,1", "piece1"));

    std::string script =
        // A merge on the board just before leaving it: the scene change has to keep it.
        kToMainScene + "drag-tag 3 0 1\nframes 1\n" + dump("main.json") +
        "click PlayButton\nwait 0.5\n" + dump("start.json") +
        // The pair onto its two cells, then the single onto a covered cell and off the board.
        "drag " + At(pair) + " " + At(Board(0, 0)) + "\n" + dump("placed.json") + "drag " +
        At(one) + " " + At(Board(0, 1)) + "\nwait 1\n" + dump("covered.json") + "drag " +
        At(one) + " 40 20\nwait 1\n" + dump("offboard.json") +
        // The placed pair picked up again, held away from the board, and put back.
        "press " + At(Board(0, 0)) + "\nframes 1\nmove 20 -40\nframes 2\n" + dump("lifted.json") +
        "move " + At(Board(0, 0)) + "\nframes 1\nrelease\nframes 1\n" + "drag " + At(one) + " " +
        At(Board(2, 0)) + "\n" + dump("solved.json") +
        // On to the final level, solved too; restart replays it; home goes back to the board.
        "click PlayNextBtn\nwait 0.5\n" + dump("final.json") + "drag " + At(lastA) + " " +
        At(Board(0, 0)) + "\ndrag " + At(lastB) + " " + At(Board(0, 1)) + "\n" +
        dump("final-solved.json") + "click RestartButton\nwait 0.5\n" + dump("restarted.json") +
        "click HomeButton\n" + kToMainScene + dump("home.json");
    Result second = RunScript(dir, script, net);
    ASSERT_EQ(second.exitCode, 0) << second.err;

    json main = ReadJson(dir.File("main.json"));
    EXPECT_EQ(main.at("scene").at("name"), "MainScene");
    ASSERT_EQ(Vehicles(main).size(), 2u);
    ASSERT_EQ(WithTag(main, "3").size(), 0u) << "the two level 3 vehicles did not merge";
    ASSERT_EQ(WithTag(main, "4").size(), 1u);

    json start = ReadJson(dir.File("start.json"));
    EXPECT_EQ(start.at("scene").at("buildIndex"), 1);
    EXPECT_EQ(Text(start, "CurrentLevelText"), "Pair");
    EXPECT_EQ(WithTag(start, "empty").size(), 3u);
    EXPECT_FALSE(Active(start, "EndLevel"));

    json placed = ReadJson(dir.File("placed.json"));
    EXPECT_EQ(Object(placed, "piece0").at("tag"), "placed");
    ExpectNear(Position(Object(placed, "piece0")), {0, 0}, "the placed pair sits at the origin");
    EXPECT_EQ(Find(placed, "0,1", "piece0slot").value("tag", ""), "filled");
    EXPECT_EQ(WithTag(placed, "empty").size(), 1u);

    for (const char* name : {"covered.json", "offboard.json"}) {
        json back = ReadJson(dir.File(name));
        EXPECT_EQ(Object(back, "piece1").at("tag"), "holdable") << name;
        ExpectNear(Position(Object(back, "piece1")), oneStart, std::string(name) + ": slid back");
        EXPECT_EQ(WithTag(back, "empty").size(), 1u) << name;
    }

    json lifted = ReadJson(dir.File("lifted.json"));
    EXPECT_TRUE(Object(lifted, "piece0slot").is_null());
    EXPECT_EQ(WithTag(lifted, "empty").size(), 3u);
    EXPECT_EQ(Find(lifted, "0,0", "boardParent").value("tag", ""), "empty");

    json solved = ReadJson(dir.File("solved.json"));
    EXPECT_TRUE(WithTag(solved, "empty").empty());
    EXPECT_TRUE(Active(solved, "EndLevel"));
    EXPECT_TRUE(Active(solved, "PlayNextBtn"));
    EXPECT_TRUE(std::regex_match(Text(solved, "SecondsText"), std::regex("in [0-9]+ seconds")))
        << Text(solved, "SecondsText");
    EXPECT_EQ(Text(solved, "SecondsText"), "in " + Text(solved, "Timer") + " seconds");
    EXPECT_EQ(solved.at("prefs").at("currentLevel"), 1);

    EXPECT_EQ(Text(ReadJson(dir.File("final.json")), "CurrentLevelText"), "Last (Final)");
    json finalSolved = ReadJson(dir.File("final-solved.json"));
    EXPECT_TRUE(Active(finalSolved, "EndLevel"));
    EXPECT_FALSE(Active(finalSolved, "PlayNextBtn"));
    EXPECT_EQ(finalSolved.at("prefs").at("currentLevel"), 2);
    EXPECT_NE(second.err.find("current:1"), std::string::npos);
    EXPECT_NE(second.err.find("count:2"), std::string::npos);

    json restarted = ReadJson(dir.File("restarted.json"));
    EXPECT_EQ(restarted.at("prefs").at("currentLevel"), 1);
    EXPECT_EQ(Text(restarted, "CurrentLevelText"), "Last (Final)");
    EXPECT_FALSE(Active(restarted, "EndLevel"));
    EXPECT_EQ(WithTag(restarted, "empty").size(), 2u);

    json home = ReadJson(dir.File("home.json"));
    EXPECT_EQ(home.at("scene").at("name"), "MainScene");
    EXPECT_EQ(Vehicles(home), Vehicles(main));
    EXPECT_EQ(home.at("prefs").at("objectCount3"), 0);
    EXPECT_EQ(home.at("prefs").at("objectCount4"), 1);
    EXPECT_EQ(home.at("prefs").at("objectCount12"), 1);
}

// --download-timeout, which the browser tests also use: a silent level server ends in one line
// at that time instead of at thirty seconds, and the stored levels stay.
TEST(Puzzle, ASilentLevelServerEndsInOneLineAtTheDownloadTimeOut) {
    DataDir dir;
    test::DevServerOptions options;
    options.misbehave = {"silent"};
    test::DevServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    Result r = RunScript(dir, kToMainScene + "sleep 2\nframes 5\n",
                         "--level-server " + server.LevelHost() + " --download-timeout 0.5");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    size_t errors = 0;
    for (size_t at = r.err.find("ERROR"); at != std::string::npos; at = r.err.find("ERROR", at + 1))
        ++errors;
    EXPECT_EQ(errors, 1u) << r.err;
    EXPECT_NE(r.err.find("ERROR: timed out after 0.5 s\n"), std::string::npos) << r.err;
    // The shipped levels, stored at the first start, are what the store has.
    EXPECT_EQ(ReadPrefs(dir).at("level0id"), Stored("First Steps"));
}

TEST(Puzzle, TheBuiltInPlayerSolvesEveryShippedLevelInOneRun) {
    DataDir dir;
    test::DevServer server;  // the shipped levels
    ASSERT_TRUE(server.Running()) << server.Error();
    const std::string net = "--level-server " + server.LevelHost();
    ASSERT_TRUE(StoreFeed(dir, net, -1)) << "the main scene never stored the feed";
    const long long count = std::get<long long>(ReadPrefs(dir).at("levelcount"));

    Result r = RunScript(dir, kToMainScene + "click PlayButton\nwait 400\ndump " +
                                  dir.File("end.json") + "\n",
                         net + " --autoplay");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (long long level = 1; level <= count; ++level) {
        EXPECT_NE(r.out.find("autoplay: puzzle " + std::to_string(level) + " solved in "),
                  std::string::npos)
            << "level " << level;
    }
    EXPECT_NE(r.out.find("autoplay puzzle summary: " + std::to_string(count) + " puzzles solved"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err.find("cannot be solved"), std::string::npos) << r.err;
    json end = ReadJson(dir.File("end.json"));
    EXPECT_EQ(end.at("prefs").at("currentLevel"), count);
    EXPECT_EQ(end.at("scene").at("name"), "MainScene");  // home after the last level
}

}  // namespace
}  // namespace evolve::e2e
