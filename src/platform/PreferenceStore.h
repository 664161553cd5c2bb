#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace evolve {

// The game's persisted key-value store: text keys holding a 32-bit integer or a string.
// Reads come from memory (hundreds per frame); Save writes the changed keys to SQLite in one
// transaction, in the order they were first changed. Safe to use from several threads.
class PreferenceStore {
public:
    // In memory only (tests, benchmarks).
    PreferenceStore();
    // Backed by DATA_DIR/prefs.sqlite3 in the given folder (created when missing). A damaged
    // file is moved aside with a log line and the store starts empty; one that can be read
    // but not written (a read-only folder, a full disk) is loaded read-only for the run, with
    // one line; a file that cannot be opened for another reason (locked, unreadable, a link
    // or a FIFO planted in its place) is left alone and the store stays in memory this run.
    explicit PreferenceStore(const std::string& dataDir);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The reads of every frame take the key apart into pointer and length before the call: a
    // wasm call passes a string_view argument through memory, which cost the browser's frame
    // more than the cached read itself.
    int32_t GetInt(std::string_view key) const { return GetInt(key.data(), key.size()); }
    void SetInt(std::string_view key, int32_t value);
    std::string GetString(std::string_view key) const;
    // The string under the key read as a 64-bit amount (the rule of ParseAmount); 0 for a
    // missing key or a number written this run (a stored INTEGER reads as its number). Parsed
    // once per write, not per read: every board object reads "coins" every frame.
    int64_t GetAmount(std::string_view key) const { return GetAmount(key.data(), key.size()); }
    void SetString(std::string_view key, std::string_view value);
    // The same as SetString(key, AmountText(amount)), without the detour through a text
    // value and its parse: "coins" is written at every payment and every tap. Writes in a
    // row to one key format its text once, when it is next read.
    void SetAmount(std::string_view key, int64_t amount);
    bool HasKey(std::string_view key) const;
    // Moves whenever an integer read may answer otherwise than before: a key written with
    // another value, removed, the store loaded. An amount written over text written this run
    // leaves it (such a key reads as 0 as an integer either way), so "coins" and "cps" do not
    // move it. A figure worked out from integer reads holds while it stays put.
    uint64_t IntReadsVersion() const { return intReads_.load(std::memory_order_acquire); }
    // Removes the key (from the file at the next save); it reads as missing from now on.
    // For keys that only the main thread reads (the puzzle layout of an earlier feed).
    void DeleteKey(std::string_view key);
    // Writes every changed key; false (with a log line) when the write failed, in which case
    // the changes stay pending for the next save.
    bool Save();

    bool Dirty() const { return dirtyCount_.load(std::memory_order_relaxed) > 0; }
    // The platform's own save: at most once a second while dirty.
    void AutoSave(double nowSeconds);
    const std::string& FilePath() const { return path_; }
    // Whether a file backs the store (false: in memory, by choice or after an open failure).
    bool Persistent() const { return db_ != nullptr; }
    // The file (or its folder) could only be read: the save was loaded, nothing is written.
    bool ReadOnly() const { return readOnly_; }
    // Folds the write-ahead journal back into the file and trims it (scene changes, exit).
    void Checkpoint();
    size_t Size() const;
    // Rows written to storage so far (each changed key counted once per save).
    uint64_t RowsWritten() const { return rowsWritten_.load(std::memory_order_relaxed); }
    // Every key with its value, for snapshots.
    using Value = std::variant<int32_t, std::string>;
    std::vector<std::pair<std::string, Value>> Entries() const;

private:
    // How a value came from the file, until the game writes the key: a reader of the other
    // type gets it converted where it is a clean number, and missing otherwise (logged once).
    enum class Loaded : uint8_t { No, AsInteger, AsText };
    struct Entry {
        Value value;
        bool dirty = false;
        Loaded loaded = Loaded::No;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const;
    };
    enum class OpenResult { Ok, Damaged, Unavailable, ReadOnly, Unwritable };

    int32_t GetInt(const char* key, size_t length) const;
    int64_t GetAmount(const char* key, size_t length) const;

    void Open();
    OpenResult TryOpen(std::string& why);
    OpenResult ReadRows(std::string& why, bool readOnly);
    bool OpenReadOnly(std::string& why);
    bool WritableHere() const;
    std::string PlantedFile() const;
    // The integer a node reads as (converted from loaded text where that is a clean number).
    static std::optional<int32_t> IntView(const Entry& entry);
    // An entry read as a 64-bit amount: text by the rule of ParseAmount, a stored INTEGER as
    // its number, a number written this run as 0.
    static int64_t AmountView(const Entry& entry);
    // One log line per key and kind of mismatch, for the whole run; under mutex_.
    void NoteOnce(const std::string& key, const std::string& line) const;
    void CloseDb();
    bool MoveAside(const std::string& why);
    void Put(std::string_view key, Value value);
    void MarkDirty(const std::string& key, Entry& entry);

    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> map_;
    using Node = std::pair<const std::string, Entry>;
    // Integer reads of the keys read every frame skip the lock: a direct-mapped cache of map
    // nodes (which never move), written under mutex_ with a sequence count per slot (odd
    // while a write is under way) so that a reader either sees one whole slot or takes the
    // locked path.
    // Its fields are plain and only ever read and written atomically (Atomic, in the .cpp):
    // so the cache can be memory the system hands out zeroed, and a page of it is brought in
    // only once a key is cached there, not all 256 KiB at every start.
    struct ReadSlot {
        uint64_t sequence;
        const Node* node;
        uint64_t keyA, keyB, keyLength;  // see KeyPrint
        int32_t value;
        int64_t amount;  // a string's value as an amount
        bool isInt;
    };
    struct FreeSlots {
        void operator()(ReadSlot* slots) const { std::free(slots); }
    };
    static ReadSlot* NewReadCache();
    // A power of two, well above the keys read every frame (the shop alone reads some
    // sixty, among four hundred stored), so hot keys seldom push each other out.
    static constexpr size_t kReadSlots = 4096;
    void Publish(const Node& node) const;
    void PublishMissing(std::string_view key) const;
    const Node* FindAndPublish(std::string_view key) const;  // under mutex_
    std::string NumberReadAsText(const Node& node) const;     // under mutex_
    // One slot, as the key's print (see PreferenceStore.cpp) says.
    void PublishSlot(uint64_t keyA, uint64_t keyB, uint64_t keyLength, const Node* node,
                     std::optional<int32_t> v, int64_t amount) const;
    // The misses of GetInt and GetAmount. Pointer and length: a view handed on would need a
    // copy in memory (see GetInt), and so a stack frame in every cached read of the page.
    [[gnu::noinline]] int32_t LockedGetInt(const char* key, size_t length) const;
    [[gnu::noinline]] int64_t LockedGetAmount(const char* key, size_t length) const;
    template <class Read>
    bool CachedRead(std::string_view key, Read read) const;
    void ForgetReads();
    // On the heap: stores live on stacks in tools and tests.
    std::unique_ptr<ReadSlot[], FreeSlots> readCache_{NewReadCache()};
    // A slot was written since the cache was last emptied (under mutex_, or before any reader).
    mutable bool cacheUsed_ = false;
    std::vector<std::string> dirtyKeys_;  // changed since the last save, oldest change first
    mutable std::mutex mutex_;            // map_, dirtyKeys_ and the pending amount
    // The amount key written last, already dirty, whose text is written out only when
    // something reads the map (Settle): "coins" is written by every payment and every tap,
    // many times a frame, and read as text about once a second. Its figure reaches the read
    // cache at each write all the same. Under mutex_.
    mutable Node* pendingNode_ = nullptr;
    mutable int64_t pendingAmount_ = 0;
    // Takes mutex_ with the pending amount's text written out, for whatever reads the map.
    std::unique_lock<std::mutex> Settled() const;
    void Settle() const;  // under mutex_
    std::atomic<size_t> dirtyCount_{0};
    std::atomic<uint64_t> intReads_{1};  // see IntReadsVersion; moved under mutex_
    void IntReadsChanged() { intReads_.fetch_add(1, std::memory_order_release); }
    std::mutex dbMutex_;  // db_ and upsert_: one save at a time
    std::string dir_;
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    double lastAutoSave_ = -1e9;
    bool readOnly_ = false;
    uint64_t rowsAtCheckpoint_ = 0;
    bool failing_ = false;  // the last save failed: its log line has been written
    mutable std::unordered_set<std::string> noted_;
    std::atomic<uint64_t> rowsWritten_{0};
};

}  // namespace evolve
