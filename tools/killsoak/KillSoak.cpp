// Kill soak: runs the real game headless with its built-in player on one data folder and
// SIGKILLs it at random moments, again and again. After every kill:
//   - the store passes SQLite's integrity check and nothing was moved aside as damaged;
//   - the store is never more than the autosave interval (plus one tick) behind the game;
//   - the stored board, purchase counters and level are those of the moment it was saved,
//     between the game's own states just before and just after that save (so a vehicle
//     paid for is on the stored board);
//   - coins are never below zero;
//   - the game starts again from that store and nothing of it is lost at the restart.
//
// How the game's own states are known: the script stamps a tick number into the store
// ("soakTick") and writes a snapshot of the live game right after, every few frames. The
// tick found in the store after a kill tells which snapshots came just before and just after
// the save the store holds.
//
//   evolve-killsoak --binary PATH [--kills N] [--seed S] [--max-delay-ms M] [--frame-time DT]
//                   [--ticks T]
//
// Exit status 0 when every kill passed; the figures are printed either way.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLevels = 30;
constexpr int kShopLevels = 28;
constexpr int kTickFiles = 16;      // snapshots kept (by tick number modulo this)
// Game time between two ticks: a snapshot is the costly part of a tick (the whole scene as
// JSON), and the store must be found within the autosave interval plus one tick.
constexpr double kTickSeconds = 0.5;
constexpr int kRunBase = 100000;    // tick numbers of run i start at i x this (and a run's
                                    // ticks stay below it)
constexpr double kAutoSaveInterval = 1.0;

struct Options {
    std::string binary;
    int kills = 50;
    uint64_t seed = 0;
    int maxDelayMs = 1000;
    double frameTime = 1.0 / 60.0;
    // Ticks in a run's script: more than a run lives (an optimised build plays some 1000 s
    // of game time in a second of real time).
    int ticks = 20000;
};

// What the checks compare: the board as a merge weight (two objects of level n make one of
// level n + 1, so sum of count x 2^(n-1) never falls in play: only bubbles, the engineer and
// purchases add to it), the purchase counters and the level reached.
struct State {
    int64_t tick = -1;
    double time = 0;  // game time (snapshots only)
    int64_t weight = 0;
    int64_t purchases = 0;
    int64_t maxLevel = 0;
    std::optional<int64_t> coins;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<int64_t> ParseWhole(const std::string& text) {
    try {
        size_t used = 0;
        long long v = std::stoll(text, &used);
        if (used != text.size()) return std::nullopt;
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A snapshot the script wrote, if it is complete.
std::optional<State> ReadSnapshot(const std::string& path) {
    json j;
    try {
        j = json::parse(Slurp(path));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    State s;
    const json& prefs = j.at("prefs");
    if (!prefs.contains("soakTick")) return std::nullopt;
    s.tick = prefs.at("soakTick").get<int64_t>();
    s.time = j.at("time").get<double>();
    std::map<std::string, int64_t> counts;
    for (const json& o : j.at("objects")) {
        if (!o.at("active").get<bool>() || !o.at("tag").is_string()) continue;
        counts[o.at("tag").get<std::string>()]++;
    }
    for (int n = 1; n <= kLevels; ++n) s.weight += counts[std::to_string(n)] << (n - 1);
    for (int n = 1; n <= kShopLevels; ++n) {
        std::string key = "purchased" + std::to_string(n);
        if (prefs.contains(key)) s.purchases += prefs.at(key).get<int64_t>();
    }
    if (prefs.contains("maxLevel")) s.maxLevel = prefs.at("maxLevel").get<int64_t>();
    if (prefs.contains("coins")) s.coins = ParseWhole(prefs.at("coins").get<std::string>());
    return s;
}

// The store after a kill: integrity first, then the same figures as a snapshot.
bool ReadStore(const std::string& path, State& s, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = std::string("cannot open the store: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    bool ok = true;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (verdict != "ok") {
            error = "integrity check: " + verdict;
            ok = false;
        }
    } else {
        error = std::string("integrity check did not run: ") + sqlite3_errmsg(db);
        ok = false;
    }
    sqlite3_finalize(st);
    std::map<std::string, std::string> rows;
    if (ok && sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* v = sqlite3_column_text(st, 1);
            rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                v ? reinterpret_cast<const char*>(v) : "";
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    if (!ok) return false;
    auto whole = [&rows](const std::string& key) -> int64_t {
        auto it = rows.find(key);
        return it == rows.end() ? 0 : ParseWhole(it->second).value_or(0);
    };
    s.tick = rows.count("soakTick") ? whole("soakTick") : -1;
    for (int n = 1; n <= kLevels; ++n) s.weight += whole("objectCount" + std::to_string(n)) << (n - 1);
    for (int n = 1; n <= kShopLevels; ++n) s.purchases += whole("purchased" + std::to_string(n));
    s.maxLevel = whole("maxLevel");
    if (rows.count("coins")) s.coins = ParseWhole(rows["coins"]);
    return true;
}

std::string TickFile(const fs::path& dir, int64_t tick) {
    return (dir / ("tick-" + std::to_string(tick % kTickFiles) + ".json")).string();
}

std::string FirstFile(const fs::path& dir) {
    return (dir / "first.json").string();
}

// The snapshot of exactly this tick, if it is still on disk.
std::optional<State> Snapshot(const fs::path& dir, int64_t tick) {
    std::optional<State> s =
        ReadSnapshot(tick % kRunBase == 0 ? FirstFile(dir) : TickFile(dir, tick));
    if (s && s->tick == tick) return s;
    return std::nullopt;
}

std::string WriteScript(const fs::path& dir, int run, int tickFrames, int ticksPerRun) {
    std::string path = (dir / ("run-" + std::to_string(run % 2) + ".txt")).string();
    std::ofstream out(path);
    // The first run starts the player with money to spend, so that purchases, merges and
    // pools opening happen between the kills from the start.
    if (run == 1) out << "pref-string coins 2000000\npref-int maxLevel 10\n";
    out << "wait 3.5\n";  // the loading screen, then the main scene with its board
    for (int64_t k = 0; k < ticksPerRun; ++k) {
        int64_t tick = int64_t(run) * kRunBase + k;
        // The first one goes where no later tick writes over it: a fast run may be ticks
        // further on before the soak looks.
        out << "pref-int soakTick " << tick << "\ndump "
            << (k == 0 ? FirstFile(dir) : TickFile(dir, tick)) << "\nframes " << tickFrames
            << "\n";
    }
    return path;
}

pid_t Launch(const Options& o, const fs::path& data, const std::string& script, uint64_t seed,
             const std::string& errPath) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int devnull = open("/dev/null", O_WRONLY);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
    if (err >= 0) dup2(err, STDERR_FILENO);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string seedText = std::to_string(seed), dt = std::to_string(o.frameTime);
    std::string dataText = data.string();
    execl(o.binary.c_str(), o.binary.c_str(), "--headless", "--autoplay", "--seed",
          seedText.c_str(), "--frame-time", dt.c_str(), "--data-dir", dataText.c_str(),
          "--script", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

struct Figures {
    int kills = 0, failures = 0, corrupt = 0, savedBeforeFirstTick = 0;
    double restartSum = 0, restartMax = 0, lagSum = 0, lagMax = 0;
    int lagCount = 0;
    int64_t finalWeight = 0, finalPurchases = 0, finalMaxLevel = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    o.seed = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "evolve-killsoak: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        try {
            if (a == "--binary") o.binary = next();
            else if (a == "--kills") o.kills = std::stoi(next());
            else if (a == "--seed") o.seed = std::stoull(next());
            else if (a == "--max-delay-ms") o.maxDelayMs = std::stoi(next());
            else if (a == "--frame-time") o.frameTime = std::stod(next());
            else if (a == "--ticks") o.ticks = std::stoi(next());
            else {
                std::cerr << "evolve-killsoak: unknown option " << a << "\n";
                return 2;
            }
        } catch (const std::exception&) {
            std::cerr << "evolve-killsoak: bad value for " << a << "\n";
            return 2;
        }
    }
    if (o.binary.empty() || o.kills < 1 || o.maxDelayMs < 0 || !(o.frameTime > 0) ||
        o.ticks < 1 || o.ticks >= kRunBase) {
        std::cerr << "usage: evolve-killsoak --binary PATH [--kills N>=1] [--seed S] "
                     "[--max-delay-ms M] [--frame-time DT] [--ticks 1..99999]\n";
        return 2;
    }

    std::string tmpl = (fs::temp_directory_path() / "evolve-killsoak-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::cerr << "evolve-killsoak: cannot make a scratch folder\n";
        return 1;
    }
    const fs::path work = tmpl, data = work / "data", ticks = work / "ticks";
    fs::create_directories(data);
    fs::create_directories(ticks);
    std::mt19937_64 rng(o.seed);
    std::uniform_int_distribution<int> delay(0, o.maxDelayMs);
    const int tickFrames = std::max(1, int(std::lround(kTickSeconds / o.frameTime)));
    const double lagBound = kAutoSaveInterval + (tickFrames + 1) * o.frameTime + 1e-6;
    std::cout << "kill soak: " << o.kills << " kills, seed " << o.seed << ", kill within "
              << o.maxDelayMs << " ms of the first tick, lag bound " << lagBound << " s\n";

    Figures f;
    std::optional<State> lastStore;
    auto fail = [&](int run, const std::string& what, const std::string& errPath) {
        ++f.failures;
        std::cout << "kill " << run << ": FAILED: " << what << "\n";
        std::string err = Slurp(errPath);
        if (!err.empty()) std::cout << "  game's stderr (last 2000 bytes):\n" << err.substr(err.size() > 2000 ? err.size() - 2000 : 0) << "\n";
    };

    for (int run = 1; run <= o.kills; ++run) {
        for (const auto& e : fs::directory_iterator(ticks)) fs::remove(e.path());
        const std::string script = WriteScript(ticks, run, tickFrames, o.ticks);
        const std::string errPath = (work / "stderr.txt").string();
        const int64_t first = int64_t(run) * kRunBase;
        auto started = Clock::now();
        pid_t pid = Launch(o, data, script, rng(), errPath);
        // Up again: the first tick's snapshot is written in the main scene.
        std::optional<State> firstTick;
        bool exited = false;
        int status = 0;
        while (!(firstTick = Snapshot(ticks, first))) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                break;
            }
            if (Clock::now() - started > std::chrono::seconds(120)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        double restart = std::chrono::duration<double>(Clock::now() - started).count();
        if (!firstTick) {
            if (!exited) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            fail(run,
                 exited ? "the game ended before its main scene (status " +
                              std::to_string(status) + ")"
                        : "no main scene in 120 s",
                 errPath);
            break;
        }
        f.restartSum += restart;
        f.restartMax = std::max(f.restartMax, restart);
        // Nothing of the last store was lost at the restart.
        if (lastStore && (firstTick->weight < lastStore->weight ||
                          firstTick->purchases < lastStore->purchases ||
                          firstTick->maxLevel < lastStore->maxLevel))
            fail(run, "the restart lost part of the store (board weight " +
                          std::to_string(lastStore->weight) + " -> " +
                          std::to_string(firstTick->weight) + ", purchases " +
                          std::to_string(lastStore->purchases) + " -> " +
                          std::to_string(firstTick->purchases) + ")",
                 errPath);

        std::this_thread::sleep_for(std::chrono::milliseconds(delay(rng)));
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ++f.kills;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            fail(run, "the game was not running at the kill (status " + std::to_string(status) + ")",
                 errPath);
            continue;
        }

        // The newest snapshot the game finished.
        std::optional<State> latest = firstTick;
        for (int i = 0; i < kTickFiles; ++i) {
            std::optional<State> s =
                ReadSnapshot((ticks / ("tick-" + std::to_string(i) + ".json")).string());
            if (s && s->tick >= first && s->tick > latest->tick) latest = s;
        }
        State stored;
        std::string error;
        if (!ReadStore((data / "prefs.sqlite3").string(), stored, error)) {
            fail(run, error, errPath);
            break;
        }
        for (const auto& e : fs::directory_iterator(data)) {
            if (e.path().filename().string().find(".corrupt-") != std::string::npos) {
                ++f.corrupt;
                fail(run, "the store was moved aside as damaged: " + e.path().string(), errPath);
                break;
            }
        }
        if (stored.coins && *stored.coins < 0)
            fail(run, "coins below zero: " + std::to_string(*stored.coins), errPath);

        if (stored.tick < first) {
            // Killed before this run saved its first tick: the store is the one the restart
            // began with, which must then be no more than the interval old.
            ++f.savedBeforeFirstTick;
            double lag = latest->time - firstTick->time;
            if (lag > lagBound)
                fail(run, "the store holds no tick of this run, " + std::to_string(lag) +
                              " s of game time after the first",
                     errPath);
        } else {
            std::optional<State> before = Snapshot(ticks, stored.tick);
            if (!before) {
                fail(run, "the store's tick " + std::to_string(stored.tick) +
                              " is too far behind the game (newest " +
                              std::to_string(latest->tick) + ")",
                     errPath);
                lastStore = stored;
                continue;
            }
            double lag = latest->time - before->time;
            f.lagSum += lag;
            f.lagMax = std::max(f.lagMax, lag);
            ++f.lagCount;
            if (lag > lagBound)
                fail(run, "the store is " + std::to_string(lag) + " s of game time behind", errPath);
            std::optional<State> after = Snapshot(ticks, stored.tick + 1);
            auto within = [&](int64_t State::*field, const char* what) {
                bool low = stored.*field < (*before).*field;
                bool high = after && stored.*field > (*after).*field;
                if (low || high)
                    fail(run, std::string("stored ") + what + " " + std::to_string(stored.*field) +
                                  " is not between the game's " +
                                  std::to_string((*before).*field) + " and " +
                                  (after ? std::to_string((*after).*field) : "later") +
                                  " around the save",
                         errPath);
            };
            within(&State::weight, "board weight");
            within(&State::purchases, "purchases");
            within(&State::maxLevel, "level");
        }
        lastStore = stored;
        if (run % 100 == 0)
            std::cout << "  " << run << " kills, " << f.failures << " failures so far" << std::endl;
    }

    // A clean run on what the soak left behind ends as a clean run should.
    int clean = -1;
    if (f.failures == 0) {
        const std::string script = (work / "clean.txt").string();
        std::ofstream(script) << "wait 4\n";
        pid_t pid = Launch(o, data, script, rng(), (work / "stderr.txt").string());
        int status = 0;
        waitpid(pid, &status, 0);
        clean = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (clean != 0) fail(0, "the final clean run exited " + std::to_string(clean),
                             (work / "stderr.txt").string());
    }
    if (lastStore) {
        f.finalWeight = lastStore->weight;
        f.finalPurchases = lastStore->purchases;
        f.finalMaxLevel = lastStore->maxLevel;
    }
    std::cout << "kills " << f.kills << ", failures " << f.failures << ", stores moved aside "
              << f.corrupt << "\n"
              << "restart to main scene: mean " << (f.kills ? f.restartSum / f.kills : 0)
              << " s, slowest " << f.restartMax << " s (real time)\n"
              << "store behind the game at the kill: mean "
              << (f.lagCount ? f.lagSum / f.lagCount : 0) << " s, most " << f.lagMax
              << " s of game time (bound " << lagBound << "); " << f.savedBeforeFirstTick
              << " kills came before the run's first save\n"
              << "final store: level " << f.finalMaxLevel << ", " << f.finalPurchases
              << " purchases, board weight " << f.finalWeight << "\n";
    std::error_code ec;
    if (f.failures == 0) fs::remove_all(work, ec);
    else std::cout << "scratch folder kept: " << work << "\n";
    return f.failures == 0 ? 0 : 1;
}
