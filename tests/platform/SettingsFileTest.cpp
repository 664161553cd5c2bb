// The player's settings file: each key sets its service, an empty value switches it off, and
// every bad line is named once while the others are still read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SettingsFile.h"

namespace evolve::test {
namespace {

namespace fs = std::filesystem;

// Feeds settings text to ApplySettingsText, or a file on disk to ApplySettingsFile, and checks two
// results: the fields of Settings and the list of problem lines returned. A field keeps its
// earlier value unless a valid line for its key is read, so the tests compare with a default
// Settings to show what was left alone. The fixture at the end gives the file tests a folder of
// their own, shaped like the user's configuration folder.
TEST(SettingsFile, EveryKeySetsItsFieldAndAnEmptyValueSwitchesItOff) {
    Settings s;
    std::vector<std::string> problems =
        ApplySettingsText(s,
                          "# my own servers\n"
                          "[evolve]\n"
                          "level-server = levels.home:8080\n"
                          "promo-server=promo.home\r\n"
                          "  image-base = \"https://img.home/p/\"  \n"
                          "; no policy page\n"
                          "privacy-url =\n"
                          "more-games-url = http://games.home/\n"
                          "\n",
                          "settings.ini");
    // The message is evaluated only when the check fails, so problems[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(problems.empty()) << problems[0];
    EXPECT_EQ(s.levelServer, "levels.home:8080");
    // This line had no spaces around the equals sign and ended in a carriage return, which must
    // not become part of the host name. The next one loses its indentation, trailing blanks and
    // quotes.
    EXPECT_EQ(s.promoServer, "promo.home");
    EXPECT_EQ(s.imageBase, "https://img.home/p/");
    EXPECT_EQ(s.privacyUrl, "");
    EXPECT_EQ(s.moreGamesUrl, "http://games.home/");
    // Only privacy-url was given an empty value, so exactly one service is reported as off.
    EXPECT_EQ(SwitchedOffLines(s),
              std::vector<std::string>{"settings: no privacy policy address; its link is hidden"});
}

TEST(SettingsFile, EachBadLineIsNamedOnceAndTheRestIsStillRead) {
    struct Case {
        const char* line;
        const char* problem;                    // a part of the one line that names it
        // Left null where the line names no known setting, and also for more-games-url, since the
        // line after the bad one sets that field anyway and would hide the effect.
        std::string Settings::*kept = nullptr;  // the setting the bad value leaves alone
    };
    // The two ports sit just outside the valid range, 1 to 65535. The last case hides a control
    // character in an address that otherwise looks right.
    const Case cases[] = {
        {"just words", "is not a 'key = value' line"},
        {"colour = red", "unknown setting 'colour'"},
        {"level-server = http://levels.home/api", "is not HOST or HOST:PORT",
         &Settings::levelServer},
        {"level-server = levels.home:0", "is not HOST or HOST:PORT", &Settings::levelServer},
        {"promo-server = promo.home:65536", "is not HOST or HOST:PORT", &Settings::promoServer},
        {"promo-server = promo home", "is not HOST or HOST:PORT", &Settings::promoServer},
        {"image-base = ftp://img.home/", "is not an http:// or https:// address",
         &Settings::imageBase},
        {"privacy-url = javascript:alert(1)", "is not an http:// or https:// address",
         &Settings::privacyUrl},
        {"more-games-url = http://a\x01.home/", "is not an http:// or https:// address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Settings s;
        // The bad line stands second, between two good ones. That fixes the prefix "f.ini:2: " and
        // shows that reading goes on after the problem.
        std::vector<std::string> problems = ApplySettingsText(
            s, std::string("level-server = first.home\n") + c.line + "\nmore-games-url =\n",
            "f.ini");
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].rfind("f.ini:2: ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        // The message may quote the bad value, but the \x01 from the last case must not come
        // through as it is.
        for (char ch : problems[0]) EXPECT_GE(static_cast<unsigned char>(ch), 0x20);
        // The lines around it are read; the bad value leaves its setting as it was.
        EXPECT_EQ(s.moreGamesUrl, "");
        Settings before;
        // The expected state after the first line alone: level-server is "first.home" and the rest
        // are defaults. A bad level-server line must therefore leave "first.home", not fall back
        // to the default.
        before.levelServer = "first.home";
        if (c.kept) {
            EXPECT_EQ(s.*c.kept, before.*c.kept);
        }
    }
}

class SettingsFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Ids are reused, so
        // whatever an earlier run left under the same name is removed first.
        dir_ = fs::temp_directory_path() / ("evolve-settings-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "evolve");
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(SettingsFileOnDisk, IsFoundUnderTheConfigFolderAndAMissingFileChangesNothing) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied because the pointer from getenv may stop being valid once setenv changes the
    // variable.
    std::string saved = oldXdg ? oldXdg : "";
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    // The path is taken while the variable points at the test folder, and the environment is put
    // back before anything is checked. A variable that was not set is removed again, since unset
    // and empty are different states.
    std::string path = SettingsFilePath();
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(path, (dir_ / "evolve" / "settings.ini").string());

    Settings s;
    EXPECT_TRUE(ApplySettingsFile(s, path).empty());  // not there yet: the build values stand
    EXPECT_EQ(s.levelServer, Settings{}.levelServer);
    // Written to the path found above, so both calls use one name: first with no file there, then
    // with one.
    std::ofstream(path) << "level-server =\npromo-server = 127.0.0.1:9\n";
    EXPECT_TRUE(ApplySettingsFile(s, path).empty());
    EXPECT_EQ(s.levelServer, "");
    EXPECT_EQ(s.promoServer, "127.0.0.1:9");
}

TEST_F(SettingsFileOnDisk, AFileFarTooLargeIsRefusedWholeWithOneLine) {
    fs::path path = dir_ / "evolve" / "settings.ini";
    // The first line is valid and the other is one long comment of 102,400 characters, so nothing
    // but the size can be objected to.
    std::ofstream(path) << "level-server =\n" << std::string(100 * 1024, '#') << "\n";
    Settings s;
    std::vector<std::string> problems = ApplySettingsFile(s, path.string());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("too large"), std::string::npos) << problems[0];
    // The valid first line would have emptied this field. It still has its default, so the size is
    // judged before any line is applied.
    EXPECT_EQ(s.levelServer, Settings{}.levelServer);
}

}  // namespace
}  // namespace evolve::test
