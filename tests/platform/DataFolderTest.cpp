// The data folder's one way in and out: whatever is planted inside is refused, never followed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "StoreFileTools.h"
#include "platform/DataFolder.h"

namespace evolve::test {
namespace {

namespace fs = std::filesystem;

// Each thing a hostile user can plant at "x" (or at the folder "sub" on the way), against
// reading, writing and removing there.
TEST(DataFolder, PlantedEntriesAreRefusedAndNothingOutsideIsReadWrittenOrDeleted) {
    // The plant functions are plain function pointers, so the lambdas below can capture nothing;
    // the folder and the outside file's path reach them as arguments.
    struct Case {
        const char* name;
        const char* at;  // what the game reads, writes and removes
        void (*plant)(const TempDir& d, const std::string& outside);
        DataFolder::ReadResult read;
        bool writes;   // a link at the file itself is replaced by the write, never followed
        bool removes;  // removing a link removes the link
    };
    const Case cases[] = {
        {"link to a file outside", "x",
         [](const TempDir& d, const std::string& o) { fs::create_symlink(o, d.File("x")); },
         DataFolder::ReadResult::Refused, true, true},
        {"dangling link", "x",
         [](const TempDir& d, const std::string& o) {
             // The target does not exist: a write that followed the link would create "x.none"
             // beside the outside file, which the file list at the end of the loop would show.
             fs::create_symlink(o + ".none", d.File("x"));
         },
         DataFolder::ReadResult::Refused, true, true},
        {"FIFO", "x",
         [](const TempDir& d, const std::string&) { mkfifo(d.File("x").c_str(), 0600); },
         DataFolder::ReadResult::Refused, true, true},
        {"folder", "x",
         [](const TempDir& d, const std::string&) { fs::create_directory(d.File("x")); },
         DataFolder::ReadResult::Refused, false, false},
        {"device link", "x",
         [](const TempDir& d, const std::string&) { fs::create_symlink("/dev/zero", d.File("x")); },
         DataFolder::ReadResult::Refused, true, true},
        {"folder on the way as a link", "sub/x",
         [](const TempDir& d, const std::string& o) {
             // "sub" leads to the folder that holds the outside file, so "sub/x" would name that
             // very file if the link were followed.
             fs::create_symlink(fs::path(o).parent_path(), d.File("sub"));
         },
         DataFolder::ReadResult::Refused, false, false},
        {"climbing out", "../x", [](const TempDir&, const std::string&) {},
         DataFolder::ReadResult::Refused, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, outsideDir;
        const std::string outside = outsideDir.File("x");
        std::ofstream(outside) << "theirs";
        // Planted before Open, so the folder is opened with the entry already in it.
        c.plant(dir, outside);
        std::string error;
        DataFolder folder = DataFolder::Open(dir.Path(), false, error);
        ASSERT_TRUE(folder.IsOpen()) << error;
        std::string bytes;
        EXPECT_EQ(folder.Read(c.at, 1024, bytes, error), c.read) << error;
        // A refused read must hand over nothing, not even the first bytes of what the entry leads
        // to.
        EXPECT_EQ(bytes, "");
        EXPECT_EQ(folder.Write(c.at, "ours", error), c.writes) << error;
        EXPECT_EQ(FileBytes(outside), "theirs");
        if (c.writes) {
            EXPECT_EQ(FileBytes(dir.File(c.at)), "ours");
            ASSERT_EQ(folder.Read(c.at, 1024, bytes, error), DataFolder::ReadResult::Ok);
            EXPECT_EQ(bytes, "ours");
        }
        // The write above decides what is removed here: the regular file holding "ours" where it
        // went through, the planted entry itself where it was refused.
        EXPECT_EQ(folder.Remove(c.at, error), c.removes) << error;
        EXPECT_EQ(FileBytes(outside), "theirs");
        // Exactly one name may be left: a second means something was created outside, an empty
        // list that the outside file was deleted.
        EXPECT_EQ(outsideDir.Files(), std::vector<std::string>{"x"});
    }
}

TEST(DataFolder, ReadsUpToTheCapMakesFoldersOnTheWayAndListsKindsOfItsOwn) {
    TempDir dir;
    std::string error;
    // Neither "made" nor "here" exists yet; passing true has Open create both.
    DataFolder folder = DataFolder::Open(dir.File("made/here"), true, error);
    ASSERT_TRUE(folder.IsOpen()) << error;
    ASSERT_TRUE(folder.Write("a/b/c.txt", std::string(5000, 'z'), error)) << error;
    std::string bytes;
    // The cap cuts the read short without failing it. With a limit of 4096, a file of 4096 bytes
    // gives 4096 and this one of 5000 gives 4097, so a size above the limit means too large.
    EXPECT_EQ(folder.Read("a/b/c.txt", 4097, bytes, error), DataFolder::ReadResult::Ok);
    EXPECT_EQ(bytes.size(), 4097u) << "a cap one beyond the limit tells a file over it";
    EXPECT_EQ(folder.Read("a/none.txt", 10, bytes, error), DataFolder::ReadResult::Missing);
    // A missing folder on the way counts as Missing, like a missing file, and not as Refused.
    EXPECT_EQ(folder.Read("none/none.txt", 10, bytes, error), DataFolder::ReadResult::Missing);
    EXPECT_EQ(folder.KindOf("a"), DataFolder::Kind::Folder);
    EXPECT_EQ(folder.KindOf("a/b/c.txt"), DataFolder::Kind::Regular);
    // The target is a folder, yet the kind must be Link: the entry itself is judged, not what it
    // leads to.
    fs::create_symlink("/etc", dir.File("made/here/link"));
    EXPECT_EQ(folder.KindOf("link"), DataFolder::Kind::Link);
    auto entries = folder.List(error);
    // Sorted by name so that the check does not depend on the order List returns; only the top
    // level is expected, without "a/b" or the file in it.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, DataFolder::Kind>>{
                           {"a", DataFolder::Kind::Folder}, {"link", DataFolder::Kind::Link}}));
    EXPECT_TRUE(folder.Remove("a/b/none.txt", error)) << "nothing there: nothing to do";
}

}  // namespace
}  // namespace evolve::test
