#pragma once

#include <string>

namespace evolve {

// One game per data folder: two runs on one folder would each save over the other's progress.
// Advisory locks (flock) held until the process ends, on the folder itself and on
// DATA_DIR/evolve.lock; the system drops them when the process dies, however it dies, so a
// crash never leaves a stale lock. Either one held elsewhere means another game runs. The
// lock file is opened without following a link and only when it is a regular file: one that
// cannot be used (a link, a FIFO, a folder, unopenable, no room to make it) is left alone
// with a line, and the folder's own lock still guards it. Nothing is made outside the folder.
class InstanceLock {
public:
    enum class Result {
        Acquired,       // this run owns the folder
        HeldElsewhere,  // another running game holds it
        Unguarded,      // locks do not work here (no lock service on a network folder): said
        Unavailable,    // the folder cannot be opened at all: nothing will be saved
    };
    using LockCall = int (*)(int fd, int operation);
    // `lock` is flock; tests hand in one that fails as a folder without a lock service does.
    explicit InstanceLock(LockCall lock = nullptr);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result Acquire(const std::string& dataDir);
    const std::string& Path() const { return path_; }

private:
    // 0 locked, else the errno of the failure.
    int TryLock(int fd) const;
    void Release();

    LockCall lock_;
    int dirFd_ = -1;
    int fileFd_ = -1;
    std::string path_;
};

}  // namespace evolve
