#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace evolve {

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) close(fd_);
}

InstanceLock::Result InstanceLock::Acquire(const std::string& dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    path_ = (std::filesystem::path(dataDir) / "evolve.lock").string();
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A read-only folder or lock file can still be locked for reading's sake: another run
    // that holds it is then still seen.
    if (fd_ < 0) fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return Result::Unavailable;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int err = errno;
        close(fd_);
        fd_ = -1;
        return err == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    return Result::Acquired;
}

}  // namespace evolve
