// The one-game lock against what may lie in the folder in place of the lock file, and where
// locks do not work at all.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "StoreFileTools.h"
#include "platform/InstanceLock.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

namespace fs = std::filesystem;

// Whatever takes the lock file's place: the first game still owns the folder, the second is
// still refused, nothing is created outside and nothing blocks.
TEST(InstanceLock, APlantedLockFileNeverLetsTwoGamesShareTheFolder) {
    struct Case {
        const char* name;
        void (*plant)(const TempDir& f, const fs::path& outside);
    };
    const Case cases[] = {
        {"dangling link out of the folder",
         [](const TempDir& f, const fs::path& outside) {
             fs::create_symlink(outside / "made-by-the-game", fs::path(f.File("evolve.lock")));
         }},
        {"link to a file outside",
         [](const TempDir& f, const fs::path& outside) {
             std::ofstream(outside / "theirs") << "x";
             fs::create_symlink(outside / "theirs", fs::path(f.File("evolve.lock")));
         }},
        {"FIFO", [](const TempDir& f,
                    const fs::path&) { mkfifo(fs::path(f.File("evolve.lock")).c_str(), 0600); }},
        {"folder", [](const TempDir& f,
                      const fs::path&) { fs::create_directory(fs::path(f.File("evolve.lock"))); }},
    };
    for (const Case& c : cases) {
        TempDir folder, outside;
        c.plant(folder, outside.Path());
        LogCapture capture;
        InstanceLock first, second;
        EXPECT_EQ(first.Acquire(folder.Path()), InstanceLock::Result::Acquired) << c.name;
        EXPECT_EQ(second.Acquire(folder.Path()), InstanceLock::Result::HeldElsewhere) << c.name;
        EXPECT_FALSE(fs::exists(fs::path(outside.Path()) / "made-by-the-game")) << c.name;
        EXPECT_TRUE(capture.Contains({"evolve.lock", "cannot be used", "left alone"})) << c.name;
        if (fs::exists(fs::path(outside.Path()) / "theirs")) {
            EXPECT_EQ(fs::file_size(fs::path(outside.Path()) / "theirs"), 1u);
        }
    }
}

// Another game of an earlier run holds the lock file alone: still seen.
TEST(InstanceLock, AHeldLockFileIsSeenAndAFreedFolderIsTaken) {
    TempDir folder;
    {
        InstanceLock first;
        ASSERT_EQ(first.Acquire(folder.Path()), InstanceLock::Result::Acquired);
        InstanceLock second;
        EXPECT_EQ(second.Acquire(folder.Path()), InstanceLock::Result::HeldElsewhere);
    }
    int fd = open(folder.File("evolve.lock").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    InstanceLock held;
    EXPECT_EQ(held.Acquire(folder.Path()), InstanceLock::Result::HeldElsewhere);
    close(fd);
    InstanceLock freed;
    EXPECT_EQ(freed.Acquire(folder.Path()), InstanceLock::Result::Acquired);
}

int NoLockService(int, int) {
    errno = ENOLCK;
    return -1;
}

// A network folder without a lock service: the run goes on, and says plainly that nothing
// guards the folder.
TEST(InstanceLock, WhereLocksCannotWorkTheFolderIsSaidToBeUnguarded) {
    TempDir folder;
    LogCapture capture;
    InstanceLock lock(&NoLockService);
    EXPECT_EQ(lock.Acquire(folder.Path()), InstanceLock::Result::Unguarded);
    EXPECT_TRUE(capture.Contains(
        {"cannot be locked", "No locks available", "nothing stops a second game"}));
}

// No inode left for the lock file: the line says why, and the folder's own lock still keeps a
// second game out.
TEST(InstanceLock, NoRoomForTheLockFileStillGuardsTheFolder) {
    TempDir mountPoint;
    int verdict = OnAFullDisk(
        mountPoint.Path(), [](const std::string&) {},
        [](const std::string& dir) {
            LogCapture capture;
            InstanceLock first, second;
            return first.Acquire(dir) == InstanceLock::Result::Acquired &&
                   second.Acquire(dir) == InstanceLock::Result::HeldElsewhere &&
                   capture.Contains({"evolve.lock cannot be used (No space left on device)",
                                     "the folder's own lock guards it"});
        });
    if (verdict == 77) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
    EXPECT_EQ(verdict, 0);
}

}  // namespace
}  // namespace evolve::test
