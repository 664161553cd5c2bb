// The store against what may lie in the folder in place of its file, and a disk that is full
// when the game starts.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "StoreFileTools.h"
#include "platform/PreferenceStore.h"

namespace evolve::test {
namespace {

namespace fs = std::filesystem;

// Runs `body` in a child that is killed after 10 s (a FIFO opened for reading would block for
// good): 0 when the body held, 1 when it did not, -1 when it hung or died.
int InChild(const std::function<bool()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SaveAGame(const std::string& dir) {
    PreferenceStore s(dir);
    s.SetString("coins", "777");
    s.SetInt("maxLevel", 30);
    s.Save();
}

// A link (to a save elsewhere, or dangling), a FIFO or a folder in place of the file or of its
// journal: never followed, never moved, never blocked on; the run plays from memory, says so.
TEST(PreferenceStoreFolder, APlantedFileIsLeftAloneAndTheRunPlaysFromMemory) {
    struct Case {
        const char* name;
        void (*plant)(const TempDir& dir, const TempDir& outside);
    };
    const Case cases[] = {
        {"link to a save elsewhere",
         [](const TempDir& d, const TempDir& o) {
             SaveAGame(o.Path());
             fs::create_symlink(o.File("prefs.sqlite3"), d.File("prefs.sqlite3"));
         }},
        {"dangling link",
         [](const TempDir& d, const TempDir& o) {
             fs::create_symlink(o.File("made-by-the-game"), d.File("prefs.sqlite3"));
         }},
        {"journal as a link",
         [](const TempDir& d, const TempDir& o) {
             std::ofstream(o.File("theirs")) << "x";
             fs::create_symlink(o.File("theirs"), d.File("prefs.sqlite3-wal"));
         }},
        {"FIFO",
         [](const TempDir& d, const TempDir&) { mkfifo(d.File("prefs.sqlite3").c_str(), 0600); }},
        {"folder",
         [](const TempDir& d, const TempDir&) { fs::create_directory(d.File("prefs.sqlite3")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, outside;
        c.plant(dir, outside);
        std::vector<std::string> before = outside.Files();
        const std::string theirs =
            outside.Files().empty() ? "" : FileBytes(outside.File("prefs.sqlite3"));
        int verdict = InChild([&] {
            LogLines log;
            PreferenceStore s(dir.Path());
            s.SetString("coins", "1");
            s.Save();
            return !s.Persistent() && s.GetString("coins") == "1" &&
                   log.All().find("left alone") != std::string::npos;
        });
        EXPECT_EQ(verdict, 0);
        EXPECT_EQ(outside.Files(), before) << "nothing is made outside";
        if (!theirs.empty()) {
            EXPECT_EQ(FileBytes(outside.File("prefs.sqlite3")), theirs);
        }
    }
}

// A full disk at start (a small tmpfs in a mount namespace of a child, filled up): the saved
// game is shown read-only for the run, said once, and the file keeps every byte.
TEST(PreferenceStoreFolder, AFullDiskAtStartShowsTheSavedGameReadOnly) {
    TempDir saved;
    SaveAGame(saved.Path());
    const std::string before = FileBytes(saved.File("prefs.sqlite3"));
    TempDir mountPoint;
    int verdict = OnAFullDisk(
        mountPoint.Path(),
        [&](const std::string& dir) {
            std::ofstream(dir + "/prefs.sqlite3", std::ios::binary) << before;
        },
        [&](const std::string& dir) {
            LogLines log;
            PreferenceStore s(dir);
            const std::string all = log.All();
            bool shown = s.GetString("coins") == "777" && s.GetInt("maxLevel") == 30;
            s.SetString("coins", "778");
            s.Save();
            s.Save();
            bool oneLine = log.All().find("progress will not be kept") != std::string::npos &&
                           log.All() == all;
            if (!shown || !s.ReadOnly() || !oneLine)
                fprintf(stderr, "shown %d, read-only %d, log:\n%s", shown, s.ReadOnly(),
                        log.All().c_str());
            return shown && s.ReadOnly() && oneLine && FileBytes(dir + "/prefs.sqlite3") == before;
        });
    if (verdict == 77) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
    EXPECT_EQ(verdict, 0);
}

}  // namespace
}  // namespace evolve::test
