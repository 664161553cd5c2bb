// The reminder schedule file against hostile contents and whatever is planted in its place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "StoreFileTools.h"
#include "platform/DataFolder.h"
#include "platform/ReminderFile.h"
#include "platform/SystemdNotifications.h"

namespace evolve::test {
namespace {

namespace fs = std::filesystem;

// Plants something at the path of the reminder file, lets ReminderFile load or save there, and
// checks the error text, the reminders in memory and what is on disk afterwards. The schedule text
// is built from strings, so a case can put in numbers that no C++ integer holds. A second TempDir
// stands for a place that must stay untouched when the path is a link or shares its file with
// another name. The last two tests need no schedule file: one checks the printed listing, the
// other how a data folder's path decides the prefix of its timer units.
std::string Schedule(const std::string& id, const std::string& fireTime,
                     const std::string& importance = "3") {
    return R"({"channels": [{"id": "c", "importance": )" + importance +
           R"(, "vibrationPattern": [1, 2]}], "reminders": [{"id": )" + id + R"(, "fireTime": )" +
           fireTime + R"(, "title": "Time to evolve!"}]})";
}

// Numbers a float-to-integer cast would turn into anything: the file is refused whole, with
// the value named, and what was loaded before stays.
TEST(ReminderFile, NumbersBeyondTheirRangeRefuseTheFileNamingTheValue) {
    struct Case {
        std::string text;
        // The part of the error that has to appear. Where the printed form of the number is not
        // settled by the test, as for 18446744073709551616, only the key is expected.
        const char* named;
    };
    // The limits are approached from several sides: 2147483648 is one above the largest 32-bit
    // int, 18446744073709551616 is 2 to the 64th, and -9223372036854775809 is one below the
    // smallest 64-bit integer. A negative or fractional time is refused too, although it would fit
    // a double.
    const Case cases[] = {
        {Schedule("1e300", "1766534400"), "\"id\": 1e+300"},
        {Schedule("18446744073709551616", "1766534400"), "\"id\""},
        {Schedule("2147483648", "1766534400"), "\"id\": 2147483648"},
        {Schedule("1112", "1e300"), "\"fireTime\""},
        {Schedule("1112", "18446744073709551616"), "\"fireTime\""},
        {Schedule("1112", "-5"), "\"fireTime\": -5"},
        {Schedule("1112", "1766534400.5"), "\"fireTime\""},
        {Schedule("1112", "1766534400", "1e300"), "\"importance\""},
        {Schedule("1112", "1766534400", "-9223372036854775809"), "\"importance\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir f;
        // A good schedule is loaded first, so there is something to lose. The temporary stream
        // closes at the end of the statement, which puts the text on disk before Load reads it.
        std::ofstream(ReminderFile::PathIn(f.Path())) << Schedule("1112", "1766534400");
        ReminderFile file;
        std::string error;
        ASSERT_TRUE(file.Load(ReminderFile::PathIn(f.Path()), error)) << error;
        std::ofstream(ReminderFile::PathIn(f.Path()), std::ios::trunc) << c.text;
        EXPECT_FALSE(file.Load(ReminderFile::PathIn(f.Path()), error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_NE(error.find("not a reminder schedule"), std::string::npos) << error;
        // A failed Load must leave the object alone: it still holds the one reminder with id 1112
        // from the first call, not an empty or half-filled list.
        ASSERT_EQ(file.reminders.size(), 1u) << "nothing changed";
        EXPECT_EQ(file.reminders[0].id, 1112);
    }
}

// A FIFO would hang the start for good; a link is never read or written through.
TEST(ReminderFile, AFifoOrALinkInItsPlaceIsRefusedAtOnceAndNeverWrittenThrough) {
    TempDir f, outside;
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // Load that did not guard against that would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(ReminderFile::PathIn(f.Path()).c_str(), 0600), 0);
    ReminderFile file;
    std::string error;
    EXPECT_FALSE(file.Load(ReminderFile::PathIn(f.Path()), error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

    // The FIFO has to go first, because create_symlink fails if the name is taken.
    fs::remove(ReminderFile::PathIn(f.Path()));
    const fs::path theirs = fs::path(outside.Path()) / "theirs.json";
    // The target is a valid schedule, so the refusal below can come only from the link and not
    // from the contents.
    std::ofstream(theirs) << Schedule("7", "1766534400");
    fs::create_symlink(theirs, ReminderFile::PathIn(f.Path()));
    // Cleared so that the text found below comes from the second Load and not from the FIFO case.
    error.clear();
    EXPECT_FALSE(file.Load(ReminderFile::PathIn(f.Path()), error));
    EXPECT_NE(error.find("a link"), std::string::npos) << error;

    file.reminders = {ScheduledReminder{1112, 1766534400, "Time to evolve!", "", "c"}};
    // Load refuses a link but Save succeeds over one. It puts a regular file under the name, and
    // the file the link pointed to keeps its old contents.
    ASSERT_TRUE(file.Save(ReminderFile::PathIn(f.Path()), error)) << error;
    EXPECT_FALSE(fs::is_symlink(ReminderFile::PathIn(f.Path()))) << "the link itself is replaced";
    EXPECT_EQ(FileBytes(theirs.string()), Schedule("7", "1766534400"));
    // A new object, so the reminder found can come only from the file just written.
    ReminderFile back;
    ASSERT_TRUE(back.Load(ReminderFile::PathIn(f.Path()), error)) << error;
    ASSERT_EQ(back.reminders.size(), 1u);
    EXPECT_EQ(back.reminders[0].id, 1112);
}

// The listing goes to a terminal: what the file holds never reaches it as a control code.
// Most saves store the schedule the file already holds: such a save leaves the file as it is
// (the same inode, so nothing was replaced), and whatever differs from it by a byte, or is not
// a plain file of its own, is still replaced by the schedule.
TEST(ReminderFile, ASaveOfWhatTheFileHoldsLeavesItAndAnythingElseIsReplaced) {
    ReminderFile file;
    file.channels = {NotificationChannel{}};
    file.channels[0].id = "c";
    file.reminders = {ScheduledReminder{1112, 1766534400, "Time to evolve!", "", "c"}};
    std::string text;
    {
        TempDir scratch;
        std::string error;
        // The expected text comes from a real save in a scratch folder, so the cases below do not
        // depend on how the schedule is laid out.
        ASSERT_TRUE(file.Save(ReminderFile::PathIn(scratch.Path()), error)) << error;
        text = FileBytes(ReminderFile::PathIn(scratch.Path()));
    }
    ASSERT_FALSE(text.empty());
    std::string changed = text;
    // Flipping one bit in the middle keeps the length the same, so comparing sizes would not
    // notice the difference; the contents have to be compared.
    changed[changed.size() / 2] ^= 1;

    struct Case {
        const char* what;
        std::string before;
        enum { Plain, Link, SecondName } kind;
        // Whether the path must still name the same file after the save. It is true for just one
        // case, a plain file with the same text and no second name.
        bool kept;
    };
    const Case cases[] = {
        {"the same text", text, Case::Plain, true},
        {"one byte more", text + " ", Case::Plain, false},
        {"one byte less", text.substr(0, text.size() - 1), Case::Plain, false},
        {"one byte changed", changed, Case::Plain, false},
        {"a link to the same text", text, Case::Link, false},
        {"the same text under a second name", text, Case::SecondName, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir f, outside;
        const std::string path = ReminderFile::PathIn(f.Path());
        const std::string other = (fs::path(outside.Path()) / "other.json").string();
        // A plain case is written at the path itself. For the other two the text goes into the
        // outside folder, and the path becomes a symbolic link or a second name for that file.
        std::ofstream(c.kind == Case::Plain ? path : other, std::ios::binary) << c.before;
        if (c.kind == Case::Link) fs::create_symlink(other, path);
        if (c.kind == Case::SecondName) fs::create_hard_link(other, path);
        struct stat was {};
        // lstat describes the link itself where stat would follow it, so the inode noted here
        // belongs to what stands at the path.
        ASSERT_EQ(lstat(path.c_str(), &was), 0);

        std::string error;
        ASSERT_TRUE(file.Save(path, error)) << error;
        struct stat now {};
        ASSERT_EQ(lstat(path.c_str(), &now), 0);
        EXPECT_TRUE(S_ISREG(now.st_mode));
        // The inode decides, since the text is the same either way. A hard link shares its inode
        // with the outside file, so there a different number shows that the path now has a file of
        // its own.
        EXPECT_EQ(now.st_ino == was.st_ino, c.kept);
        EXPECT_EQ(FileBytes(path), text);
        if (c.kind != Case::Plain) {
            EXPECT_EQ(FileBytes(other), c.before) << "never written through";
        }
    }
}

TEST(ReminderFile, ListedTitlesCarryNoControlCharacters) {
    ReminderFile file;
    // The title holds three control bytes, escape, bell and carriage return, and then a four-byte
    // emoji. The listing must still give one line although the time is 0 and the channel is empty.
    file.reminders = {ScheduledReminder{1, 0, "\x1b]0;owned\x07\rTime \xf0\x9f\x9a\x80", "", ""}};
    ASSERT_EQ(file.Lines().size(), 1u);
    const std::string line = file.Lines()[0];
    EXPECT_EQ(line.find_first_of("\x1b\x07\r"), std::string::npos) << line;
    // Each control byte becomes one question mark, hence one before the bracket and two before
    // "Time". The emoji's bytes 9f, 9a and 80 would look like control codes if judged singly, so
    // they have to pass as parts of one character.
    EXPECT_NE(line.find("?]0;owned??Time \xf0\x9f\x9a\x80"), std::string::npos) << line;
}

// One folder spelled two ways names one set of timers; another folder has its own.
TEST(ReminderUnits, OneFolderSpelledTwoWaysHasOneUnitPrefix) {
    TempDir f, other;
    fs::create_directories(fs::path(f.Path()) / "data");
    fs::create_symlink(fs::path(f.Path()) / "data", fs::path(f.Path()) / "alias");
    const std::string dir = (fs::path(f.Path()) / "data").string();
    // The second argument is the folder that gets the plain prefix. This one differs from it, so
    // the result must be something other than "evolve-reminder-".
    const std::string prefix = SystemdNotifications::UnitPrefixFor(dir, other.Path());
    EXPECT_NE(prefix, "evolve-reminder-");
    // Trailing slashes, a dot, a detour through "x", which does not exist, and a symbolic link:
    // the first kinds could be settled on the text of the path, but the link has to be looked up
    // on disk.
    for (const std::string& spelling :
         {dir + "/", dir + "//", dir + "/.", (fs::path(f.Path()) / "x" / ".." / "data").string(),
          (fs::path(f.Path()) / "alias").string()}) {
        EXPECT_EQ(SystemdNotifications::UnitPrefixFor(spelling, other.Path()), prefix) << spelling;
    }
    const fs::path here = fs::current_path();
    // The working folder belongs to the whole process. It is changed just for the relative
    // spelling and put back before the test goes on and the temporary folder is removed.
    fs::current_path(fs::path(f.Path()));
    EXPECT_EQ(SystemdNotifications::UnitPrefixFor("data", other.Path()), prefix);
    EXPECT_EQ(DataFolder::Canonical("data"), dir) << "a relative folder is made absolute";
    fs::current_path(here);
    // The folder is compared with the default after both are brought to one form, so a trailing
    // slash does not cost it the plain prefix.
    EXPECT_EQ(SystemdNotifications::UnitPrefixFor(dir + "/", dir), "evolve-reminder-");
    EXPECT_NE(SystemdNotifications::UnitPrefixFor(other.Path(), dir), prefix);
}

}  // namespace
}  // namespace evolve::test
