// Integer reads of the preference store go through a lock-free cache: whatever the keys look
// like and however they share the cache's slots, a read returns the latest value, and reads
// on one thread while another writes never see a value that was not written.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "StoreFileTools.h"
#include "platform/PreferenceStore.h"

namespace evolve::test {
namespace {

// Keys the cache could confuse: lengths 0 to 3 (sampled bytes), 4 to 7 and 8 to 16 (two
// overlapping words), longer ones that differ only in the middle, and more keys than slots.
std::vector<std::string> AwkwardKeys() {
    std::vector<std::string> keys = {"",
                                     "a",
                                     "b",
                                     "ab",
                                     "ba",
                                     "abc",
                                     "acc",
                                     "abd",
                                     "cps1",
                                     "cps2",
                                     "cps10",
                                     "cps30",
                                     "sound",
                                     "Sound",
                                     "music1",
                                     "abcdefgh",
                                     "abcdefgi",
                                     "bbcdefgh",
                                     "objectCount1",
                                     "objectCount12",
                                     "objectCount21",
                                     "0123456789abcdef"};
    keys.push_back(std::string("ab\0c", 4));
    keys.push_back(std::string("ab\0d", 4));
    for (char middle : {'X', 'Y', 'Z'})
        keys.push_back(std::string("purchased_") + middle + "_level12");
    for (int i = 0; i < 600; ++i) keys.push_back("key" + std::to_string(i));
    return keys;
}

TEST(PreferenceStoreReads, EveryKeyReadsItsOwnLatestValue) {
    PreferenceStore s;
    const std::vector<std::string> keys = AwkwardKeys();
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < keys.size(); ++i) s.SetInt(keys[i], int32_t(i * 7 + round));
        // Read twice: the first read may fill the cache, the second comes from it.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < keys.size(); ++i) {
                ASSERT_EQ(s.GetInt(keys[i]), int32_t(i * 7 + round)) << "key '" << keys[i] << "'";
            }
        }
    }
    // Reading keys in an order that makes neighbours in the cache take turns.
    for (size_t i = keys.size(); i-- > 0;) ASSERT_EQ(s.GetInt(keys[i]), int32_t(i * 7 + 2));
    EXPECT_EQ(s.GetInt("never written"), 0);
    EXPECT_EQ(s.GetInt("purchased_W_level12"), 0) << "same length, ends and slot as others";
}

// Keys nobody has written yet are read every frame too (the shop's counters of levels not
// bought yet); the cache remembers that they are missing, and must forget it the moment one
// is written, whichever slot its neighbours share.
TEST(PreferenceStoreReads, AKeyReadWhileMissingReadsItsValueOnceWritten) {
    PreferenceStore s;
    const std::vector<std::string> keys = AwkwardKeys();
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& key : keys) {
            ASSERT_EQ(s.GetInt(key), 0) << "key '" << key << "'";
            ASSERT_EQ(s.GetAmount(key), 0) << "key '" << key << "'";
        }
    }
    // Write every other key; the rest stay missing and must not pick up a neighbour's value.
    for (size_t i = 0; i < keys.size(); i += 2) s.SetInt(keys[i], int32_t(i + 1));
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(s.GetInt(keys[i]), i % 2 == 0 ? int32_t(i + 1) : 0) << "key '" << keys[i] << "'";
    }
    for (size_t i = 1; i < keys.size(); i += 2) s.SetString(keys[i], std::to_string(i) + "000");
    for (size_t i = 1; i < keys.size(); i += 2) {
        ASSERT_EQ(s.GetAmount(keys[i]), int64_t(i) * 1000) << "key '" << keys[i] << "'";
        ASSERT_EQ(s.GetInt(keys[i]), 0) << "a string reads as no integer";
    }
}

TEST(PreferenceStoreReads, ValueTypeChangesAreSeenAtOnce) {
    PreferenceStore s;
    s.SetInt("coins", 5);
    ASSERT_EQ(s.GetInt("coins"), 5);
    s.SetString("coins", "5");
    EXPECT_EQ(s.GetInt("coins"), 0) << "a string reads as no integer";
    EXPECT_EQ(s.GetString("coins"), "5");
    s.SetInt("coins", -7);
    EXPECT_EQ(s.GetInt("coins"), -7);
    s.SetInt("coins", -7);  // unchanged: still the same
    EXPECT_EQ(s.GetInt("coins"), -7);
}

// Figures worked out from many integer reads (the board's rate total, the counts it keeps
// in the store) are kept while IntReadsVersion stays put: no write may change an integer
// read without moving it. Keys of every kind (numbers and texts from the file, clean and
// not; numbers, texts and amounts written this run; missing), written every way at random.
TEST(PreferenceStoreReads, NoIntegerReadChangesWhileTheIntegerReadsVersionStaysPut) {
    TempDir dir;
    {
        Db db(dir.File("prefs.sqlite3"));
        ASSERT_EQ(db.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, value)"), SQLITE_OK);
        ASSERT_EQ(db.Exec("INSERT INTO prefs VALUES('cps1', 4), ('cps2', '25'), "
                          "('coins', '900'), ('cps', 12), ('objectCount3', 'x'), "
                          "('objectCount4', 99999999999)"),
                  SQLITE_OK);
    }
    LogLines log;  // the mismatched types are said once each
    PreferenceStore s(dir.Path());
    const std::vector<std::string> keys = {"cps1",         "cps2", "coins", "cps",
                                           "objectCount3", "objectCount4", "never",
                                           "a long key beyond sixteen bytes"};
    auto reads = [&] {
        std::vector<int32_t> out;
        for (const std::string& k : keys) out.push_back(s.GetInt(k));
        return out;
    };
    std::mt19937 random(7);
    std::vector<int32_t> before = reads();
    uint64_t version = s.IntReadsVersion();
    int kept = 0;
    for (int step = 0; step < 3000; ++step) {
        const std::string& key = keys[random() % keys.size()];
        const int32_t v = int32_t(random() % 3);
        const unsigned op = random() % 6;
        if (op == 0) s.SetInt(key, v);
        if (op == 1) s.SetString(key, std::to_string(v));
        if (op == 2 || op == 3) s.SetAmount(key, v);
        if (op == 4) s.DeleteKey(key);
        if (op == 5) {
            s.GetString(key);
            s.Save();
        }
        const char* what[] = {"SetInt", "SetString", "SetAmount", "SetAmount", "DeleteKey",
                              "read as text and save"};
        const std::vector<int32_t> after = reads();
        if (s.IntReadsVersion() == version) {
            ++kept;
            ASSERT_EQ(after, before) << "step " << step << ": " << what[op] << " " << v << " '"
                                     << key << "'";
        }
        before = after;
        version = s.IntReadsVersion();
    }
    EXPECT_GT(kept, 1000) << "most writes here change no integer read";
    // The amounts written at every payment and every step leave it where it is, once they
    // are amounts.
    s.SetInt("coins", 5);
    version = s.IntReadsVersion();
    s.SetAmount("coins", 5);
    EXPECT_NE(s.IntReadsVersion(), version) << "an amount over a number";
    s.SetAmount("cps", 1);
    version = s.IntReadsVersion();
    for (int64_t coins = 6; coins < 20; ++coins) {
        s.SetAmount("coins", coins);
        s.SetAmount("cps", coins * 2);
    }
    EXPECT_EQ(s.IntReadsVersion(), version);
}

TEST(PreferenceStoreReads, ReadsWhileAnotherThreadWritesSeeOnlyWrittenValuesInOrder) {
    PreferenceStore s;
    constexpr int kWrites = 20000;
    s.SetInt("counter", 0);
    s.SetInt("steady", 99);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= kWrites; ++i) {
            s.SetInt("counter", i);
            if (i == kWrites / 2) s.SetInt("late", 1);
            // New keys now and then, so the map grows (and rehashes) under the readers.
            if (i % 50 == 0) s.SetInt("grow" + std::to_string(i), i);
        }
        done = true;
    });
    int last = 0;
    bool ordered = true;
    bool steady = true;
    bool lateStays = true;  // once seen, a key written late never reads as missing again
    int lateSeen = 0;
    while (!done.load()) {
        const int late = s.GetInt("late");
        lateStays = lateStays && late >= lateSeen;
        lateSeen = late;
        int v = s.GetInt("counter");
        ordered = ordered && v >= last && v <= kWrites;
        last = v;
        steady = steady && s.GetInt("steady") == 99;
    }
    writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(steady);
    EXPECT_TRUE(lateStays);
    EXPECT_EQ(s.GetInt("late"), 1);
    EXPECT_EQ(s.GetInt("counter"), kWrites);
    EXPECT_EQ(s.GetInt("grow" + std::to_string(kWrites)), kWrites);
}

}  // namespace
}  // namespace evolve::test
