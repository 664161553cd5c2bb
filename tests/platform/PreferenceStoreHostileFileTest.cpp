// The store against files it did not write itself or cannot write: values of the other type,
// a folder or file that can only be read, saves that keep failing, a journal that must stay
// small over a long session.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "StoreFileTools.h"
#include "platform/Amount.h"
#include "platform/PreferenceStore.h"

namespace evolve::test {
namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(PreferenceStoreHostileFile, AValueOfTheOtherTypeIsConvertedWhereCleanAndMissingOtherwise) {
    struct Case {
        const char* key;
        const char* sqlValue;  // as written into the file by someone else
        bool readAsInt;
        int32_t expectedInt;
        const char* expectedText;
        const char* logs;  // part of the one line about it ("" for none)
    };
    const Case cases[] = {
        {"coins", "5000", false, 0, "5000", "'coins' holds the number 5000"},
        {"cps", "12345678901", false, 0, "12345678901", "'cps' holds the number 12345678901"},
        {"maxLevel", "'25'", true, 25, "", "'maxLevel' holds the text \"25\""},
        {"diamonds", "'-7'", true, -7, "", "read as -7"},
        {"manager", "'abc'", true, 0, "", "'manager' holds the text \"abc\""},
        {"engineer", "' 5'", true, 0, "", "'engineer'"},
        {"sound", "'99999999999'", true, 0, "", "'sound'"},
        {"music", "99999999999", true, 0, "", "'music' holds the number 99999999999, beyond"},
        {"adCounter", "7", true, 7, "", ""},  // the right type: nothing to say
        {"quitDt", "'2026-01-01 10:00:00'", false, 0, "2026-01-01 10:00:00", ""},
    };
    TempDir dir;
    {
        Db db(dir.File("prefs.sqlite3"));
        ASSERT_EQ(db.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, value)"), SQLITE_OK);
        for (const Case& c : cases)
            ASSERT_EQ(db.Exec(std::string("INSERT INTO prefs VALUES('") + c.key + "', " +
                              c.sqlValue + ")"),
                      SQLITE_OK);
    }
    LogLines log;
    PreferenceStore s(dir.Path());
    for (int round = 0; round < 3; ++round) {  // read again and again: said once
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_TRUE(s.HasKey(c.key));
            if (c.readAsInt)
                EXPECT_EQ(s.GetInt(c.key), c.expectedInt);
            else {
                EXPECT_EQ(s.GetString(c.key), c.expectedText);
                // The amount read (cached once published) sees the same converted number.
                EXPECT_EQ(s.GetAmount(c.key), ParseAmount(c.expectedText));
            }
        }
    }
    const std::string all = log.All();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (*c.logs) {
            EXPECT_NE(all.find(c.logs), std::string::npos) << all;
        }
        EXPECT_EQ(Count(all, std::string("'") + c.key + "'"), *c.logs ? 1u : 0u) << all;
    }
    // Reading changes nothing in the file.
    EXPECT_FALSE(s.Dirty());
    // Once the game writes its own value, that is what is read, without another word.
    s.SetInt("maxLevel", 26);
    s.SetString("coins", "5040");
    EXPECT_EQ(s.GetInt("maxLevel"), 26);
    EXPECT_EQ(s.GetString("coins"), "5040");
    ASSERT_TRUE(s.Save());
    Db db(dir.File("prefs.sqlite3"));
    for (const Db::Row& r : db.Rows()) {
        if (r.key == "maxLevel") {
            EXPECT_EQ(r, (Db::Row{"maxLevel", "integer", "26"}));
        } else if (r.key == "coins") {
            EXPECT_EQ(r, (Db::Row{"coins", "text", "5040"}));
        } else if (r.key == "manager") {
            EXPECT_EQ(r, (Db::Row{"manager", "text", "abc"})) << "kept";
        }
    }
}

// Runs `body` in a child process that cannot write what root could: as the user nobody when
// the tests run as root. The child's verdict is its exit status.
bool InUnprivilegedChild(const std::function<bool()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct ReadOnlyCase {
    const char* name;
    std::function<void(const TempDir&)> lock;  // makes the folder or the file read-only
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadOnlyStore : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyStore, LoadsTheSaveSaysOnceThatProgressIsNotKeptAndWritesNothing) {
    TempDir dir;
    {
        PreferenceStore s(dir.Path());
        s.SetString("coins", "777");
        s.SetInt("maxLevel", 9);
        ASSERT_TRUE(s.Save());
    }
    GetParam().lock(dir);
    const std::string before = [&] {
        std::ifstream in(dir.File("prefs.sqlite3"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    bool ok = InUnprivilegedChild([&] {
        LogLines log;
        PreferenceStore s(dir.Path());
        bool loaded = s.GetString("coins") == "777" && s.GetInt("maxLevel") == 9;
        for (int i = 0; i < 100; ++i) {  // a hundred seconds of autosaves
            s.SetString("coins", std::to_string(1000 + i));
            s.Save();
        }
        const std::string all = log.All();
        bool oneLine = Count(all, "\n") == 1 && Count(all, "progress will not be kept") == 1;
        if (!loaded || !oneLine || !s.ReadOnly()) {
            fprintf(stderr, "loaded %d, read-only %d, log:\n%s", loaded, s.ReadOnly(), all.c_str());
            return false;
        }
        return true;
    });
    EXPECT_TRUE(ok);
    fs::permissions(dir.Path(), fs::perms::owner_all);
    fs::permissions(dir.File("prefs.sqlite3"), fs::perms::owner_read | fs::perms::owner_write);
    std::ifstream in(dir.File("prefs.sqlite3"), std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == before);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"prefs.sqlite3"});
}

INSTANTIATE_TEST_SUITE_P(
    PreferenceStoreHostileFile, ReadOnlyStore,
    ::testing::Values(
        ReadOnlyCase{"Folder",
                     [](const TempDir& d) {
                         chmod(d.File("prefs.sqlite3").c_str(), 0644);
                         chmod(d.Path().c_str(), 0555);
                     }},
        ReadOnlyCase{"File",
                     [](const TempDir& d) {
                         chmod(d.File("prefs.sqlite3").c_str(), 0444);
                         chmod(d.Path().c_str(), 0777);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreferenceStoreHostileFile, SavesThatKeepFailingAreReportedOnceUntilOneWorks) {
    TempDir dir;
    LogLines log;
    PreferenceStore s(dir.Path());
    Db other(dir.File("prefs.sqlite3"));
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    for (int i = 0; i < 20; ++i) {
        s.SetInt("frame", i);
        EXPECT_FALSE(s.Save());
    }
    EXPECT_EQ(Count(log.All(), "saving preferences failed"), 1u) << log.All();
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
    EXPECT_TRUE(s.Save());
    EXPECT_TRUE(log.Contains("saving preferences works again")) << log.All();
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    s.SetInt("frame", 99);
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(Count(log.All(), "saving preferences failed"), 2u) << "a new run of failures";
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
}

TEST(PreferenceStoreHostileFile, TheJournalStaysSmallOverALongSessionAndCheckpointEmptiesIt) {
    TempDir dir;
    PreferenceStore s(dir.Path());
    const std::string wal = dir.File("prefs.sqlite3-wal");
    uintmax_t largest = 0;
    for (int second = 0; second < 3000; ++second) {  // most of an hour of autosaves
        s.SetString("coins", std::to_string(second * 977));
        s.SetInt("objectCount" + std::to_string(second % 30 + 1), second % 15);
        ASSERT_TRUE(s.Save());
        std::error_code ec;
        largest = std::max(largest, fs::file_size(wal, ec));
    }
    EXPECT_LE(largest, 400u * 1024) << "the journal grew without bound";
    s.Checkpoint();
    EXPECT_EQ(fs::file_size(wal), 0u);
}

}  // namespace
}  // namespace evolve::test
