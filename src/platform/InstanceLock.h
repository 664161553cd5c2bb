#pragma once

#include <string>

namespace evolve {

// One game per data folder: two runs on one folder would each save over the other's progress.
// An advisory lock (flock) on DATA_DIR/evolve.lock, held until the process ends; the system
// drops it when the process dies, however it dies, so a crash never leaves a stale lock.
class InstanceLock {
public:
    enum class Result {
        Acquired,       // this run owns the folder
        HeldElsewhere,  // another running game holds it
        Unavailable,    // no lock file can be made (a read-only folder): nothing will be saved
    };
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result Acquire(const std::string& dataDir);
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace evolve
