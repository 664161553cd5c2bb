#include "platform/PreferenceStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <new>

#include "platform/Amount.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/NumberText.h"

namespace evolve {

namespace fs = std::filesystem;

namespace {

// Long enough to ride out another connection's checkpoint, short enough that a save on the
// main thread never stalls a frame for long when someone holds the file.
constexpr int kBusyTimeoutMs = 250;

constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";

// The journal is folded back into the file once it holds this many pages (about 256 KiB),
// and trimmed to this size afterwards: a long session keeps a small journal, not megabytes.
constexpr int kCheckpointPages = 64;
constexpr int kJournalSizeLimit = 256 * 1024;

bool IsReadOnlyError(int rc) {
    return (rc & 0xff) == SQLITE_READONLY;
}

// A file name as an SQLite URI path: everything but plain characters percent-encoded.
std::string UriPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            out += char(c);
        } else {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The file could not be written (or its journal made): a full disk, no inode left, a file
// size limit. Unlike a lock held by someone else, reading it as it is stays safe.
bool IsUnwritable(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN;
}

bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string Text(sqlite3_stmt* st, int column) {
    const unsigned char* t = sqlite3_column_text(st, column);
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, column))
             : std::string();
}

// Up to 16 bytes of a key in two words plus its length. For keys of 16 bytes or fewer the
// three together are the whole key (the two words overlap for shorter ones), so a read can
// compare them instead of the text.
struct KeyPrint {
    uint64_t a = 0, b = 0, n = 0;
    bool operator==(const KeyPrint&) const = default;
};
constexpr uint64_t kWholeKeyBytes = 16;

// Inlined everywhere: it is most of a cached read.
[[gnu::always_inline]] inline KeyPrint PrintOf(std::string_view key) {
    auto load8 = [](const char* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    auto load4 = [](const char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return uint64_t(v);
    };
    const char* p = key.data();
    KeyPrint k;
    k.n = key.size();
    if (k.n >= 8) {
        k.a = load8(p);
        k.b = load8(p + k.n - 8);
    } else if (k.n >= 4) {
        k.a = load4(p);
        k.b = load4(p + k.n - 4);
    } else if (k.n > 0) {
        k.a = uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[k.n / 2])) << 8 |
              uint64_t(uint8_t(p[k.n - 1])) << 16;
    }
    return k;
}

// Every bit of the print has to reach the slot number: keys such as "purchased1" ..
// "purchased28" differ only in their last bytes, which sit in the top byte of b.
uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

size_t SlotOf(const KeyPrint& k, size_t slots) {
    return size_t(Mix(k.a ^ Mix(k.b ^ (k.n * 0x9e3779b97f4a7c15ull)))) & (slots - 1);
}

}  // namespace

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
    CloseDb();
}

void PreferenceStore::CloseDb() {
    if (upsert_) sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool PreferenceStore::WritableHere() const {
    // Checked first because SQLite, asked to write, would open a read-only file read-only
    // without a word and only fail at the first save.
    if (access(dir_.c_str(), W_OK) != 0) return false;
    return access(path_.c_str(), F_OK) != 0 || access(path_.c_str(), W_OK) == 0;
}

// Something planted in place of the file or its journal (a link out of the folder, a FIFO,
// a folder): empty when all three are plain files or missing.
std::string PreferenceStore::PlantedFile() const {
    std::string error;
    DataFolder folder = DataFolder::Open(dir_, false, error);
    if (!folder.IsOpen()) return "";
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string name = "prefs.sqlite3" + std::string(suffix);
        DataFolder::Kind kind = folder.KindOf(name);
        if (kind != DataFolder::Kind::Missing && kind != DataFolder::Kind::Regular)
            return folder.PathOf(name) + " is " + DataFolder::KindText(kind);
    }
    return "";
}

void PreferenceStore::Open() {
    if (std::string planted = PlantedFile(); !planted.empty()) {
        // Never followed, never moved: whatever it is stays as it is, and this run plays
        // from memory.
        Log::Error("preferences stay in memory this run: " + planted +
                   ", not a save file; left alone");
        return;
    }
    std::string why;
    OpenResult r = WritableHere() ? TryOpen(why) : OpenResult::ReadOnly;
    if (r == OpenResult::Damaged && MoveAside(why)) r = TryOpen(why);
    if (r == OpenResult::Ok) return;
    if (r == OpenResult::ReadOnly) {
        readOnly_ = true;
        std::string readWhy;
        bool loaded = OpenReadOnly(readWhy);
        // One line for the whole run: nothing is written, so no save can fail.
        Log::Warn("the data folder " + dir_ + " can only be read: " +
                  (loaded ? "the saved game is loaded, but " : "") +
                  "progress will not be kept this run");
        return;
    }
    // It cannot be written (a full disk, no inode left, a file size limit): the saved game is
    // still shown, read as it is, as in a read-only folder, and nothing is written this run.
    std::string readWhy;
    if (r == OpenResult::Unwritable && OpenReadOnly(readWhy)) {
        readOnly_ = true;
        Log::Warn("cannot write " + path_ + " (" + why +
                  "): the saved game is loaded, but progress will not be kept this run");
        return;
    }
    // Whatever is in the file stays there untouched; this run plays from memory.
    Log::Error("preferences stay in memory this run: cannot use " + path_ + " (" + why + ")");
}

PreferenceStore::OpenResult PreferenceStore::TryOpen(std::string& why) {
    CloseDb();
    map_.clear();
    ForgetReads();
    std::error_code ec;
    const bool fresh = !fs::exists(path_, ec) || fs::file_size(path_, ec) == 0;
    int rc = sqlite3_open_v2(path_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
        why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        CloseDb();
        if (IsUnwritable(rc)) return OpenResult::Unwritable;
        return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Unavailable;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (fresh) {
        // A new file holds nothing to lose: it is set up without waiting for the disk (the
        // switch to the write-ahead journal alone syncs five times, tens of milliseconds of
        // a first launch on a busy disk). A set-up cut short leaves a damaged empty file,
        // which the next start moves aside like any other.
        sqlite3_exec(db_,
                     "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL;"
                     "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value);",
                     nullptr, nullptr, nullptr);
    }
    OpenResult r = sqlite3_db_readonly(db_, "main") == 1 ? OpenResult::ReadOnly
                                                          : ReadRows(why, false);
    if (r != OpenResult::Ok) {
        CloseDb();
        map_.clear();
        ForgetReads();
    }
    return r;
}

bool PreferenceStore::OpenReadOnly(std::string& why) {
    // Without a journal (a clean exit leaves none) the file is all of it and is read as it is,
    // touching nothing; with one left behind, through it, and failing that (no journal index
    // can be made in a read-only folder) the file on its own.
    std::error_code ec;
    const bool journal = fs::file_size(path_ + "-wal", ec) > 0 && !ec;
    std::vector<const char*> modes{"immutable=1"};
    if (journal) modes.insert(modes.begin(), "mode=ro");
    for (const char* mode : modes) {
        CloseDb();
        map_.clear();
        ForgetReads();
        std::string uri = "file:" + UriPath(path_) + "?" + mode;
        int rc =
            sqlite3_open_v2(uri.c_str(), &db_,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
        OpenResult r = OpenResult::Unavailable;
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db_, kBusyTimeoutMs);
            r = ReadRows(why, true);
        } else {
            why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        }
        CloseDb();  // the rows stay in memory; nothing is ever written back
        if (r == OpenResult::Ok) return true;
    }
    map_.clear();
    ForgetReads();
    return false;
}

PreferenceStore::OpenResult PreferenceStore::ReadRows(std::string& why, bool readOnly) {
    auto failed = [&](int rc) {
        why = sqlite3_errmsg(db_);
        if (IsReadOnlyError(rc)) return OpenResult::ReadOnly;
        if (!readOnly && IsUnwritable(rc)) return OpenResult::Unwritable;
        return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Unavailable;
    };
    // Look before touching anything: a file we move aside must keep every byte it had.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    rc = sqlite3_step(st);
    std::string verdict = rc == SQLITE_ROW ? Text(st, 0) : "";
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return failed(rc);
    if (verdict != "ok") {
        why = "integrity check: " + Log::Sanitize(verdict, 200);
        return OpenResult::Damaged;
    }

    // The table must be the one we create: an untyped value column (so integers stay
    // INTEGER and strings TEXT) under a text primary key that the upsert relies on.
    rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(prefs)", -1, &st, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    std::vector<std::string> shape;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string type = Text(st, 2);
        for (char& c : type) c = char(std::toupper(static_cast<unsigned char>(c)));
        shape.push_back(Text(st, 1) + " " + type + " " + std::to_string(sqlite3_column_int(st, 5)));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return failed(rc);
    if (!shape.empty() && shape != std::vector<std::string>{"key TEXT 1", "value  0"}) {
        why = "the prefs table has the wrong shape";
        return OpenResult::Damaged;
    }

    if (readOnly && shape.empty()) return OpenResult::Ok;  // no table yet: nothing saved
    if (!readOnly) {
        const std::string setup =
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
            "PRAGMA wal_autocheckpoint=" + std::to_string(kCheckpointPages) + ";"
            "PRAGMA journal_size_limit=" + std::to_string(kJournalSizeLimit) + ";"
            "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value);";
        rc = sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
    }

    rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) != SQLITE_TEXT) {
            Log::Warn("preference row without a text key, ignored");
            continue;
        }
        std::string key = Text(st, 0);
        switch (sqlite3_column_type(st, 1)) {
            case SQLITE_INTEGER: {
                // Beyond 32 bits it can still be a 64-bit amount someone stored as a number.
                sqlite3_int64 v = sqlite3_column_int64(st, 1);
                if (v < INT32_MIN || v > INT32_MAX)
                    map_[key] = Entry{std::to_string(v), false, Loaded::AsInteger};
                else
                    map_[key] = Entry{int32_t(v), false, Loaded::AsInteger};
                break;
            }
            case SQLITE_TEXT:
                map_[key] = Entry{Text(st, 1), false, Loaded::AsText};
                break;
            default:
                Log::Warn("preference '" + Log::Sanitize(key) + "' has no usable value, ignored");
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return failed(rc);
    if (readOnly) return OpenResult::Ok;

    rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    return OpenResult::Ok;
}

bool PreferenceStore::MoveAside(const std::string& why) {
    std::error_code ec;
    if (!fs::exists(path_, ec)) return false;
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    std::string aside = path_ + ".corrupt-" + std::to_string(stamp);
    // Never replace an earlier damaged file: the player's old data may still be in it.
    for (int n = 1; fs::exists(aside, ec); ++n) {
        aside = path_ + ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(n);
    }
    fs::rename(path_, aside, ec);
    if (ec) {
        Log::Error("preference file " + path_ + " is damaged (" + why +
                   ") and cannot be moved aside: " + ec.message());
        return false;
    }
    // The journal belongs to the damaged file: keep it next to it, not next to the new one.
    if (fs::exists(path_ + "-wal", ec)) fs::rename(path_ + "-wal", aside + "-wal", ec);
    fs::remove(path_ + "-shm", ec);
    Log::Error("preference file " + path_ + " is damaged (" + why + "); moved to " + aside +
               ", starting fresh");
    return true;
}

namespace {
// A read cache field read and written atomically, as std::atomic_ref would, on the
// compiler's own atomic builtins: the browser build's C++ library has no atomic_ref.
template <class T>
class Atomic {
public:
    explicit Atomic(T& field) : field_(field) {}
    T load(std::memory_order order) const { return __atomic_load_n(&field_, Builtin(order)); }
    void store(T value, std::memory_order order) const {
        __atomic_store_n(&field_, value, Builtin(order));
    }

private:
    static constexpr int Builtin(std::memory_order order) {
        return order == std::memory_order_relaxed   ? __ATOMIC_RELAXED
               : order == std::memory_order_acquire ? __ATOMIC_ACQUIRE
               : order == std::memory_order_release ? __ATOMIC_RELEASE
                                                    : __ATOMIC_SEQ_CST;
    }
    T& field_;
};
}  // namespace

PreferenceStore::ReadSlot* PreferenceStore::NewReadCache() {
    // All bits zero is an empty slot (sequence 0, no node).
    void* slots = std::calloc(kReadSlots, sizeof(ReadSlot));
    if (!slots) throw std::bad_alloc();
    return static_cast<ReadSlot*>(slots);
}

// Reads one slot of the read cache; false when the key is not there (or a write is under
// way), and the caller takes the locked path.
template <class Read>
bool PreferenceStore::CachedRead(std::string_view key, Read read) const {
    const KeyPrint print = PrintOf(key);
    ReadSlot& slot = readCache_[SlotOf(print, kReadSlots)];
    const uint64_t before = Atomic(slot.sequence).load(std::memory_order_acquire);
    if ((before & 1) != 0) return false;
    const Node* node = Atomic(slot.node).load(std::memory_order_acquire);
    const KeyPrint cached{Atomic(slot.keyA).load(std::memory_order_acquire),
                          Atomic(slot.keyB).load(std::memory_order_acquire),
                          Atomic(slot.keyLength).load(std::memory_order_acquire)};
    const int32_t value = Atomic(slot.value).load(std::memory_order_acquire);
    const int64_t amount = Atomic(slot.amount).load(std::memory_order_acquire);
    const bool isInt = Atomic(slot.isInt).load(std::memory_order_acquire);
    if (Atomic(slot.sequence).load(std::memory_order_acquire) != before || !node ||
        cached != print ||
        (print.n > kWholeKeyBytes && node->first != key)) {
        return false;
    }
    read(isInt, value, amount);
    return true;
}

int32_t PreferenceStore::GetInt(const char* keyText, size_t length) const {
    const std::string_view key(keyText, length);
    int32_t out = 0;
    if (CachedRead(key, [&](bool isInt, int32_t value, int64_t) { out = isInt ? value : 0; }))
        return out;
    return LockedGetInt(keyText, length);
}

std::optional<int32_t> PreferenceStore::IntView(const Entry& entry) {
    if (const int32_t* v = std::get_if<int32_t>(&entry.value)) return *v;
    if (entry.loaded != Loaded::AsText) return {};
    const std::string& text = std::get<std::string>(entry.value);
    if (auto n = ParseWholeIn(text, INT32_MIN, INT32_MAX)) return int32_t(*n);
    return {};
}

void PreferenceStore::NoteOnce(const std::string& key, const std::string& line) const {
    if (noted_.insert(key).second) Log::Warn(line);
}

int64_t PreferenceStore::AmountView(const Entry& entry) {
    const std::string* text = std::get_if<std::string>(&entry.value);
    if (entry.loaded == Loaded::AsInteger)
        return ParseAmount(text ? *text : std::to_string(std::get<int32_t>(entry.value)));
    return text ? ParseAmount(*text) : 0;
}

int64_t PreferenceStore::GetAmount(const char* keyText, size_t length) const {
    const std::string_view key(keyText, length);
    int64_t out = 0;
    if (CachedRead(key, [&](bool, int32_t, int64_t amount) { out = amount; })) return out;
    return LockedGetAmount(keyText, length);
}

// The map node of a key, published to the read cache either way (a missing key as missing).
const PreferenceStore::Node* PreferenceStore::FindAndPublish(std::string_view key) const {
    auto it = map_.find(key);
    if (it == map_.end()) {
        PublishMissing(key);
        return nullptr;
    }
    Publish(*it);
    return &*it;
}

// A stored INTEGER read as text: always a clean decimal text (said once per key).
std::string PreferenceStore::NumberReadAsText(const Node& node) const {
    const std::string* text = std::get_if<std::string>(&node.second.value);
    std::string number = text ? *text : std::to_string(std::get<int32_t>(node.second.value));
    NoteOnce(node.first, "preference '" + Log::Sanitize(node.first, 64) + "' holds the number " +
                             number + " where text belongs; read as \"" + number + "\"");
    return number;
}

int64_t PreferenceStore::LockedGetAmount(const char* keyText, size_t length) const {
    const std::string_view key(keyText, length);
    const auto g = Settled();
    const Node* node = FindAndPublish(key);
    if (!node) return 0;
    if (node->second.loaded == Loaded::AsInteger) NumberReadAsText(*node);
    return AmountView(node->second);
}

int32_t PreferenceStore::LockedGetInt(const char* keyText, size_t length) const {
    const std::string_view key(keyText, length);
    const auto g = Settled();
    const Node* node = FindAndPublish(key);
    if (!node) return 0;
    const Entry& e = node->second;
    if (const int32_t* v = std::get_if<int32_t>(&e.value)) return *v;
    if (e.loaded == Loaded::No) return 0;  // written as text this run: the game's own choice
    const std::string& text = std::get<std::string>(e.value);
    const std::string name = "preference '" + Log::Sanitize(node->first, 64) + "'";
    if (std::optional<int32_t> n = IntView(e)) {
        NoteOnce(node->first, name + " holds the text \"" + text +
                                "\" where a number belongs; read as " + std::to_string(*n));
        return *n;
    }
    NoteOnce(node->first, name + " holds " +
                            (e.loaded == Loaded::AsInteger ? "the number " + text + ", beyond 32 bits,"
                                                           : "the text \"" +
                                                                 Log::Sanitize(text, 40) + "\"") +
                            " where a 32-bit number belongs; it reads as missing");
    return 0;
}

void PreferenceStore::Publish(const Node& node) const {
    const std::optional<int32_t> v = IntView(node.second);
    const KeyPrint print = PrintOf(node.first);
    PublishSlot(print.a, print.b, print.n, &node, v, AmountView(node.second));
}

// A key the store does not hold reads as 0 both ways. The shop reads dozens of such keys
// every frame (the counters of levels nobody has bought yet), so they are remembered too,
// until the key is written (which publishes into the same slot) or the store is reloaded.
// Only keys whose print is the whole key: a longer one would have no node to compare with.
void PreferenceStore::PublishMissing(std::string_view key) const {
    static const Node missing{std::string(), Entry{}};
    const KeyPrint print = PrintOf(key);
    if (print.n > kWholeKeyBytes) return;
    PublishSlot(print.a, print.b, print.n, &missing, std::nullopt, 0);
}

void PreferenceStore::PublishSlot(uint64_t keyA, uint64_t keyB, uint64_t keyLength,
                                  const Node* node, std::optional<int32_t> v,
                                  int64_t amount) const {
    // Under mutex_, so one writer at a time.
    const KeyPrint print{keyA, keyB, keyLength};
    ReadSlot& slot = readCache_[SlotOf(print, kReadSlots)];
    cacheUsed_ = true;
    const uint64_t seq = Atomic(slot.sequence).load(std::memory_order_relaxed);
    Atomic(slot.sequence).store(seq + 1, std::memory_order_relaxed);
    Atomic(slot.node).store(node, std::memory_order_release);
    Atomic(slot.keyA).store(print.a, std::memory_order_release);
    Atomic(slot.keyB).store(print.b, std::memory_order_release);
    Atomic(slot.keyLength).store(print.n, std::memory_order_release);
    Atomic(slot.value).store(v ? *v : 0, std::memory_order_release);
    Atomic(slot.amount).store(amount, std::memory_order_release);
    Atomic(slot.isInt).store(v.has_value(), std::memory_order_release);
    Atomic(slot.sequence).store(seq + 2, std::memory_order_release);
}

void PreferenceStore::ForgetReads() {
    pendingNode_ = nullptr;  // the map is emptied with it
    IntReadsChanged();
    // Nothing cached since the cache was last emptied: a walk would only bring its untouched
    // pages in to write what they hold already.
    if (!cacheUsed_) return;
    cacheUsed_ = false;
    for (size_t i = 0; i < kReadSlots; ++i) {
        ReadSlot& slot = readCache_[i];
        const uint64_t seq = Atomic(slot.sequence).load(std::memory_order_relaxed);
        Atomic(slot.sequence).store(seq + 1, std::memory_order_relaxed);
        Atomic(slot.node).store(nullptr, std::memory_order_release);
        Atomic(slot.sequence).store(seq + 2, std::memory_order_release);
    }
}

std::string PreferenceStore::GetString(std::string_view key) const {
    const auto g = Settled();
    auto it = map_.find(key);
    if (it == map_.end()) return {};
    const Entry& e = it->second;
    if (e.loaded == Loaded::AsInteger) return NumberReadAsText(*it);
    const std::string* text = std::get_if<std::string>(&e.value);
    return text ? *text : std::string();
}

bool PreferenceStore::HasKey(std::string_view key) const {
    std::lock_guard<std::mutex> g(mutex_);
    return map_.find(key) != map_.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    const auto g = Settled();
    auto it = map_.find(key);
    if (it == map_.end()) return;
    // The read cache may point at the node: it reads as missing before the node goes.
    const KeyPrint print = PrintOf(key);
    PublishSlot(print.a, print.b, print.n, nullptr, std::nullopt, 0);
    std::string name = it->first;
    map_.erase(it);
    IntReadsChanged();
    // A pending key that is no longer in the map is a removal for the next save.
    dirtyKeys_.push_back(std::move(name));
    dirtyCount_.store(dirtyKeys_.size(), std::memory_order_relaxed);
}

void PreferenceStore::MarkDirty(const std::string& key, Entry& entry) {
    if (entry.dirty) return;
    entry.dirty = true;
    dirtyKeys_.push_back(key);
    dirtyCount_.store(dirtyKeys_.size(), std::memory_order_relaxed);
}

void PreferenceStore::Put(std::string_view key, Value value) {
    const auto g = Settled();
    auto it = map_.find(key);
    if (it == map_.end()) {
        it = map_.emplace(std::string(key), Entry{std::move(value), false}).first;
    } else {
        if (it->second.value == value) return;  // unchanged: nothing to write
        it->second.value = std::move(value);
        it->second.loaded = Loaded::No;
    }
    Publish(*it);  // lock-free readers see the new value from now on
    IntReadsChanged();
    MarkDirty(it->first, it->second);
}

void PreferenceStore::SetInt(std::string_view key, int32_t value) {
    Put(key, value);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
}

std::unique_lock<std::mutex> PreferenceStore::Settled() const {
    std::unique_lock<std::mutex> g(mutex_);
    Settle();
    return g;
}

void PreferenceStore::Settle() const {
    if (!pendingNode_) return;
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, pendingAmount_);
    std::get<std::string>(pendingNode_->second.value).assign(digits, written.ptr);
    pendingNode_ = nullptr;
}

void PreferenceStore::SetAmount(std::string_view key, int64_t amount) {
    std::lock_guard<std::mutex> g(mutex_);
    if (pendingNode_ && pendingNode_->first == key) {
        // Dirty already: only the figure changes (the text is a function of it).
        if (amount == pendingAmount_) return;
        pendingAmount_ = amount;
        const KeyPrint print = PrintOf(key);
        PublishSlot(print.a, print.b, print.n, pendingNode_, std::nullopt, amount);
        return;
    }
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, amount);
    const std::string_view text(digits, size_t(written.ptr - digits));
    auto it = map_.find(key);
    if (it == map_.end()) {
        it = map_.emplace(std::string(key), Entry{std::string(text), false}).first;
    } else {
        Entry& e = it->second;
        std::string* held = std::get_if<std::string>(&e.value);
        if (held && *held == text) return;  // unchanged: nothing to write
        // A number, or text from the file, may have read as an integer until now.
        if (!held || e.loaded != Loaded::No) IntReadsChanged();
        if (held)
            held->assign(text);  // in place: no new buffer for a figure that only grows
        else
            e.value = std::string(text);
        e.loaded = Loaded::No;
    }
    // Text written this run is no integer, and its amount is the one just written.
    const KeyPrint print = PrintOf(it->first);
    PublishSlot(print.a, print.b, print.n, &*it, std::nullopt, amount);
    MarkDirty(it->first, it->second);
    // The one pending before stays so while other keys are written as they were ("cps" is
    // written at every fixed step, mostly unchanged), until this one takes its place.
    Settle();
    pendingNode_ = &*it;
    pendingAmount_ = amount;
}

size_t PreferenceStore::Size() const {
    std::lock_guard<std::mutex> g(mutex_);
    return map_.size();
}

std::vector<std::pair<std::string, PreferenceStore::Value>> PreferenceStore::Entries() const {
    const auto g = Settled();
    std::vector<std::pair<std::string, Value>> out;
    out.reserve(map_.size());
    for (const auto& [k, e] : map_) out.emplace_back(k, e.value);
    return out;
}

bool PreferenceStore::Save() {
    std::lock_guard<std::mutex> dbGuard(dbMutex_);
    // Take the changes out under the lock; writers that come in meanwhile mark their keys
    // again and are written by the next save.
    std::vector<std::pair<std::string, Value>> changes;
    std::vector<std::string> removals;
    {
        const auto g = Settled();
        if (dirtyKeys_.empty()) return true;
        changes.reserve(dirtyKeys_.size());
        for (std::string& k : dirtyKeys_) {
            auto it = map_.find(k);
            if (it == map_.end()) {
                removals.push_back(std::move(k));
                continue;
            }
            Entry& e = it->second;
            if (!e.dirty) continue;  // listed twice (removed, then written again)
            e.dirty = false;
            changes.emplace_back(k, e.value);
        }
        dirtyKeys_.clear();
        dirtyCount_.store(0, std::memory_order_relaxed);
    }
    if (!db_) return true;  // in memory only
    sqlite3_stmt* remove = nullptr;

    auto fail = [&](const char* what) {
        // Said once per run of failures: a save is tried every second.
        if (!failing_)
            Log::Error(std::string("saving preferences failed (") + what + "): " +
                       sqlite3_errmsg(db_) + "; changes are kept and saved once writing works");
        failing_ = true;
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        if (remove) sqlite3_finalize(remove);
        // Pending again, ahead of anything changed meanwhile; a key changed meanwhile is
        // already pending with its newer value.
        const auto g = Settled();
        std::vector<std::string> pending;
        pending.reserve(changes.size() + dirtyKeys_.size());
        for (auto& [k, v] : changes) {
            Entry& e = map_.find(k)->second;
            if (e.dirty) continue;
            e.dirty = true;
            pending.push_back(k);
        }
        for (std::string& k : removals)
            if (map_.find(k) == map_.end()) pending.push_back(std::move(k));
        pending.insert(pending.end(), dirtyKeys_.begin(), dirtyKeys_.end());
        dirtyKeys_ = std::move(pending);
        dirtyCount_.store(dirtyKeys_.size(), std::memory_order_relaxed);
        return false;
    };
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("begin");
    // Removals first: a key written again after its removal is among the changes below.
    if (!removals.empty()) {
        if (sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &remove, nullptr) !=
            SQLITE_OK)
            return fail("remove");
        for (const std::string& k : removals) {
            sqlite3_bind_text(remove, 1, k.data(), int(k.size()), SQLITE_STATIC);
            if (sqlite3_step(remove) != SQLITE_DONE) return fail("remove");
            sqlite3_reset(remove);
        }
        sqlite3_finalize(remove);
        remove = nullptr;
    }
    for (const auto& [k, v] : changes) {
        sqlite3_bind_text(upsert_, 1, k.data(), int(k.size()), SQLITE_STATIC);
        if (const int32_t* i = std::get_if<int32_t>(&v)) {
            sqlite3_bind_int64(upsert_, 2, *i);
        } else {
            const std::string& s = std::get<std::string>(v);
            sqlite3_bind_text(upsert_, 2, s.data(), int(s.size()), SQLITE_STATIC);
        }
        if (sqlite3_step(upsert_) != SQLITE_DONE) return fail("write");
        sqlite3_reset(upsert_);
    }
    sqlite3_clear_bindings(upsert_);
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
    rowsWritten_.fetch_add(changes.size() + removals.size(), std::memory_order_relaxed);
    if (failing_) Log::Info("saving preferences works again");
    failing_ = false;
    return true;
}

void PreferenceStore::Checkpoint() {
    std::lock_guard<std::mutex> dbGuard(dbMutex_);
    // Nothing written since the last one: the journal holds nothing new (and a run that
    // changed nothing leaves the file as it found it).
    const uint64_t rows = rowsWritten_.load(std::memory_order_relaxed);
    if (!db_ || rows == rowsAtCheckpoint_) return;
    rowsAtCheckpoint_ = rows;
    // Another reader may hold the journal (someone looking with sqlite3): then it is folded
    // back next time.
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY)
        Log::Warn(std::string("preference journal checkpoint failed: ") + sqlite3_errmsg(db_));
}

void PreferenceStore::AutoSave(double now) {
    if (!Dirty() || now - lastAutoSave_ < 1.0) return;
    lastAutoSave_ = now;
    Save();
}

}  // namespace evolve
