// The first-launch defaults: what a fresh store gets, and what a used one keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <variant>

#include "platform/PreferenceStore.h"
#include "platform/StoreFileTools.h"
#include "state/Defaults.h"

namespace evolve::test {
namespace {

using Value = PreferenceStore::Value;

// The seventy defaults in the order the game writes them.
std::vector<std::pair<std::string, Value>> ExpectedDefaults() {
    // Entry n - 1 belongs to key "cps" n, so cps1 is 1 and cps30 is 500000000, which still fits an
    // int32_t.
    static const int32_t kRates[30] = {
        1,        2,        5,        10,        20,        40,       80,      150,
        300,      600,      1200,     2500,      5000,      10000,    20000,   40000,
        80000,    160000,   300000,   600000,    1000000,   2000000,  4000000, 8000000,
        15000000, 30000000, 60000000, 120000000, 250000000, 500000000};
    // The types count as much as the values: coins and cps are text, the other keys are integers,
    // and 0 does not equal "0" when two values are compared.
    std::vector<std::pair<std::string, Value>> out = {
        {"baseSpawnTime", 10},
        {"coins", std::string("0")},
        {"cps", std::string("0")},
        {"currentBase", 1},
        {"engineer", 10},
        {"manager", 1},
        {"diamonds", 0},
        {"maxLevel", -1},
        {"adCounter", 1},
        {"sound", 1},
        {"music", 1},
    };
    // The purchased keys stop at 28 while the cps keys run to 30. With the 11 keys above and
    // managerWorked at the end that makes 11 + 28 + 30 + 1 = 70.
    for (int n = 1; n <= 28; ++n) out.emplace_back("purchased" + std::to_string(n), 0);
    for (int n = 1; n <= 30; ++n) out.emplace_back("cps" + std::to_string(n), kRates[n - 1]);
    out.emplace_back("managerWorked", 1);
    return out;
}

// Gives a value the form it has as a database row: key, SQLite type name, value as text. The
// integer 10 under "engineer" becomes engineer, integer, 10.
Db::Row AsRow(const std::string& key, const Value& v) {
    if (const int32_t* i = std::get_if<int32_t>(&v)) return {key, "integer", std::to_string(*i)};
    return {key, "text", std::get<std::string>(v)};
}

TEST(FirstLaunchDefaults, AFreshStoreGetsAllSeventyKeysInOrderWithTheirTypes) {
    TempDir dir;
    PreferenceStore s(dir.Path());
    WriteFirstLaunchDefaults(s);
    EXPECT_TRUE(s.Dirty()) << "the defaults wait for the next flush";
    ASSERT_TRUE(s.Save());

    // The file lists the keys in the order they were first written.
    std::vector<Db::Row> expected;
    for (const auto& [k, v] : ExpectedDefaults()) expected.push_back(AsRow(k, v));
    // Comparing the whole lists checks order, types and values at once, and an extra key fails it
    // too.
    EXPECT_EQ(Db(dir.File("prefs.sqlite3")).Rows(), expected);

    // Keys without a default stay missing until their owner writes them.
    for (const char* key : {"quitDt", "BubbleCount", "timeSpentInGame", "LastReportTime",
                            "currentLevel", "levelcount", "objectCount1", "objectCount30",
                            "purchased29", "purchased30", "cps0", "cps31", "level0id"}) {
        // purchased29, cps0 and cps31 lie just outside the numbered ranges and would show a loop
        // that runs one step too far.
        EXPECT_FALSE(s.HasKey(key)) << key;
    }
}

TEST(FirstLaunchDefaults, ExistingValuesAreNeverOverwrittenWhateverTheyHold) {
    // Values a player can really have, and some that only a damaged or older save holds.
    const std::vector<std::pair<std::string, Value>> kept = {
        {"coins", std::string("")},
        {"cps", std::string("12x")},
        {"maxLevel", 0},
        {"sound", 0},
        {"music", 0},
        {"diamonds", 250},
        {"manager", 120},
        {"managerWorked", 0},
        {"purchased1", 9},
        {"cps30", 0},
        {"baseSpawnTime", std::string("")},  // the wrong type still counts as a value
        {"engineer", -7},
    };
    PreferenceStore s;
    for (const auto& [k, v] : kept) {
        // The setter follows the type held, so a text value for baseSpawnTime is really stored as
        // text.
        if (const int32_t* i = std::get_if<int32_t>(&v))
            s.SetInt(k, *i);
        else
            s.SetString(k, std::get<std::string>(v));
    }
    WriteFirstLaunchDefaults(s);

    std::map<std::string, Value> after;
    for (auto& [k, v] : s.Entries()) after[k] = v;
    // All 12 kept keys are among the 70 defaults, so the other 58 are added and none comes on top.
    EXPECT_EQ(after.size(), 70u);
    for (const auto& [k, v] : ExpectedDefaults()) {
        // A kept value wins over the default, as with diamonds at 250 instead of 0; a key that was
        // not kept must hold its default.
        auto mine =
            std::find_if(kept.begin(), kept.end(), [&key = k](auto& e) { return e.first == key; });
        EXPECT_EQ(after.at(k), mine == kept.end() ? v : mine->second) << k;
    }
}

TEST(FirstLaunchDefaults, LaterLaunchesWriteNothingAndADeletedKeyComesBackAlone) {
    TempDir dir;
    {
        PreferenceStore s(dir.Path());
        WriteFirstLaunchDefaults(s);
        // Differs from the default 0, so a later launch that wrote the defaults again would be
        // noticed.
        s.SetInt("diamonds", 4);  // play happened
        ASSERT_TRUE(s.Save());
    }
    {
        PreferenceStore s(dir.Path());
        WriteFirstLaunchDefaults(s);
        // Not even an equal value may be set again, and the save that follows has no row to write.
        EXPECT_FALSE(s.Dirty());
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(s.RowsWritten(), 0u);
    }
    Db db(dir.File("prefs.sqlite3"));
    std::vector<Db::Row> before = db.Rows();
    // Deleted straight in the file, between two stores, so that the next one loads 69 keys.
    ASSERT_EQ(db.Exec("DELETE FROM prefs WHERE key = 'managerWorked'"), SQLITE_OK);
    {
        PreferenceStore s(dir.Path());
        WriteFirstLaunchDefaults(s);
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(s.RowsWritten(), 1u);
        EXPECT_EQ(s.GetInt("managerWorked"), 1);
        EXPECT_EQ(s.GetInt("diamonds"), 4);
    }
    // managerWorked is the last default, so the row that is added again lands at the end and the
    // ordered lists still match.
    EXPECT_EQ(db.Rows(), before) << "only managerWorked may be written, with 1";
}

// Only values no play can leave are repaired; -1 (nothing yet) and every reached level stay.
TEST(RepairMaxLevel, AValueNoPlayCanLeaveBecomesTheHighestLevelOnTheBoard) {
    struct Case {
        Value stored;
        int32_t highestOnBoard;  // 0: an empty board
        int32_t after;
    };
    // 0, text and -5 are repaired to the highest level on the board, for example -5 with level 12
    // present becomes 12. -1 stays, and so do 1 and 17, whether the board reaches higher (7) or
    // lower (3) than the stored value.
    const Case cases[] = {
        {0, 0, 1},   {std::string("abc"), 0, 1}, {-5, 12, 12}, {0, 30, 30}, {-1, 7, -1}, {1, 7, 1},
        {17, 3, 17},
    };
    for (const Case& c : cases) {
        PreferenceStore s;
        if (const int32_t* i = std::get_if<int32_t>(&c.stored))
            s.SetInt("maxLevel", *i);
        else
            s.SetString("maxLevel", std::get<std::string>(c.stored));
        if (c.highestOnBoard > 0) s.SetInt("objectCount" + std::to_string(c.highestOnBoard), 2);
        // Level 1 is occupied in every case, which is why a row with no higher level ends at 1. It
        // holds three objects and the higher level only two, so the answer has to come from the
        // number in the key and not from the larger count.
        s.SetInt("objectCount1", 3);
        RepairMaxLevel(s);
        EXPECT_EQ(s.GetInt("maxLevel"), c.after) << c.highestOnBoard;
    }
    PreferenceStore fresh;
    RepairMaxLevel(fresh);
    EXPECT_FALSE(fresh.HasKey("maxLevel")) << "a missing key is the defaults' business";
}

}  // namespace
}  // namespace evolve::test
