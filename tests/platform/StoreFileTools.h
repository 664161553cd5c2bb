#pragma once

// Looking at the store's file from outside, the way a person with sqlite3 would, and
// listening to the log: shared by the store's and the first-launch tests.
#include <sched.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace evolve::test {

// Every byte of a file (empty when it cannot be read).
inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `body` in a child whose folder `dir` lies on a small tmpfs (in a mount namespace of its
// own) that is full: every byte and every inode taken after `prepare` put its files there.
// 0 when the body held, 1 when it did not, 77 where no such tmpfs can be made (skip).
inline int OnAFullDisk(const std::string& mountPoint,
                       const std::function<void(const std::string& dir)>& prepare,
                       const std::function<bool(const std::string& dir)>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k,nr_inodes=64") != 0)
            _exit(77);
        const std::string dir = mountPoint + "/evolve";
        std::filesystem::create_directories(dir);
        prepare(dir);
        {
            std::ofstream fill(mountPoint + "/fill", std::ios::binary);
            std::string block(4096, 'x');
            while (fill.write(block.data(), std::streamsize(block.size()))) {
            }
        }
        for (int i = 0; i < 100000; ++i) {
            std::ofstream f(mountPoint + "/i" + std::to_string(i));
            if (!f) break;
        }
        _exit(body(dir) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// A fresh folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "evolve-store-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Names of the files in the folder.
    std::vector<std::string> Files() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        return out;
    }

private:
    std::string path_;
};

// Every log line written while it lives (and nothing on stderr).
class LogLines {
public:
    LogLines() {
        {
            std::lock_guard<std::mutex> g(Mutex());
            Lines().clear();
        }
        Log::SetQuiet(true);
        Log::SetCapture(&Capture);
    }
    ~LogLines() {
        Log::SetCapture(nullptr);
        Log::SetQuiet(false);
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    bool Contains(std::string_view part) const {
        std::lock_guard<std::mutex> g(Mutex());
        for (const std::string& l : Lines()) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::string All() const {
        std::lock_guard<std::mutex> g(Mutex());
        std::string out;
        for (const std::string& l : Lines()) out += l + "\n";
        return out;
    }

private:
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Capture(std::string_view line) {
        // Log holds its own lock while calling us; ours only guards the list.
        std::lock_guard<std::mutex> g(Mutex());
        Lines().emplace_back(line);
    }
};

// A second connection to a database file.
class Db {
public:
    struct Row {
        std::string key;
        std::string type;  // SQLite's typeof(value): "integer", "text", ...
        std::string value;
        bool operator==(const Row&) const = default;
        friend void PrintTo(const Row& r, std::ostream* os) {
            *os << r.key << "=" << r.type << ":\"" << r.value << "\"";
        }
    };

    explicit Db(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // SQLITE_OK or the error code.
    int Exec(const std::string& sql) {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // The prefs rows in the order they were first inserted.
    std::vector<Row> Rows() {
        std::vector<Row> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT key, typeof(value), value FROM prefs ORDER BY rowid",
                               -1, &st, nullptr) != SQLITE_OK)
            return out;
        while (sqlite3_step(st) == SQLITE_ROW) out.push_back({Col(st, 0), Col(st, 1), Col(st, 2)});
        sqlite3_finalize(st);
        return out;
    }
    // Moves on whenever another connection commits (and only then).
    long DataVersion() {
        sqlite3_stmt* st = nullptr;
        long v = -1;
        if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }

private:
    static std::string Col(sqlite3_stmt* st, int i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, i))
                 : std::string();
    }
    sqlite3* db_ = nullptr;
};

}  // namespace evolve::test
