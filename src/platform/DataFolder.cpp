/*
 * Gives access to files below one folder through an open directory descriptor instead of full
 * paths. Parent splits a relative path into its folder and its last name, and Walk opens that
 * folder one part at a time, refusing links and "..". KindOf, Read, Holds, Write and Remove then
 * act on the last name relative to the descriptor they got back. Each DataFolder owns its
 * descriptor and closes it, with -1 meaning not open. Failures come back as return values, mostly
 * with a text in error.
 */
#include "platform/DataFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace evolve {
namespace {

std::string Reason(int err) {
    return std::strerror(err);
}

// Can only answer Link when the mode comes from a stat call that does not follow links, so the
// callers here pass AT_SYMLINK_NOFOLLOW or the mode of an open file.
DataFolder::Kind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return DataFolder::Kind::Regular;
    if (S_ISDIR(mode)) return DataFolder::Kind::Folder;
    if (S_ISLNK(mode)) return DataFolder::Kind::Link;
    return DataFolder::Kind::Other;
}

// A name the folder can hold: one part of a path, never one that climbs out.
bool PlainPart(std::string_view part) {
    // A NUL is refused because the system calls take c_str() and would stop at it, acting on a
    // shorter name than the one checked. Slashes need no test: callers have already split on them.
    return !part.empty() && part != "." && part != ".." &&
           part.find('\0') == std::string_view::npos;
}

// write may take only part of the bytes: if 4 of 10 are taken, the loop goes on with the other 6.
// On failure errno is left for the caller to read.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, otherwise a write that makes no progress would loop for
        // ever.
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

}  // namespace

DataFolder::~DataFolder() {
    if (fd_ >= 0) ::close(fd_);
}

DataFolder::DataFolder(DataFolder&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
    // Leaves the source not open, so that the descriptor is closed once, by its new owner.
    other.fd_ = -1;
}

DataFolder& DataFolder::operator=(DataFolder&& other) noexcept {
    // Without this test, a self-assignment would close the descriptor and then keep its dead
    // number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

DataFolder DataFolder::Open(const std::string& path, bool create, std::string& error) {
    if (create) {
        // The result is not looked at: if the folder could not be made, the open below fails and
        // reports it.
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
    }
    // Without O_NOFOLLOW the top folder itself may be a link. Only the parts below it are held to
    // the stricter rule in Walk.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the folder " + path + ": " + Reason(errno);
        return {};
    }
    return DataFolder(fd, path);
}

// Resolves links in the part of the path that exists and tidies the rest as text. If that fails,
// the absolute path is tidied without looking at the disk. Trailing slashes go, except for "/"
// itself, so "data" and "data/" give the same result.
std::string DataFolder::Canonical(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return path;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
    std::string out = (ec ? absolute.lexically_normal() : canonical).string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Used here for messages and for the path_ of opened folders, not to open anything. An absolute
// argument replaces path_ instead of being appended, as std::filesystem defines it.
std::string DataFolder::PathOf(std::string_view relative) const {
    return (std::filesystem::path(path_) / std::string(relative)).string();
}

const char* DataFolder::KindText(Kind kind) {
    switch (kind) {
        case Kind::Missing:
            return "missing";
        case Kind::Regular:
            return "a file";
        case Kind::Folder:
            return "a folder";
        case Kind::Link:
            return "a link";
        case Kind::Other:
            return "not a regular file";
    }
    return "unknown";
}

DataFolder DataFolder::Sub(std::string_view relative, bool create, std::string& error) const {
    bool missing = false;
    return Walk(relative, create, error, missing);
}

// Opens the folder at relative, or a second handle on this one when relative is empty. missing
// becomes true only when a part does not exist, which lets callers tell an absent folder from a
// refused one.
DataFolder DataFolder::Walk(std::string_view relative, bool create, std::string& error,
                            bool& missing) const {
    missing = false;
    if (fd_ < 0) {
        error = "no folder";
        return {};
    }
    // A duplicate, because at closes what it holds when it moves down a level, and fd_ has to stay
    // open.
    int fd = ::dup(fd_);
    if (fd < 0) {
        error = "cannot open " + path_ + ": " + Reason(errno);
        return {};
    }
    DataFolder at(fd, path_);
    size_t start = 0;
    while (start <= relative.size()) {
        size_t slash = relative.find('/', start);
        std::string_view part = relative.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Going one past the end stops the loop after the last part. For "a/b" start goes 0, 2, 4,
        // and 4 is beyond the size of 3.
        start = slash == std::string_view::npos ? relative.size() + 1 : slash + 1;
        if (part.empty()) continue;  // "a//b", a trailing slash
        const std::string name(part);
        const std::string where = at.PathOf(name);
        if (!PlainPart(part)) {
            error = where + " is not a name inside the data folder";
            return {};
        }
        // EEXIST is fine whatever stands there: the openat below accepts it only if it is a real
        // folder.
        if (create && ::mkdirat(at.fd_, name.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create " + where + ": " + Reason(errno);
            return {};
        }
        // O_NOFOLLOW covers only the last part of a path, which is why the walk opens a single
        // name at a time.
        int next = ::openat(at.fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // Saved first, since KindOf makes system calls of its own that can change errno. It
            // does not recurse further, because a single name has an empty parent path.
            const int err = errno;
            Kind kind = at.KindOf(name);
            if (kind == Kind::Link || (kind != Kind::Missing && kind != Kind::Folder))
                error = where + " is " + KindText(kind) + ", not a folder; left alone";
            else
                error = "cannot open " + where + ": " + Reason(err);
            missing = err == ENOENT;
            return {};
        }
        // The move assignment closes the level above.
        at = DataFolder(next, where);
    }
    return at;
}

// Describes a link itself, not its target. A folder on the way that does not exist gives Missing;
// one that is refused, or an unopened DataFolder, gives Other.
DataFolder::Kind DataFolder::KindOf(std::string_view relative) const {
    std::string leaf, error;
    bool missing = false;
    DataFolder parent = Parent(relative, false, leaf, error, missing);
    if (!parent.IsOpen()) return missing ? Kind::Missing : Kind::Other;
    struct stat st {};
    if (::fstatat(parent.fd_, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Missing;
    return KindOfMode(st.st_mode);
}

// "saves/a.txt/" gives the leaf "a.txt" and opens "saves"; a bare name opens this folder again.
// create makes the folders above the leaf, never the leaf.
DataFolder DataFolder::Parent(std::string_view relative, bool create, std::string& leaf,
                              std::string& error, bool& missing) const {
    missing = false;
    while (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
    size_t slash = relative.rfind('/');
    leaf = std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
    // missing stays false here, so callers take a bad name as refused and not as absent.
    if (!PlainPart(leaf)) {
        error = PathOf(relative) + " is not a name inside the data folder";
        return {};
    }
    return Walk(slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash),
                create, error, missing);
}

// Reads at most maxBytes and still answers Ok when the file is longer, so a caller that must
// notice this asks for one byte more than its limit. bytes is empty after any result but Ok. Go by
// the result and not by error, which a missing file may leave untouched.
DataFolder::ReadResult DataFolder::Read(std::string_view relative, size_t maxBytes,
                                        std::string& bytes, std::string& error) const {
    bytes.clear();
    std::string leaf;
    bool missing = false;
    DataFolder parent = Parent(relative, false, leaf, error, missing);
    const std::string where = PathOf(relative);
    if (!parent.IsOpen()) return missing ? ReadResult::Missing : ReadResult::Refused;
    struct stat st {};
    if (::fstatat(parent.fd_, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        error = "cannot read " + where + ": " + Reason(errno);
        return ReadResult::Failed;
    }
    // Looked at before it is opened: opening a device or a FIFO can block or do something.
    if (!S_ISREG(st.st_mode)) {
        error = where + " is " + KindText(KindOfMode(st.st_mode)) + "; left alone";
        return ReadResult::Refused;
    }
    // The file may have been swapped since the look above. O_NONBLOCK keeps the open from waiting
    // on a FIFO, and O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = ::openat(parent.fd_, leaf.c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        error = (errno == ELOOP ? where + " is a link; left alone"
                                : "cannot read " + where + ": " + Reason(errno));
        return errno == ELOOP ? ReadResult::Refused : ReadResult::Failed;
    }
    // Whatever took its place since the look above is looked at again, now that it is open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = where + " is not a regular file; left alone";
        return ReadResult::Refused;
    }
    size_t want = maxBytes;
    // The spare byte lets the end of the file show without growing the buffer: for 100 bytes want
    // is 101, the first read fills 100 and the next returns 0.
    if (st.st_size >= 0 && size_t(st.st_size) < want) want = size_t(st.st_size) + 1;
    bytes.resize(want);
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept before close, which may overwrite errno.
            const int err = errno;
            ::close(fd);
            bytes.clear();
            error = "cannot read " + where + ": " + Reason(err);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        got += size_t(n);
        // The file may have grown since fstat: read on up to the cap.
        if (got == bytes.size() && bytes.size() < maxBytes)
            bytes.resize(std::min(maxBytes, bytes.size() * 2));
    }
    ::close(fd);
    bytes.resize(got);
    return ReadResult::Ok;
}

// Compares type and size first, so most differences cost no read. A file with a second hard link
// counts as not held, even if its bytes match.
bool DataFolder::Holds(std::string_view relative, std::string_view bytes) const {
    std::string leaf, error;
    bool missing = false;
    DataFolder parent = Parent(relative, false, leaf, error, missing);
    if (!parent.IsOpen()) return false;
    struct stat st {};
    if (::fstatat(parent.fd_, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size != off_t(bytes.size()))
        return false;
    // One byte more than asked for: a file that grew since the look above holds something else.
    std::string held;
    return parent.Read(leaf, bytes.size() + 1, held, error) == ReadResult::Ok && held == bytes;
}

// Writes a temporary file next to the target and renames it over the old one, so a reader finds
// either the old content or the new, and a failed write leaves the old file as it was. Missing
// folders on the way are created. A link at the target name is replaced, not written through.
bool DataFolder::Write(std::string_view relative, std::string_view bytes, std::string& error,
                       int mode) const {
    std::string leaf;
    bool missing = false;
    DataFolder parent = Parent(relative, true, leaf, error, missing);
    if (!parent.IsOpen()) return false;
    const std::string where = PathOf(relative);
    struct stat st {};
    if (::fstatat(parent.fd_, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        error = where + " is a folder; left alone";
        return false;
    }
    // Unique per process: two games on one folder never write the same temporary file. One
    // left by a crash, or planted, is removed first (a link is removed, never followed).
    const std::string temp = leaf + ".tmp" + std::to_string(::getpid());
    ::unlinkat(parent.fd_, temp.c_str(), 0);
    // O_EXCL makes the open fail if the name has come back since the unlink. The process umask
    // still applies to mode.
    int fd = ::openat(parent.fd_, temp.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        error = "cannot write " + parent.PathOf(temp) + ": " + Reason(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    // Only meaningful when ok is false; taken now because close may change it.
    int err = errno;
    // close can report a write error that was held back until then, so it counts as a failed
    // write.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlinkat(parent.fd_, temp.c_str(), 0);
        error = "cannot write " + parent.PathOf(temp) + ": " + Reason(err);
        return false;
    }
    // Both names are in the same folder, hence on one file system, where the rename replaces the
    // target in one step.
    if (::renameat(parent.fd_, temp.c_str(), parent.fd_, leaf.c_str()) != 0) {
        err = errno;
        ::unlinkat(parent.fd_, temp.c_str(), 0);
        error = "cannot replace " + where + ": " + Reason(err);
        return false;
    }
    return true;
}

// Success means that the name is gone, so a missing file or a missing parent folder returns true.
// A link is removed itself, and a folder is not removed.
bool DataFolder::Remove(std::string_view relative, std::string& error) const {
    std::string leaf;
    bool missing = false;
    DataFolder parent = Parent(relative, false, leaf, error, missing);
    if (!parent.IsOpen()) return missing;
    if (::unlinkat(parent.fd_, leaf.c_str(), 0) != 0) {
        if (errno == ENOENT) return true;
        error = "cannot delete " + PathOf(relative) + ": " + Reason(errno);
        return false;
    }
    return true;
}

// Lists one level, in whatever order the system gives; callers that need an order sort it
// themselves.
std::vector<std::pair<std::string, DataFolder::Kind>> DataFolder::List(std::string& error) const {
    std::vector<std::pair<std::string, Kind>> out;
    if (fd_ < 0) return out;
    // A fresh open has its own read position, so each call lists from the start, and fd_ is kept
    // out of the hands of closedir.
    int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        error = "cannot list " + path_ + ": " + Reason(errno);
        // fdopendir takes over the descriptor only when it succeeds; after a failure it is still
        // ours to close.
        if (fd >= 0) ::close(fd);
        return out;
    }
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared again after each entry because the calls in the loop may set it.
    errno = 0;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        Kind kind = ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                        ? KindOfMode(st.st_mode)
                        : Kind::Missing;
        // An entry deleted between readdir and the look at it is left out.
        if (kind != Kind::Missing) out.emplace_back(std::move(name), kind);
        errno = 0;
    }
    // The entries read before the error are still returned.
    if (errno != 0) error = "cannot list " + path_ + ": " + Reason(errno);
    ::closedir(dir);
    return out;
}

}  // namespace evolve
