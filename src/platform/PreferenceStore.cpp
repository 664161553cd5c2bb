#include "platform/PreferenceStore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "engine/Log.h"

namespace evolve {

namespace fs = std::filesystem;

size_t PreferenceStore::Hash::operator()(std::string_view s) const {
    // FNV-1a: keys are short, and this is on the hot path of every frame.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return static_cast<size_t>(h);
}

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(const std::string& dataDir) : dir_(dataDir) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) Log::Error("cannot create data folder " + dir_ + ": " + ec.message());
    path_ = (fs::path(dir_) / "prefs.sqlite3").string();
    Open();
}

PreferenceStore::~PreferenceStore() {
    if (db_) sqlite3_close(db_);
}

void PreferenceStore::Open() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            if (db_) sqlite3_close(db_);
            db_ = nullptr;
            if (attempt == 0) {
                MoveAside(why);
                continue;
            }
            Log::Error("preferences stay in memory: cannot open " + path_ + ": " + why);
            return;
        }
        if (Load()) return;
        sqlite3_close(db_);
        db_ = nullptr;
        map_.clear();
        if (attempt == 0) MoveAside("unreadable");
    }
    Log::Error("preferences stay in memory: " + path_ + " cannot be used");
}

bool PreferenceStore::Load() {
    char* err = nullptr;
    const char* setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value);";
    if (sqlite3_exec(db_, setup, nullptr, nullptr, &err) != SQLITE_OK) {
        Log::Error(std::string("preference file: ") + (err ? err : "setup failed"));
        sqlite3_free(err);
        return false;
    }
    sqlite3_stmt* check = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
              sqlite3_step(check) == SQLITE_ROW &&
              std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) ==
                  "ok";
    sqlite3_finalize(check);
    if (!ok) {
        Log::Error("preference file failed its integrity check");
        return false;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
        Log::Error(std::string("preference file: ") + sqlite3_errmsg(db_));
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        if (!k) continue;
        std::string key(reinterpret_cast<const char*>(k), sqlite3_column_bytes(st, 0));
        switch (sqlite3_column_type(st, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(st, 1);
                if (v < INT32_MIN || v > INT32_MAX) {
                    Log::Warn("preference '" + Log::Sanitize(key) + "' out of range, ignored");
                    break;
                }
                map_[key] = Entry{int32_t(v), false};
                break;
            }
            case SQLITE_TEXT: {
                const unsigned char* t = sqlite3_column_text(st, 1);
                map_[key] = Entry{std::string(reinterpret_cast<const char*>(t),
                                              sqlite3_column_bytes(st, 1)),
                                  false};
                break;
            }
            default:
                Log::Warn("preference '" + Log::Sanitize(key) + "' has no usable value, ignored");
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        Log::Error(std::string("preference file: ") + sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

void PreferenceStore::MoveAside(const std::string& why) {
    std::error_code ec;
    if (!fs::exists(path_, ec)) return;
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    std::string aside = path_ + ".corrupt-" + std::to_string(stamp);
    fs::rename(path_, aside, ec);
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(path_ + suffix, ec);
    Log::Error("preference file " + path_ + " is " + why + "; moved to " + aside +
               ", starting fresh");
}

int32_t PreferenceStore::GetInt(std::string_view key) const {
    std::lock_guard<SpinLock> g(lock_);
    auto it = map_.find(key);
    if (it == map_.end()) return 0;
    if (const int32_t* v = std::get_if<int32_t>(&it->second.value)) return *v;
    return 0;
}

std::string PreferenceStore::GetString(std::string_view key) const {
    std::lock_guard<SpinLock> g(lock_);
    auto it = map_.find(key);
    if (it == map_.end()) return {};
    if (const std::string* v = std::get_if<std::string>(&it->second.value)) return *v;
    return {};
}

bool PreferenceStore::HasKey(std::string_view key) const {
    std::lock_guard<SpinLock> g(lock_);
    return map_.find(key) != map_.end();
}

void PreferenceStore::Put(std::string_view key, Value value) {
    std::lock_guard<SpinLock> g(lock_);
    auto it = map_.find(key);
    if (it == map_.end()) {
        map_.emplace(std::string(key), Entry{std::move(value), true});
        dirtyCount_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Entry& e = it->second;
    if (e.value == value) return;  // unchanged: nothing to write
    e.value = std::move(value);
    if (!e.dirty) {
        e.dirty = true;
        dirtyCount_.fetch_add(1, std::memory_order_relaxed);
    }
}

void PreferenceStore::SetInt(std::string_view key, int32_t value) { Put(key, value); }

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
}

size_t PreferenceStore::Size() const {
    std::lock_guard<SpinLock> g(lock_);
    return map_.size();
}

std::vector<std::pair<std::string, PreferenceStore::Value>> PreferenceStore::Entries() const {
    std::lock_guard<SpinLock> g(lock_);
    std::vector<std::pair<std::string, Value>> out;
    out.reserve(map_.size());
    for (const auto& [k, e] : map_) out.emplace_back(k, e.value);
    return out;
}

bool PreferenceStore::Save() {
    std::lock_guard<std::mutex> dbGuard(dbMutex_);
    std::vector<std::pair<std::string, Value>> changes;
    {
        std::lock_guard<SpinLock> g(lock_);
        if (dirtyCount_.load(std::memory_order_relaxed) == 0) return true;
        for (auto& [k, e] : map_) {
            if (!e.dirty) continue;
            changes.emplace_back(k, e.value);
            e.dirty = false;
        }
        dirtyCount_.store(0, std::memory_order_relaxed);
    }
    if (!db_) return true;  // in memory only

    auto fail = [&](const char* what) {
        Log::Error(std::string("saving preferences failed (") + what + "): " +
                   sqlite3_errmsg(db_));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // Keep the changes pending unless a newer value has replaced them meanwhile.
        std::lock_guard<SpinLock> g(lock_);
        for (auto& [k, v] : changes) {
            auto it = map_.find(k);
            if (it != map_.end() && !it->second.dirty) {
                it->second.dirty = true;
                dirtyCount_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        return false;
    };
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("begin");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &st, nullptr) != SQLITE_OK)
        return fail("prepare");
    for (const auto& [k, v] : changes) {
        sqlite3_bind_text(st, 1, k.data(), int(k.size()), SQLITE_STATIC);
        if (const int32_t* i = std::get_if<int32_t>(&v)) {
            sqlite3_bind_int64(st, 2, *i);
        } else {
            const std::string& s = std::get<std::string>(v);
            sqlite3_bind_text(st, 2, s.data(), int(s.size()), SQLITE_STATIC);
        }
        if (sqlite3_step(st) != SQLITE_DONE) {
            sqlite3_finalize(st);
            return fail("write");
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
    rowsWritten_ += changes.size();
    return true;
}

void PreferenceStore::AutoSave(double now) {
    if (!Dirty() || now - lastAutoSave_ < 1.0) return;
    lastAutoSave_ = now;
    Save();
}

}  // namespace evolve
