// The preference store: memory semantics, what lands in the SQLite file and when, damaged
// and locked files, the platform's own saves and use from several threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "StoreFileTools.h"
#include "platform/PreferenceStore.h"

namespace evolve::test {
namespace {

namespace fs = std::filesystem;

// Drives PreferenceStore from outside and checks the result through a second view of the data: a
// separate SQLite connection (Db), the raw bytes in the folder, or another store opened on the
// same path. A typical test makes a TempDir, changes keys in memory, calls Save and then compares
// rows or reopens. A store built without a folder serves where just the memory rules or the timing
// matter. Two parameterized suites, for failed writes and for unusable files, each run one body
// over several setups. The inner braces matter: they destroy the store before its file is read
// back.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the bytes
// are in the file before the caller opens it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A row carries its key, its storage type and its value as text. Because the type is compared too,
// a 5 stored as text does not equal IntRow("coins", 5), though both values print as "5".
Db::Row IntRow(std::string key, long long v) {
    return {std::move(key), "integer", std::to_string(v)};
}
Db::Row TextRow(std::string key, std::string v) {
    return {std::move(key), "text", std::move(v)};
}

TEST(PreferenceStore, MissingKeysReadAsZeroOrEmptyAndTypesNeverMix) {
    PreferenceStore s;
    EXPECT_EQ(s.GetInt("coins"), 0);
    EXPECT_EQ(s.GetString("coins"), "");
    EXPECT_FALSE(s.HasKey("coins"));

    // Each value here could be mistaken for a marker: -1 for "not set", 0 and "" for "missing",
    // and the two limits for overflow. All must be kept as ordinary values.
    s.SetInt("maxLevel", -1);
    s.SetInt("zero", 0);
    s.SetString("empty", "");
    s.SetString("coins", "42");
    s.SetInt("min", INT32_MIN);
    s.SetInt("max", INT32_MAX);
    // A value of 0 or "" is a value: has-key must see it (the defaults rely on that).
    for (const char* key : {"maxLevel", "zero", "empty", "coins", "min", "max"}) {
        EXPECT_TRUE(s.HasKey(key)) << key;
    }
    EXPECT_EQ(s.GetInt("maxLevel"), -1);
    EXPECT_EQ(s.GetInt("min"), INT32_MIN);
    EXPECT_EQ(s.GetInt("max"), INT32_MAX);
    // Reading with the other type gives the missing value, never a conversion.
    EXPECT_EQ(s.GetInt("coins"), 0);
    EXPECT_EQ(s.GetString("maxLevel"), "");
    EXPECT_EQ(s.GetString("coins"), "42");
    // Keys are case-sensitive.
    EXPECT_FALSE(s.HasKey("Coins"));
    EXPECT_FALSE(s.HasKey("maxlevel"));
    // A write replaces the whole value, type included.
    s.SetString("maxLevel", "7");
    EXPECT_EQ(s.GetInt("maxLevel"), 0);
    EXPECT_EQ(s.GetString("maxLevel"), "7");
    // Six keys were set. Replacing maxLevel adds no seventh, and neither do the lookups of "Coins"
    // and "maxlevel", so a read must not create an entry.
    EXPECT_EQ(s.Size(), 6u);
}

TEST(PreferenceStore, SaveStoresIntegersAsIntegerAndStringsAsTextAndReopenReadsThemBack) {
    TempDir dir;
    {
        PreferenceStore s(dir.Path());
        ASSERT_TRUE(s.Persistent());
        // The two limits check that the full 32-bit range survives the trip through the file, sign
        // included.
        s.SetInt("min", INT32_MIN);
        s.SetInt("max", INT32_MAX);
        s.SetInt("zero", 0);
        s.SetString("coins", "9223372036854775807");  // digits, yet text: no affinity
        s.SetString("empty", "");
        s.SetString("quitDt", "2025-12-23 10:00:00");
        // Two UTF-8 bytes for one letter, quotes, a semicolon and SQL words: pasted into a
        // statement's text they would change its meaning, so the value has to come back byte for
        // byte as plain data.
        s.SetString("name", "caf\xc3\xa9 \"1\" ;DROP TABLE prefs");
        ASSERT_TRUE(s.Save());
        EXPECT_FALSE(s.Dirty());
    }
    // The store is gone by now, so the rows come from the file alone. Their order is the order in
    // which the keys were first set, and the comparison depends on it.
    Db db(dir.File("prefs.sqlite3"));
    EXPECT_EQ(db.Rows(), (std::vector<Db::Row>{
                             IntRow("min", INT32_MIN),
                             IntRow("max", INT32_MAX),
                             IntRow("zero", 0),
                             TextRow("coins", "9223372036854775807"),
                             TextRow("empty", ""),
                             TextRow("quitDt", "2025-12-23 10:00:00"),
                             TextRow("name", "caf\xc3\xa9 \"1\" ;DROP TABLE prefs"),
                         }));

    PreferenceStore again(dir.Path());
    EXPECT_EQ(again.Size(), 7u);
    EXPECT_EQ(again.GetInt("min"), INT32_MIN);
    EXPECT_EQ(again.GetInt("max"), INT32_MAX);
    EXPECT_TRUE(again.HasKey("zero"));
    EXPECT_TRUE(again.HasKey("empty"));
    EXPECT_EQ(again.GetString("coins"), "9223372036854775807");
    // The type has to survive as well: a value of digits saved as text still reads as 0 through
    // GetInt after the reopen.
    EXPECT_EQ(again.GetInt("coins"), 0);
    EXPECT_EQ(again.GetString("name"), "caf\xc3\xa9 \"1\" ;DROP TABLE prefs");
    EXPECT_FALSE(again.Dirty()) << "reading the file must not mark anything to write";
}

TEST(PreferenceStore, ADeletedKeyReadsAsMissingAtOnceAndLeavesTheFileAtTheNextSave) {
    TempDir dir;
    {
        // The four keys take different paths through removal: two are saved, read and deleted,
        // "again" is deleted and then set once more, and "unsaved" has a newer value waiting when
        // it goes. "never there" checks that deleting an absent key does no harm.
        PreferenceStore s(dir.Path());
        for (const char* k : {"short", "a key longer than sixteen bytes", "again", "unsaved"})
            s.SetInt(k, 7);
        ASSERT_TRUE(s.Save());
        // Read first, so the fast read path holds each key.
        EXPECT_EQ(s.GetInt("short") + s.GetInt("a key longer than sixteen bytes"), 14);
        s.SetInt("unsaved", 8);  // pending, then removed before it was ever written again
        for (const char* k : {"short", "a key longer than sixteen bytes", "again", "unsaved",
                              "never there"})
            s.DeleteKey(k);
        s.SetInt("again", 9);  // written again after its removal
        // Both keys read as 7 a moment ago (7 + 7 = 14), so a copy left behind in the fast read
        // path would show up here as 7 instead of 0.
        EXPECT_EQ(s.GetInt("short"), 0);
        EXPECT_EQ(s.GetInt("a key longer than sixteen bytes"), 0);
        EXPECT_FALSE(s.HasKey("unsaved"));
        EXPECT_TRUE(s.Dirty());
        ASSERT_TRUE(s.Save());
        EXPECT_FALSE(s.Dirty());
    }
    Db db(dir.File("prefs.sqlite3"));
    // One row is left of the four saved earlier. It holds 9, so the later write won over the
    // pending removal of the same key.
    EXPECT_EQ(db.Rows(), (std::vector<Db::Row>{IntRow("again", 9)}));
}

TEST(PreferenceStore, OnlyChangedKeysAreWrittenInTheOrderOfTheirFirstChange) {
    TempDir dir;
    PreferenceStore s(dir.Path());
    // Opened after the store and kept open beside it, so the file can be inspected between saves
    // while the store is still running.
    Db db(dir.File("prefs.sqlite3"));
    s.SetInt("b", 1);
    s.SetString("a", "x");
    s.SetInt("c", 3);
    s.SetInt("b", 2);  // already pending: keeps its place, written once
    ASSERT_TRUE(s.Save());
    // RowsWritten counts over the life of the store. Four set calls touch three keys, so the first
    // save adds 3; the idle save below leaves it at 3, and the single change to c makes it 4.
    EXPECT_EQ(s.RowsWritten(), 3u);
    EXPECT_EQ(db.Rows(), (std::vector<Db::Row>{IntRow("b", 2), TextRow("a", "x"), IntRow("c", 3)}));

    // Taken on the second connection before the idle save, so that a commit by the store in
    // between would show as a different number.
    long version = db.DataVersion();
    s.SetInt("b", 2);
    s.SetString("a", "x");
    EXPECT_FALSE(s.Dirty()) << "writing the stored value again is no change";
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(s.RowsWritten(), 3u);
    EXPECT_EQ(db.DataVersion(), version) << "a save with nothing changed touched the file";

    s.SetInt("c", 4);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(s.RowsWritten(), 4u);
    EXPECT_EQ(db.Rows()[2], IntRow("c", 4));

    // Values read from the file count as stored.
    PreferenceStore reopened(dir.Path());
    // Both values equal what the file holds. The reopened store has to compare them with what it
    // loaded, not just with what it wrote itself, or this save would write two rows.
    reopened.SetInt("c", 4);
    reopened.SetString("a", "x");
    ASSERT_TRUE(reopened.Save());
    EXPECT_EQ(reopened.RowsWritten(), 0u);
}

// One way to make Save fail from a second connection, and the way to undo it. The two cases fail
// at different points: the trigger after two rows have gone in, which puts the rollback to the
// test, and the exclusive lock before the store can write at all.
struct WriteFailure {
    // Also used as the suffix of the test's name, so it has to be unique in the suite and made of
    // letters, digits or underscores.
    const char* name;
    const char* block;    // run on a second connection before the save
    const char* unblock;  // run on it afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const WriteFailure& f, std::ostream* os) {
    *os << f.name;
}

class FailedSave : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(FailedSave, WritesNothingAndKeepsEveryChangePendingForTheNextSave) {
    TempDir dir;
    LogLines log;
    PreferenceStore s(dir.Path());
    // Opened after the store, since the trigger can be created only once the prefs table exists,
    // and opening the store is what creates it.
    Db other(dir.File("prefs.sqlite3"));
    s.SetInt("first", 1);
    s.SetString("second", "two");
    s.SetInt("poison", 3);  // the row the trigger case rejects, after two good ones
    s.SetInt("fourth", 4);
    ASSERT_EQ(other.Exec(GetParam().block), SQLITE_OK);

    EXPECT_FALSE(s.Save());
    EXPECT_TRUE(log.Contains("saving preferences failed")) << log.All();
    EXPECT_TRUE(s.Dirty());
    // Rows that went in before the failure are rolled back, so they must not be counted: in the
    // trigger case "first" and "second" had been accepted and the count is still 0.
    EXPECT_EQ(s.RowsWritten(), 0u);
    // "first" is still pending from the failed save, so it takes the new value 10 and keeps its
    // place at the front of the next one.
    s.SetInt("first", 10);  // a change while the write was failing wins
    // The obstacle has to go before the retry; otherwise the second Save would fail for the same
    // reason as the first.
    ASSERT_EQ(other.Exec(GetParam().unblock), SQLITE_OK);
    EXPECT_TRUE(other.Rows().empty()) << "one transaction: all rows or none";

    ASSERT_TRUE(s.Save());
    EXPECT_FALSE(s.Dirty());
    EXPECT_EQ(other.Rows(), (std::vector<Db::Row>{IntRow("first", 10), TextRow("second", "two"),
                                                  IntRow("poison", 3), IntRow("fourth", 4)}));
    // Four rows, not five: the two values given to "first" end up as one write.
    EXPECT_EQ(s.RowsWritten(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    PreferenceStore, FailedSave,
    ::testing::Values(
        WriteFailure{"TriggerRejectsARowMidTransaction",
                     "CREATE TRIGGER reject BEFORE INSERT ON prefs WHEN NEW.key = 'poison' "
                     "BEGIN SELECT RAISE(ABORT, 'rejected'); END",
                     "DROP TRIGGER reject"},
        WriteFailure{"AnotherConnectionHoldsTheWriteLock", "BEGIN EXCLUSIVE", "COMMIT"}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a prefs.sqlite3 that the store cannot use, in the given folder.
struct Damage {
    const char* name;
    // Called inside the test body with that test's own folder, before a store opens there. What it
    // leaves behind is the file the store has to reject.
    std::function<void(const TempDir&)> make;
};

// Makes a valid file for the truncation cases to cut. With 400 keys of 200 characters the values
// alone take 80,000 bytes, enough for many pages; with 3 keys the file is small, which is enough
// when the cut falls in the header.
void WriteGoodFile(const TempDir& dir, int keys) {
    PreferenceStore s(dir.Path());
    for (int i = 0; i < keys; ++i) {
        s.SetString("key" + std::to_string(i), std::string(200, char('a' + i % 26)));
    }
    s.Save();
}

// Builds a healthy SQLite file whose prefs table has the wrong shape. The insert names its
// columns, so it also works on a table with an extra one, and the row gives the store something it
// could wrongly load: the test expects Size() to be 0.
void WriteTable(const TempDir& dir, const char* createTable) {
    Db db(dir.File("prefs.sqlite3"));
    db.Exec(createTable);
    db.Exec("INSERT INTO prefs(key, value) VALUES('coins', '5')");
}

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsMovedAsideWithALogLineAndTheStoreStartsFresh) {
    TempDir dir;
    GetParam().make(dir);
    // Read before the store opens the folder, because by the end of the constructor another file
    // stands under this name.
    std::string damaged = ReadBytes(dir.File("prefs.sqlite3"));
    {
        LogLines log;
        PreferenceStore s(dir.Path());
        EXPECT_TRUE(log.Contains("moved to")) << log.All();
        EXPECT_TRUE(s.Persistent()) << "a fresh file replaces the damaged one";
        EXPECT_EQ(s.Size(), 0u);
        s.SetInt("diamonds", 3);
        ASSERT_TRUE(s.Save());
    }
    std::vector<std::string> aside;
    for (const std::string& f : dir.Files()) {
        // A write-ahead log moved along with the database has the same prefix; it is left out so
        // that the count below is of databases alone.
        if (f.starts_with("prefs.sqlite3.corrupt-") && !f.ends_with("-wal")) aside.push_back(f);
    }
    ASSERT_EQ(aside.size(), 1u);
    // Compared inside EXPECT_TRUE, so a mismatch prints the message and not two binary files.
    EXPECT_TRUE(ReadBytes(dir.File(aside[0])) == damaged) << "the old file must survive unchanged";
    // The fresh file has to be a working one: a second store must open it and find just the key
    // saved after the move.
    PreferenceStore reopened(dir.Path());
    EXPECT_EQ(reopened.GetInt("diamonds"), 3);
    EXPECT_EQ(reopened.Size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    PreferenceStore, DamagedFile,
    ::testing::Values(
        Damage{"GarbageBytes",
               [](const TempDir& d) {
                   std::string junk;
                   // A fixed formula gives the same junk on every run. Its first byte is 13, while
                   // an SQLite file starts with the letter S, so the header is already wrong.
                   for (int i = 0; i < 8192; ++i) junk += char((i * 7919 + 13) % 251);
                   WriteBytes(d.File("prefs.sqlite3"), junk);
               }},
        Damage{"TruncatedMidPage",
               [](const TempDir& d) {
                   WriteGoodFile(d, 400);
                   // The size is a whole number of pages, so half of it plus 100 bytes ends inside
                   // a page: the header is intact, but much of what it refers to is gone.
                   fs::resize_file(d.File("prefs.sqlite3"),
                                   fs::file_size(d.File("prefs.sqlite3")) / 2 + 100);
               }},
        Damage{"TruncatedInsideTheHeader",
               [](const TempDir& d) {
                   WriteGoodFile(d, 3);
                   // An SQLite header takes 100 bytes, so 60 leaves the file without a complete
                   // one.
                   fs::resize_file(d.File("prefs.sqlite3"), 60);
               }},
        Damage{"TableWithoutPrimaryKey",
               [](const TempDir& d) { WriteTable(d, "CREATE TABLE prefs(key TEXT, value)"); }},
        Damage{"TableWithOtherColumns",
               [](const TempDir& d) {
                   WriteTable(d, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value, stamp)");
               }},
        Damage{"TypedValueColumn",  // would turn every integer into text
               [](const TempDir& d) {
                   WriteTable(d, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT)");
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreferenceStore, AFileLockedByAnotherProgramIsLeftAloneAndTheRunPlaysFromMemory) {
    TempDir dir;
    // This connection makes the file itself, so it is sound and has the right table. The lock is
    // the one thing that keeps the store from using it.
    Db other(dir.File("prefs.sqlite3"));
    ASSERT_EQ(other.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, value);"
                         "INSERT INTO prefs VALUES('coins', '77')"),
              SQLITE_OK);
    // A rollback-journal file under an exclusive lock cannot even be read.
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    {
        LogLines log;
        PreferenceStore s(dir.Path());
        EXPECT_FALSE(s.Persistent());
        EXPECT_TRUE(log.Contains("stay in memory")) << log.All();
        EXPECT_FALSE(log.Contains("moved to")) << "a locked file is not a damaged one";
        s.SetString("coins", "1");
        // Without a file Save still reports success, so callers need no special path for a run in
        // memory.
        EXPECT_TRUE(s.Save());
        EXPECT_EQ(s.GetString("coins"), "1");
    }
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
    // The folder must hold the original and nothing else: no copy moved aside and no replacement
    // file. The row below still has 77, not the 1 set in memory.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"prefs.sqlite3"});
    EXPECT_EQ(other.Rows(), std::vector<Db::Row>{TextRow("coins", "77")});
}

TEST(PreferenceStore, AutoSaveRunsAtMostOnceASecondAndOnlyWhenSomethingChanged) {
    PreferenceStore s;
    std::vector<double> saves;
    const double step = 0.05;
    for (int i = 0; i <= 100; ++i) {  // five seconds of frames, a change in every frame
        double now = i * step;
        s.SetInt("frame", i);
        s.AutoSave(now);
        // A frame that ends clean is one in which AutoSave saved, since SetInt has just changed
        // the value. The times collected here are the save times.
        if (!s.Dirty()) saves.push_back(now);
    }
    ASSERT_GE(saves.size(), 2u);
    EXPECT_DOUBLE_EQ(saves.front(), 0.0) << "the first change is saved at once";
    for (size_t i = 1; i < saves.size(); ++i) {
        double gap = saves[i] - saves[i - 1];
        // The lower bound allows for rounding in i * step. The upper one adds a frame, because a
        // save can happen only when AutoSave is called: if the second runs out just after one
        // call, the next comes 0.05 later.
        EXPECT_GE(gap, 1.0 - 1e-9) << "save " << i;
        EXPECT_LE(gap, 1.0 + step + 1e-9) << "a dirty store waited too long, save " << i;
    }

    // Nothing changed: nothing to save, however long; then a change is saved at once.
    for (int i = 0; i < 40; ++i) s.AutoSave(6.0 + i * step);
    s.SetInt("frame", -1);
    // The last idle call was at 6.0 + 39 * 0.05 = 7.95, just 0.55 seconds earlier. If calls with
    // nothing to save restarted the one-second wait, this change would still be pending.
    s.AutoSave(8.5);
    EXPECT_FALSE(s.Dirty());
}

TEST(PreferenceStore, WritersOnSeveralThreadsLoseNothingWhileTheMainThreadSaves) {
    TempDir dir;
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    // Must not exceed kRounds, or some keys would never be written and the size and last-value
    // checks at the end would not hold.
    constexpr int kKeysPerThread = 40;
    {
        PreferenceStore s(dir.Path());
        std::atomic<int> running{kThreads};
        // The threads count mismatches in an atomic and the main thread checks the total after the
        // join.
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index t is captured by value because the loop changes it while the thread runs.
            // Everything else is captured by reference and outlives the threads, which are joined
            // inside this scope.
            threads.emplace_back([&, t] {
                std::string prefix = "t" + std::to_string(t) + "k";
                for (int i = 0; i < kRounds; ++i) {
                    std::string key = prefix + std::to_string(i % kKeysPerThread);
                    s.SetInt(key, i);
                    s.SetString("t" + std::to_string(t) + "s", std::to_string(i));
                    // Each thread has its own key prefix, so nobody else writes this key and the
                    // value just set must come back even while a save is running.
                    if (s.GetInt(key) != i) ++mismatches;
                    if (i % 97 == 0) s.Entries();  // a snapshot reader in the mix
                }
                --running;
            });
        }
        int saves = 0;
        while (running.load() > 0) {
            EXPECT_TRUE(s.Save());
            ++saves;
        }
        for (auto& th : threads) th.join();
        // Changes made after the last snapshot in the loop may still be pending; this save, with
        // all writers finished, puts them in the file.
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(mismatches.load(), 0);
        EXPECT_GT(saves, 1) << "the saves did not overlap the writers";
    }
    PreferenceStore reopened(dir.Path());
    // Each thread leaves 40 integer keys and one string key, so 4 * 41 = 164.
    EXPECT_EQ(reopened.Size(), size_t(kThreads * (kKeysPerThread + 1)));
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeysPerThread; ++k) {
            // The last round that wrote this key.
            int last = (kRounds - 1) - ((kRounds - 1 - k) % kKeysPerThread);
            EXPECT_EQ(reopened.GetInt("t" + std::to_string(t) + "k" + std::to_string(k)), last);
        }
        EXPECT_EQ(reopened.GetString("t" + std::to_string(t) + "s"), std::to_string(kRounds - 1));
    }
}

}  // namespace
}  // namespace evolve::test
