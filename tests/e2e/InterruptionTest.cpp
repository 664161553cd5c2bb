// What the outside world does to a running game: signals, a second start on the same data
// folder, a store full of impossible counts. Through the real binary.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "E2E.h"

namespace evolve::e2e {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The game started in the background, so that the test can signal it while it runs.
class RunningGame {
public:
    RunningGame(const DataDir& dir, const std::string& script, bool windowed = false)
        : dir_(dir) {
        std::ofstream(dir.File("run.txt")) << script;
        std::string cmd = std::string("exec ") + EVOLVE_BINARY + (windowed ? "" : " --headless") +
                          " --seed 7 --data-dir " + dir.Path() + " --script " +
                          dir.File("run.txt") + " --log " + dir.File("run-log.txt") + " >" +
                          dir.File("run-out.txt") + " 2>" + dir.File("run-err.txt");
        pid_ = fork();
        if (pid_ == 0) {
            if (windowed) {
                // SDL's dummy driver stands in for a display server; no session bus.
                setenv("DISPLAY", ":evolve-test", 1);
                setenv("SDL_VIDEODRIVER", "dummy", 1);
                setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
            }
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~RunningGame() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Waits (up to a minute: sanitizer builds on a busy machine are slow) for the script to
    // write `file`, a complete snapshot.
    bool WaitFor(const std::string& file) {
        for (int i = 0; i < 1200; ++i) {
            try {
                if (fs::exists(file)) {
                    ReadJson(file);
                    return true;
                }
            } catch (const std::exception&) {
                // still being written
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void Signal(int signal) { kill(pid_, signal); }
    // The exit status, or -signal when a signal ended the process.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    std::string Err() const { return Slurp(dir_.File("run-err.txt")); }
    std::string LogFile() const { return Slurp(dir_.File("run-log.txt")); }

private:
    const DataDir& dir_;
    pid_t pid_ = -1;
    bool waited_ = false;
};

// Up in the main scene, with the offline-earnings manager on (level 11) so that a focus loss
// leaves its mark in the store, then playing for as long as it is let.
std::string UpAndPlaying(const DataDir& dir) {
    return "pref-int maxLevel 11\nwait 3.5\ndump " + dir.File("up.json") + "\nwait 600000\n";
}

// A terminal closed, Ctrl+C, a system shutdown: each ends the run the way closing the window
// does, in both front ends.
TEST(Interruption, QuitSignalsRunTheQuitSequenceInBothFrontEnds) {
    const std::pair<int, const char*> signals[] = {
        {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (bool windowed : {false, true}) {
        for (auto [signal, name] : signals) {
            SCOPED_TRACE(std::string(name) + (windowed ? " windowed" : " headless"));
            DataDir dir;
            RunningGame game(dir, UpAndPlaying(dir), windowed);
            ASSERT_TRUE(game.WaitFor(dir.File("up.json"))) << game.Err();
            game.Signal(signal);
            EXPECT_EQ(game.Wait(), 0) << game.Err();
            // Every line reaches the log file; a window run shows a player only problems on
            // the terminal, a headless one shows every line.
            const std::string line = std::string("received ") + name + ": saving and quitting";
            EXPECT_NE(game.LogFile().find(line), std::string::npos) << game.LogFile();
            EXPECT_EQ(game.Err().find(line) != std::string::npos, !windowed) << game.Err();
            // Focus lost, pause, quit: the time of leaving is stamped and flushed.
            auto prefs = ReadPrefs(dir);
            ASSERT_EQ(prefs.count("quitDt"), 1u);
            EXPECT_EQ(std::get<std::string>(prefs.at("quitDt")).size(), 19u);
            EXPECT_EQ(std::get<long long>(prefs.at("managerWorked")), 0);
            EXPECT_EQ(prefs.count("BubbleCount"), 1u);
        }
    }
}

// A crash (SIGKILL: no quit sequence at all) a little over a second after a purchase: the
// store holds the price paid, the counter and the bought vehicle, together.
TEST(Interruption, AKilledGameKeepsTheBoughtVehicleWithItsPrice) {
    DataDir dir;
    RunningGame game(dir,
                     "pref-int maxLevel 3\npref-string coins 5000\nwait 4\nclick ShopButton\n"
                     "frames 1\nclick Lvl1CoinBtn\nwait 1.5\ndump " +
                         dir.File("bought.json") + "\nwait 600000\n");
    ASSERT_TRUE(game.WaitFor(dir.File("bought.json"))) << game.Err();
    game.Signal(SIGKILL);
    EXPECT_EQ(game.Wait(), -SIGKILL);
    auto live = ReadJson(dir.File("bought.json"));
    ASSERT_EQ(live.at("prefs").at("purchased1"), 1);
    auto prefs = ReadPrefs(dir);
    EXPECT_EQ(std::get<long long>(prefs.at("purchased1")), 1);
    int64_t coins = std::stoll(std::get<std::string>(prefs.at("coins")));
    EXPECT_LT(coins, 5000 - 1000 + 100) << "the price is paid";
    // Nothing merges or breaks without a player: the board is the one the game had.
    ASSERT_EQ(prefs.count("objectCount1"), 1u) << "the board is in the store";
    EXPECT_EQ(std::get<long long>(prefs.at("objectCount1")),
              (long long)WithTag(live, "1").size());
    EXPECT_GE(std::get<long long>(prefs.at("objectCount1")), 1);
}

TEST(Interruption, ASecondStartOnTheSameFolderSaysSoAndChangesNothing) {
    // Another running game holds the folder.
    {
        DataDir dir;
        RunningGame first(dir, UpAndPlaying(dir));
        ASSERT_TRUE(first.WaitFor(dir.File("up.json"))) << first.Err();
        Result second = RunScript(dir, "pref-string secondStart yes\n");
        EXPECT_EQ(second.exitCode, 4);
        EXPECT_NE(second.err.find("already running with the data folder " + dir.Path()),
                  std::string::npos)
            << second.err;
        first.Signal(SIGTERM);
        EXPECT_EQ(first.Wait(), 0) << first.Err();
        auto prefs = ReadPrefs(dir);
        EXPECT_EQ(prefs.count("secondStart"), 0u);
        EXPECT_EQ(std::get<long long>(prefs.at("maxLevel")), 11) << "the first game's save";
    }
    // A fresh folder whose lock is held: not even the store is created.
    {
        DataDir dir;
        int fd = open(dir.File("evolve.lock").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        Result held = RunScript(dir, "wait 1\n");
        EXPECT_EQ(held.exitCode, 4);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.Path()))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"evolve.lock"});
        close(fd);
        // Released (as the system does when the holder dies, however it dies): it starts.
        Result free = RunScript(dir, "wait 1\n");
        EXPECT_EQ(free.exitCode, 0) << free.err;
        EXPECT_EQ(ReadPrefs(dir).count("coins"), 1u);
    }
}

// A store edited or damaged to hold a million of every level: the board is restored up to
// far beyond what play reaches in a pool, said in the log, the main scene comes up as usual,
// and the store keeps what it held.
TEST(Interruption, HostileCountsAreCappedWithALogLineAndTheMainSceneComesUp) {
    DataDir dir;
    ASSERT_EQ(RunScript(dir, "wait 0.1\n").exitCode, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("prefs.sqlite3").c_str(), &db), SQLITE_OK);
    std::string sql = "BEGIN;";
    for (int n = 1; n <= 30; ++n)
        sql += "INSERT OR REPLACE INTO prefs VALUES ('objectCount" + std::to_string(n) +
               "', 1000000);";
    sql += "INSERT OR REPLACE INTO prefs VALUES ('BubbleCount', 1000000); COMMIT;";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    Result r = RunScript(dir, "wait 3.5\ndump " + dir.File("s.json") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto s = ReadJson(dir.File("s.json"));
    EXPECT_EQ(s.at("scene").at("buildIndex"), 2);
    size_t vehicles = 0;
    for (int n = 1; n <= 30; ++n) vehicles += WithTag(s, std::to_string(n)).size();
    EXPECT_GT(vehicles, 0u);
    EXPECT_LE(vehicles, 5u * 1000u);
    EXPECT_NE(r.err.find("objectCount6 = 1000000 is more than play can reach"), std::string::npos)
        << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find("at most 1000 are restored per pool, the highest levels first); "
                         "restoring 1000, the store keeps 1000000"),
              std::string::npos)
        << r.err.substr(0, 2000);
    // Nothing is written back smaller than it was: the store is never cut by the guard.
    auto prefs = ReadPrefs(dir);
    EXPECT_EQ(std::get<long long>(prefs.at("objectCount1")), 1000000);
    EXPECT_EQ(std::get<long long>(prefs.at("objectCount30")), 1000000);
}

}  // namespace
}  // namespace evolve::e2e
