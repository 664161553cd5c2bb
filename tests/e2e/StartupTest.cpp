// The first launch, later launches, a damaged save, the quit sequence and script errors,
// through the real binary.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "E2E.h"
#include "support/DevServer.h"

namespace evolve::e2e {
namespace {

namespace fs = std::filesystem;

// Runs SQL on the data folder's prefs.sqlite3, as a player with sqlite3 could.
int Sql(const DataDir& dir, const std::string& sql) {
    sqlite3* db = nullptr;
    // sqlite3_open creates the file when there is none, so a test can lay down a store of its own
    // before the first launch.
    int rc = sqlite3_open(dir.File("prefs.sqlite3").c_str(), &db);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    // SQLite can hand back a connection even when the open failed, so the close runs on both
    // paths; closing null does nothing.
    sqlite3_close(db);
    return rc;
}

// Holds a connection to prefs.sqlite3 across a launch: SQLite's data version moves on
// exactly when another connection commits, so it tells whether the game wrote anything.
class CommitWatch {
public:
    // Make the watch after the earlier launch has ended and before the one under test: a commit
    // that comes before this first reading goes unseen. Versions can only be compared on one
    // connection, so db_ stays open until the object goes.
    explicit CommitWatch(const DataDir& dir) {
        sqlite3_open(dir.File("prefs.sqlite3").c_str(), &db_);
        start_ = Version();
    }
    ~CommitWatch() { sqlite3_close(db_); }
    bool SawCommit() { return Version() != start_; }

private:
    long Version() {
        sqlite3_stmt* st = nullptr;
        long v = -1;
        if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        // The statement still stands on its row here. An unfinalized statement would make the
        // sqlite3_close in the destructor fail, and finalizing null, after a failed prepare, does
        // nothing.
        sqlite3_finalize(st);
        return v;
    }
    sqlite3* db_ = nullptr;
    long start_ = -1;
};

// Sets an environment variable for the life of the object.
class EnvVarForTest {
public:
    EnvVarForTest(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // survive a change of the environment.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvVarForTest() {
        // A variable that was unset or empty before ends up removed.
        if (old_.empty())
            unsetenv(name_);
        else
            setenv(name_, old_.c_str(), 1);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* name_;
    std::string old_;
};

// Reads in binary mode so that the bytes compare exactly. A file that can't be opened gives an
// empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The seed is fixed so that launches can be compared. An extra argument takes the place of
// "--seconds 1" and is not added to it, so a caller that passes one must see to the end of the run
// itself.
Result Launch(const DataDir& dir, const std::string& extra = "--seconds 1") {
    return RunEvolve("--headless --seed 7 --data-dir " + dir.Path() + " " + extra);
}

TEST(Startup, FirstLaunchWritesExactlyTheSeventyDefaultsWithTheirTypes) {
    DataDir dir;
    Result r = RunEvolve("--headless --data-dir " + dir.Path() + " --seconds 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto prefs = ReadPrefs(dir);
    EXPECT_EQ(prefs.size(), 70u);
    // The type is tested along with the value: std::get throws when the stored kind is another
    // one, and at() throws when the key is missing. The two totals are text, the other values read
    // here are integers.
    EXPECT_EQ(std::get<std::string>(prefs.at("coins")), "0");
    EXPECT_EQ(std::get<std::string>(prefs.at("cps")), "0");
    EXPECT_EQ(std::get<long long>(prefs.at("maxLevel")), -1);
    EXPECT_EQ(std::get<long long>(prefs.at("cps30")), 500000000);
    EXPECT_EQ(std::get<long long>(prefs.at("purchased28")), 0);
    // The purchased keys stop at 28, so a 29 would mean a loop over the levels that ran one too
    // far.
    EXPECT_EQ(prefs.count("purchased29"), 0u);
    EXPECT_EQ(prefs.count("quitDt"), 0u);
    EXPECT_EQ(prefs.count("BubbleCount"), 0u);
}

TEST(Startup, UnknownOptionExitsWithTwoAndHelpNamesEveryOption) {
    EXPECT_EQ(RunEvolve("--no-such-option").exitCode, 2);
    Result help = RunEvolve("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* opt :
         {"--data-dir", "--headless", "--seconds", "--frame-time", "--script", "--seed",
          "--level-server", "--promo-server", "--image-base", "--download-timeout", "--log",
          "--reminders", "--help", "--version"}) {
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
    }
}

// Numbers that once ran for ever or were clamped without a word, and an empty folder name that
// fell back to the real save: refused before anything starts, naming the option and its range.
TEST(Startup, OutOfRangeOrEmptyOptionsAreRefusedNamingTheOptionAndTheRange) {
    struct Case {
        const char* args;
        const char* says;
    };
    // Each text must appear in the error output. 18446744073709551616 is one more than the largest
    // unsigned 64-bit number, so a parser that wrapped would take it for seed 0; 1e308 is a finite
    // double and has to fail on the range, not on being infinite.
    const Case cases[] = {
        {"--seconds nan", "--seconds: 'nan' is not a number of seconds from 0 to 604800"},
        {"--seconds 1e308", "--seconds: '1e308' is not a number of seconds from 0 to 604800"},
        {"--seconds -inf", "from 0 to 604800"},
        {"--frame-time nan", "--frame-time: 'nan' is not a frame time in seconds from 0.0001 to 1"},
        {"--frame-time 0", "from 0.0001 to 1"},
        {"--seed 18446744073709551616", "--seed: '18446744073709551616' is not a seed: a seed is "
                                        "a whole number from 0 to 18446744073709551615"},
        {"--seed abc", "--seed: 'abc' is not a seed"},
        {"--seed -1", "from 0 to 18446744073709551615"},
        {"--data-dir ''", "--data-dir: the folder name is empty"},
        {"--download-timeout 0", "--download-timeout: '0' is not a number of seconds from 0.1 "
                                 "to 600"},
        {"--download-timeout inf", "from 0.1 to 600"},
    };
    for (const Case& c : cases) {
        DataDir home;
        // A game that started without a usable folder name would put its save under XDG_DATA_HOME.
        // Pointing that at a new folder for each case keeps the real save out of reach and lets
        // the emptiness check below show that nothing was written.
        EnvVarForTest xdg("XDG_DATA_HOME", home.Path());
        // The empty script ends a run at once, so an option that was wrongly accepted fails the
        // exit code check instead of keeping the test waiting.
        Result r = RunEvolve(std::string("--headless --script /dev/null ") + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
        EXPECT_TRUE(fs::is_empty(home.Path())) << c.args << ": nothing was started";
    }
}

TEST(Startup, ALaterLaunchWritesNothingAndKeepsWhatThePlayerChanged) {
    DataDir dir;
    Result first = RunScript(dir, "wait 0.5\npref-int diamonds 9\npref-int sound 0\nwait 0.2\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    auto before = ReadPrefs(dir);
    // Still 70, because "diamonds" and "sound" are among the defaults: the script changed two
    // values and added no key.
    ASSERT_EQ(before.size(), 70u);
    ASSERT_EQ(std::get<long long>(before.at("diamonds")), 9);

    CommitWatch watch(dir);
    Result second = Launch(dir);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // Comparing the values alone would miss a launch that writes the same values again; the watch
    // notices that commit too.
    EXPECT_FALSE(watch.SawCommit()) << "the second launch wrote to the store";
    EXPECT_EQ(ReadPrefs(dir), before);
}

TEST(Startup, StoredValuesAreNeverOverwrittenByTheDefaultsAlsoZeroAndEmpty) {
    DataDir dir;
    // The table is made by hand before the game has ever run. The value column has no declared
    // type, so SQLite keeps the integers and the texts as they are given here.
    ASSERT_EQ(Sql(dir,
                  "CREATE TABLE prefs(key TEXT PRIMARY KEY, value);"
                  "INSERT INTO prefs VALUES('coins', ''), ('cps', '12x'), ('maxLevel', 0),"
                  "('sound', 0), ('diamonds', 0), ('manager', 120), ('managerWorked', 0),"
                  "('cps1', 0)"),
              SQLITE_OK);
    Result r = Launch(dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto prefs = ReadPrefs(dir);
    // The eight rows above are all default keys, so the launch has to add the other 62 to reach
    // 70.
    EXPECT_EQ(prefs.size(), 70u);
    EXPECT_EQ(prefs.at("coins"), Stored(std::string("")));
    EXPECT_EQ(prefs.at("cps"), Stored(std::string("12x")));
    for (const char* key : {"sound", "diamonds", "managerWorked", "cps1"}) {
        EXPECT_EQ(prefs.at(key), Stored(0LL)) << key;
    }
    // The one exception is no default: a "maxLevel" of 0 would stop every unlock, so it is
    // repaired (to the highest level on the board, at least 1), and the log says so.
    EXPECT_EQ(prefs.at("maxLevel"), Stored(1LL));
    EXPECT_NE(r.err.find("'maxLevel' holds no level"), std::string::npos) << r.err;
    EXPECT_EQ(prefs.at("manager"), Stored(120LL));
    EXPECT_EQ(prefs.at("music"), Stored(1LL)) << "the missing keys still get their defaults";
}

TEST(Startup, ADeletedKeyComesBackAloneWithItsDefault) {
    DataDir dir;
    ASSERT_EQ(Launch(dir).exitCode, 0);
    auto before = ReadPrefs(dir);
    ASSERT_EQ(Sql(dir, "DELETE FROM prefs WHERE key = 'managerWorked'"), SQLITE_OK);
    ASSERT_EQ(ReadPrefs(dir).size(), 69u);

    CommitWatch watch(dir);
    Result r = Launch(dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // This is also the counterpart of the later-launch test: it shows that the watch does notice a
    // write when there is one.
    EXPECT_TRUE(watch.SawCommit());
    // Comparing the whole map proves both halves: the deleted key has its first value again, and
    // no other key moved.
    EXPECT_EQ(ReadPrefs(dir), before);
}

TEST(Startup, ADamagedSaveIsLoggedMovedAsideAndTheGameStartsFresh) {
    DataDir dir;
    std::string junk = "this is no database, just what a broken sd card leaves behind\n";
    // Seven doublings turn the 62 bytes into 62 * 128 = 7936, well past the 100 bytes of an SQLite
    // header, and none of it is a database.
    for (int i = 0; i < 7; ++i) junk += junk;
    std::ofstream(dir.File("prefs.sqlite3"), std::ios::binary) << junk;

    Result r = Launch(dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("moved to"), std::string::npos) << r.err;
    std::vector<std::string> aside;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
        std::string name = e.path().filename().string();
        // The rest of the name is left open, so the test holds whatever suffix the game adds to
        // tell damaged files apart.
        if (name.starts_with("prefs.sqlite3.corrupt-")) aside.push_back(name);
    }
    ASSERT_EQ(aside.size(), 1u);
    // The comparison sits inside EXPECT_TRUE so that a failure prints the message and not two
    // copies of nearly 8 KB of junk.
    EXPECT_TRUE(ReadBytes(dir.File(aside[0])) == junk) << "the damaged file must be kept as it was";
    EXPECT_EQ(ReadPrefs(dir).size(), 70u);
}

// One way for a run to end: the options and the script together decide which.
struct QuitCase {
    const char* name;
    const char* options;
    const char* script;
};

// GoogleTest finds this function through the type's namespace and prints the name for a parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.name;
}

class QuitSequence : public ::testing::TestWithParam<QuitCase> {};

// The values are written half a second in, well inside the platform's one-second autosave
// pause, so only the quit sequence can have put them in the file.
TEST_P(QuitSequence, FlushesTheStore) {
    DataDir dir;
    Result r = RunScript(dir, GetParam().script, GetParam().options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto prefs = ReadPrefs(dir);
    EXPECT_EQ(prefs.at("probe"), Stored(42LL));
    EXPECT_EQ(prefs.at("note"), Stored(std::string("hello world")));
}

// In the first case the script would go on until 10.5 s, so the limit of 0.9 s ends the run, 0.4 s
// after the values were written. In the second the quit line comes before a long wait, and in the
// third the script just runs out.
INSTANTIATE_TEST_SUITE_P(
    Startup, QuitSequence,
    ::testing::Values(
        QuitCase{"SecondsRunOut", "--seconds 0.9",
                 "wait 0.5\npref-int probe 42\npref-string note hello world\nwait 10\n"},
        QuitCase{"ScriptSaysQuit", "",
                 "wait 0.5\npref-int probe 42\npref-string note hello world\nquit\nwait 10\n"},
        QuitCase{"ScriptEnds", "", "wait 0.5\npref-int probe 42\npref-string note hello world\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, AScriptThatDoesNotParseRunsNothingAndExitsThreeNamingTheLine) {
    DataDir dir;
    Result r = RunScript(dir, "wait 0.1\n# a comment line\nfly 1 2\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("fly"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.File("prefs.sqlite3"))) << "the game started anyway";
}

TEST(Startup, AFailingScriptCommandExitsThreeNamingTheLineAfterTheQuitSequence) {
    DataDir dir;
    // The probe is written about 0.2 s in and the click fails right after it, so the value can't
    // have been left to the one-second autosave: the failure has to pass through the quit
    // sequence.
    Result r = RunScript(dir, "wait 0.2\npref-int probe 5\nclick NoSuchButton\nwait 5\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("NoSuchButton"), std::string::npos) << r.err;
    EXPECT_EQ(ReadPrefs(dir).at("probe"), Stored(5LL)) << "the store was not flushed";
}

TEST(Startup, ScreenshotWritesAPngOrFailsClearlyWithoutTheFrontEnd) {
    DataDir dir;
    std::string shot = dir.File("shot.png");
    Result r = RunScript(dir, "wait 0.2\nscreenshot " + shot + "\n");
    // Both outcomes are accepted, but each has to be complete: success needs a file that starts
    // with the eight-byte PNG signature, failure needs exit code 3, a message naming the line, and
    // no file left behind.
    if (r.exitCode == 0) {
        EXPECT_EQ(ReadBytes(shot).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    } else {
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("screenshot"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(shot));
    }
}

// The player's settings file: it points the game at a server of its own, each bad line is
// named once, a service left empty is never asked; the command line wins over the file.
TEST(Startup, TheSettingsFileSetsTheServersAndTheCommandLineOverridesIt) {
    DataDir dir;
    // The level file has to be complete before the server is made with its path. The temporary
    // stream closes at the end of this statement.
    std::ofstream(dir.File("levels.json"))
        << R"([{"id": "Own", "level": 1, "puzzle": {"indices": [{"row": 0, "column": 0}]},
                "pieces": [{"indices": [{"row": 0, "column": 0}]}]}])";
    test::DevServerOptions options;
    options.levelsFile = dir.File("levels.json");
    test::DevServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    // The order of these lines matters: the bad one is the third, and the message checked below
    // names it as settings.ini:3.
    std::ofstream(dir.File("settings.ini")) << "level-server = " << server.LevelHost()
                                            << "\npromo-server =\nnot a setting\n";
    const std::string settings = "--settings " + dir.File("settings.ini");

    DataDir own;
    Result r = RunScript(own, "wait 3.5\nsleep 2\n", settings);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto prefs = ReadPrefs(own);
    // The server's file holds one level, so the count is 1 and that level's id is stored under
    // index 0.
    EXPECT_EQ(prefs.at("levelcount"), Stored(1LL)) << r.err;
    EXPECT_EQ(prefs.at("level0id"), Stored(std::string("Own")));
    EXPECT_NE(r.err.find("settings.ini:3: 'not a setting' is not a 'key = value' line"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("settings: no promotion server"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("websocket"), std::string::npos) << r.err;

    // A second data folder, so that the level stored by the first run can't pass for an answer
    // here.
    DataDir offline;
    // The settings file still names the running server, so only the empty option on the command
    // line can bring the built-in levels.
    r = RunScript(offline, "wait 3.5\nsleep 1\n", settings + " --level-server ''");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadPrefs(offline).at("levelcount"), Stored(20LL));  // the built-in levels
    EXPECT_NE(r.err.find("settings: no level server"), std::string::npos) << r.err;
    // Playing without servers is no error, and neither is the bad settings line, which is still in
    // the file.
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace evolve::e2e
