// The one-game lock against what may lie in the folder in place of the lock file, and where
// locks do not work at all.
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/LogCapture.h"

namespace evolve::test {
namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "evolve-lock-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path Lock() const { return path / "evolve.lock"; }
    fs::path path;
};

// Whatever takes the lock file's place: the first game still owns the folder, the second is
// still refused, nothing is created outside and nothing blocks.
TEST(InstanceLock, APlantedLockFileNeverLetsTwoGamesShareTheFolder) {
    struct Case {
        const char* name;
        void (*plant)(const Folder& f, const fs::path& outside);
    };
    const Case cases[] = {
        {"dangling link out of the folder",
         [](const Folder& f, const fs::path& outside) {
             fs::create_symlink(outside / "made-by-the-game", f.Lock());
         }},
        {"link to a file outside",
         [](const Folder& f, const fs::path& outside) {
             std::ofstream(outside / "theirs") << "x";
             fs::create_symlink(outside / "theirs", f.Lock());
         }},
        {"FIFO", [](const Folder& f, const fs::path&) { mkfifo(f.Lock().c_str(), 0600); }},
        {"folder", [](const Folder& f, const fs::path&) { fs::create_directory(f.Lock()); }},
    };
    for (const Case& c : cases) {
        Folder folder, outside;
        c.plant(folder, outside.path);
        LogCapture capture;
        InstanceLock first, second;
        EXPECT_EQ(first.Acquire(folder.path.string()), InstanceLock::Result::Acquired) << c.name;
        EXPECT_EQ(second.Acquire(folder.path.string()), InstanceLock::Result::HeldElsewhere)
            << c.name;
        EXPECT_FALSE(fs::exists(outside.path / "made-by-the-game")) << c.name;
        EXPECT_TRUE(capture.Contains({"evolve.lock", "cannot be used", "left alone"})) << c.name;
        if (fs::exists(outside.path / "theirs")) {
            EXPECT_EQ(fs::file_size(outside.path / "theirs"), 1u);
        }
    }
}

// Another game of an earlier run holds the lock file alone: still seen.
TEST(InstanceLock, AHeldLockFileIsSeenAndAFreedFolderIsTaken) {
    Folder folder;
    {
        InstanceLock first;
        ASSERT_EQ(first.Acquire(folder.path.string()), InstanceLock::Result::Acquired);
        InstanceLock second;
        EXPECT_EQ(second.Acquire(folder.path.string()), InstanceLock::Result::HeldElsewhere);
    }
    int fd = open(folder.Lock().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    InstanceLock held;
    EXPECT_EQ(held.Acquire(folder.path.string()), InstanceLock::Result::HeldElsewhere);
    close(fd);
    InstanceLock freed;
    EXPECT_EQ(freed.Acquire(folder.path.string()), InstanceLock::Result::Acquired);
}

int NoLockService(int, int) {
    errno = ENOLCK;
    return -1;
}

// A network folder without a lock service: the run goes on, and says plainly that nothing
// guards the folder.
TEST(InstanceLock, WhereLocksCannotWorkTheFolderIsSaidToBeUnguarded) {
    Folder folder;
    LogCapture capture;
    InstanceLock lock(&NoLockService);
    EXPECT_EQ(lock.Acquire(folder.path.string()), InstanceLock::Result::Unguarded);
    EXPECT_TRUE(capture.Contains({"cannot be locked", "No locks available",
                                  "nothing stops a second game"}));
}

}  // namespace
}  // namespace evolve::test
