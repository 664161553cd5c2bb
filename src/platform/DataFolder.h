#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace evolve {

// The player's data folder (and folders inside it), held open, with every file the game keeps
// there reached relative to it. Whatever someone plants inside is never followed out: a link
// in place of a file or folder is refused, never read through, written through or deleted
// through (removing an entry removes the link itself); something that is not a regular file
// (a FIFO, a device, a folder) is refused without being opened, so nothing ever blocks on it.
// The folder's own path may pass through links: the player may keep it anywhere.
class DataFolder {
public:
    enum class Kind { Missing, Regular, Folder, Link, Other };
    enum class ReadResult { Ok, Missing, Refused, Failed };

    DataFolder() = default;
    ~DataFolder();
    DataFolder(DataFolder&& other) noexcept;
    DataFolder& operator=(DataFolder&& other) noexcept;
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // create: the folder and its parents are made when missing.
    static DataFolder Open(const std::string& path, bool create, std::string& error);

    // The one absolute spelling of a folder ("evolve", "./evolve/" and a link to it are one):
    // what names the folder outside the game (timer names, the icon path) comes from this.
    static std::string Canonical(const std::string& path);

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    std::string PathOf(std::string_view relative) const;

    // A folder inside ("a" or "a/b"), never through a link; create: made (0700) when missing.
    DataFolder Sub(std::string_view relative, bool create, std::string& error) const;
    // The kind of the entry itself (a link is a link, whatever it names).
    Kind KindOf(std::string_view relative) const;
    static const char* KindText(Kind kind);

    // At most maxBytes of a regular file ("a/b" for one in a folder inside). Refused (with the
    // reason in error) for a link or anything not a regular file.
    ReadResult Read(std::string_view relative, size_t maxBytes, std::string& bytes,
                    std::string& error) const;
    // Whether the entry is a regular file of one link holding exactly these bytes: a write of
    // them would change nothing but the file's identity and times. A link, a missing entry or
    // anything unreadable does not hold them.
    bool Holds(std::string_view relative, std::string_view bytes) const;
    // Through a new temporary file renamed over the old one: a crash never leaves half a
    // file, and a link planted at the name is replaced, never written through. Folders on the
    // way are made when missing.
    bool Write(std::string_view relative, std::string_view bytes, std::string& error,
               int mode = 0644) const;
    // Removes the entry itself (a link, never what it names); a folder is refused.
    bool Remove(std::string_view relative, std::string& error) const;
    // The entries of this folder with their own kind ("." and ".." left out).
    std::vector<std::pair<std::string, Kind>> List(std::string& error) const;

private:
    DataFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    // The folder holding the last part of `relative`, and that last part.
    DataFolder Parent(std::string_view relative, bool create, std::string& leaf, std::string& error,
                      bool& missing) const;
    // missing: a folder on the way is not there (as opposed to refused or unreadable).
    DataFolder Walk(std::string_view relative, bool create, std::string& error,
                    bool& missing) const;

    int fd_ = -1;
    std::string path_;
};

}  // namespace evolve
