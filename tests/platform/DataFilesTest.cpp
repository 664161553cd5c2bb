#include "platform/DataFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace evolve {
namespace {

namespace fs = std::filesystem;

// $EVOLVE_DATA comes first, so a packager or a test can point the game at other files;
// anything it lacks still comes from the later roots.
TEST(DataFiles, OverrideFolderComesFirstAndMissingFilesAreEmpty) {
    fs::path root = fs::path(testing::TempDir()) / "evolve-data-files";
    fs::create_directories(root / "art");
    std::ofstream(root / "art" / "wheel.svg") << "<svg/>";
    ::setenv("EVOLVE_DATA", root.c_str(), 1);

    EXPECT_EQ(FindDataFile("art/wheel.svg"), (root / "art" / "wheel.svg").string());
    EXPECT_EQ(DataRoot(), root.string());
    EXPECT_EQ(FindDataFile("art/none.svg"), "");
    EXPECT_EQ(FindDataFile(""), "");
    EXPECT_EQ(FindDataFile("art"), "") << "a folder is not a data file";

    ::unsetenv("EVOLVE_DATA");
    EXPECT_NE(DataRoot(), root.string());
    fs::remove_all(root);
}

}  // namespace
}  // namespace evolve
