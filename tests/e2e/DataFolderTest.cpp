// What the real binary does with a hostile or failing data folder and output: planted links
// and FIFOs, a lock that cannot be taken, a full disk, a closed pipe, a file size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "E2E.h"

namespace evolve::e2e {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the binary in a child set up by `prepare` (limits, standard output), its standard error
// read through a pipe (a file size limit must not cut what it says); gives up (killing it)
// after `timeoutSeconds`, which shows as signal SIGKILL.
Result RunPrepared(const std::string& args, const std::function<void()>& prepare,
                   const std::string& script = "", int timeoutSeconds = 60) {
    DataDir scratch;
    std::string cmd = "exec " + std::string(EVOLVE_BINARY) + " " + args;
    if (!script.empty()) {
        std::ofstream(scratch.File("script.txt")) << script;
        cmd += " --script " + scratch.File("script.txt");
    }
    int err[2];
    if (::pipe(err) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        int out = ::open(scratch.File("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::close(out);
        ::dup2(err[1], 2);
        ::close(err[0]);
        ::close(err[1]);
        prepare();
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(err[1]);
    Result r;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool killed = false;
    for (;;) {
        pollfd p{err[0], POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char buffer[4096];
            ssize_t n = ::read(err[0], buffer, sizeof buffer);
            if (n <= 0) break;
            r.err.append(buffer, size_t(n));
        }
        if (!killed && std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = Slurp(scratch.File("out.txt"));
    return r;
}

std::string Headless(const DataDir& dir) {
    return "--headless --seed 7 --data-dir " + dir.Path();
}

long long IntPref(const DataDir& dir, const std::string& key) {
    auto prefs = ReadPrefs(dir);
    auto it = prefs.find(key);
    if (it == prefs.end() || !std::holds_alternative<long long>(it->second)) return -999;
    return std::get<long long>(it->second);
}

// `evolve ... | head -1`: standard output is a pipe nobody reads any more. The write fails
// with a line; the run still ends through the quit sequence with the game saved.
TEST(WriteSignals, AClosedStandardOutputFailsTheDumpAndTheGameIsStillSaved) {
    DataDir dir;
    Result r = RunPrepared(
        Headless(dir),
        [] {
            int ends[2];
            if (::pipe(ends) != 0) _exit(126);
            ::close(ends[0]);
            ::dup2(ends[1], 1);
            ::close(ends[1]);
        },
        "pref-int pipeProbe 5\nframes 2\ndump -\nframes 2\n");
    ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("cannot write the snapshot to standard output"), std::string::npos)
        << r.err;
    EXPECT_EQ(IntPref(dir, "pipeProbe"), 5);
}

// A file size limit too small for the icon and the store: every write fails with its line
// instead of SIGXFSZ ending the run.
TEST(WriteSignals, AFileSizeLimitFailsTheWritesAndTheRunEndsCleanly) {
    DataDir dir;
    Result r = RunPrepared(Headless(dir) + " --seconds 1", [] {
        rlimit tiny{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    });
    ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("reminders.json"), std::string::npos) << r.err;
}

auto kNothing = [] {};

// A FIFO in place of the schedule: neither the listing nor the game waits on it.
TEST(PlantedFiles, AFifoAsTheScheduleNeverHangsTheListingOrTheStart) {
    DataDir dir;
    ASSERT_EQ(mkfifo(dir.File("reminders.json").c_str(), 0600), 0);
    Result list = RunPrepared("--data-dir " + dir.Path() + " --reminders", kNothing, "", 20);
    ASSERT_EQ(list.signal, 0) << "the listing hung";
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_NE(list.err.find("reminders.json is not a regular file"), std::string::npos) << list.err;

    Result run = RunPrepared(Headless(dir) + " --seconds 1", kNothing, "", 20);
    ASSERT_EQ(run.signal, 0) << "the start hung";
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("reminders.json is not a regular file"), std::string::npos) << run.err;
}

// The listing prints titles from the file: never a control code to the terminal.
TEST(PlantedFiles, TheListingPrintsNoEscapeBellOrCarriageReturn) {
    DataDir dir;
    std::ofstream(dir.File("reminders.json"))
        << R"({"channels": [], "reminders": [{"id": 1112, "fireTime": 1766534400, )"
        << R"("title": "\u001b[2J\u0007\rTime to evolve!"}]})";
    Result list = RunPrepared("--data-dir " + dir.Path() + " --reminders", kNothing);
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out.find_first_of("\x1b\x07\r"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("?[2J??Time to evolve!"), std::string::npos) << list.out;
}

// A lock file planted as a dangling link out of the folder: nothing is made where it points,
// and the game runs guarded by the folder's own lock (a second start is refused: see the
// lock's own tests).
TEST(PlantedFiles, ADanglingLinkAsTheLockCreatesNothingOutsideAndStillGuards) {
    DataDir dir, outside;
    const std::string target = outside.File("made-by-the-game");
    fs::create_symlink(target, dir.File("evolve.lock"));
    Result run = RunPrepared(Headless(dir) + " --seconds 1", kNothing);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(dir.File("evolve.lock")));
    EXPECT_NE(run.err.find("evolve.lock cannot be used (it is a link); left alone"),
              std::string::npos)
        << run.err;
}

// A "maxLevel" no play can leave would stop every unlock without a word: it is set to the
// highest level on the board with a line, and the next first merge unlocks as it should.
TEST(StoredValues, AMaxLevelNoPlayCanLeaveIsRepairedAndTheNextMergeUnlocks) {
    for (const std::string& bad :
         {std::string("pref-int maxLevel 0"), std::string("pref-string maxLevel abc")}) {
        SCOPED_TRACE(bad);
        DataDir dir;
        Result r = RunScript(dir, bad +
                                      "\npref-int diamonds 4\npref-int objectCount1 2\n"
                                      "wait 3.5\ndrag-tag 1 0 1\nframes 2\ndump " +
                                      dir.File("s.json") + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("'maxLevel' holds no level, which would stop every unlock; set to 1"),
                  std::string::npos)
            << r.err;
        auto s = ReadJson(dir.File("s.json"));
        EXPECT_EQ(s.at("prefs").at("maxLevel"), 2);
        EXPECT_EQ(s.at("prefs").at("diamonds"), 5);
        EXPECT_TRUE(Active(s, "UnlockedMenu"));
    }
}

// The desktop reminders' icon, written by a windowed run, over a link planted in its place:
// the link is replaced by the picture, and the file it named stays as it was.
TEST(PlantedFiles, TheIconIsNeverWrittenThroughALink) {
    DataDir dir, outside;
    const std::string theirs = outside.File("theirs.txt");
    std::ofstream(theirs) << "not a picture";
    fs::create_symlink(theirs, dir.File("icon.png"));
    const std::string runtime = dir.Path();
    Result r = RunPrepared("--data-dir " + dir.Path() + " --seconds 0.5", [&runtime] {
        // SDL's dummy driver stands in for a display server; no session bus, no user manager.
        setenv("DISPLAY", ":evolve-test", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Slurp(theirs) == "not a picture") << "the file the link named was written";
    EXPECT_FALSE(fs::is_symlink(dir.File("icon.png")));
    EXPECT_EQ(Slurp(dir.File("icon.png")).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace evolve::e2e
