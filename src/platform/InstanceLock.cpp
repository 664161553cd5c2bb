#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/Log.h"

namespace evolve {
namespace {

constexpr const char* kLockName = "evolve.lock";

// The lock file, made when missing, never through a link and never when it is not a regular
// file (a FIFO would block, a device could do anything). -1 with errno when it cannot be used.
int OpenLockFile(int dir) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(dir, kLockName, O_RDWR | O_CREAT | kFlags, 0644);
    // A read-only folder or lock file can still be locked for reading's sake: another run
    // that holds it is then still seen.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR || errno == ENOSPC ||
                   errno == EDQUOT)) {
        const int why = errno;
        fd = openat(dir, kLockName, O_RDONLY | kFlags);
        // No file to read either: what stopped it being made is the reason worth a line.
        if (fd < 0 && errno == ENOENT) errno = why;
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

std::string Planted(int dir) {
    struct stat st {};
    if (fstatat(dir, kLockName, &st, AT_SYMLINK_NOFOLLOW) != 0) return "";
    if (S_ISLNK(st.st_mode)) return "a link";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return "";
}

}  // namespace

InstanceLock::InstanceLock(LockCall lock) : lock_(lock ? lock : &::flock) {}

InstanceLock::~InstanceLock() {
    Release();
}

void InstanceLock::Release() {
    if (fileFd_ >= 0) close(fileFd_);
    if (dirFd_ >= 0) close(dirFd_);
    fileFd_ = dirFd_ = -1;
}

int InstanceLock::TryLock(int fd) const {
    while (lock_(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

InstanceLock::Result InstanceLock::Acquire(const std::string& dataDir) {
    Release();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    path_ = (std::filesystem::path(dataDir) / kLockName).string();
    dirFd_ = open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) return Result::Unavailable;

    // The folder itself first: it needs no file, so it holds whatever lies in the folder.
    bool locked = false;
    std::string why;
    if (int err = TryLock(dirFd_); err == EWOULDBLOCK) {
        Release();
        return Result::HeldElsewhere;
    } else if (err != 0) {
        why = std::strerror(err);
    } else {
        locked = true;
    }
    fileFd_ = OpenLockFile(dirFd_);
    if (fileFd_ < 0) {
        const int err = errno;
        const std::string planted = Planted(dirFd_);
        Log::Warn("the lock file " + path_ + " cannot be used (" +
                  (planted.empty() ? std::string(std::strerror(err)) : "it is " + planted) +
                  "); left alone" + (locked ? ", the folder's own lock guards it" : ""));
    } else if (int err = TryLock(fileFd_); err == EWOULDBLOCK) {
        Release();
        return Result::HeldElsewhere;
    } else if (err == 0) {
        locked = true;
    } else if (why.empty()) {
        why = std::strerror(err);
    }
    if (!locked) {
        Log::Warn("the data folder " + dataDir + " cannot be locked (" +
                  (why.empty() ? std::string("no lock file") : why) +
                  "): nothing stops a second game from using it at the same time and saving "
                  "over this one's progress");
        return Result::Unguarded;
    }
    return Result::Acquired;
}

}  // namespace evolve
