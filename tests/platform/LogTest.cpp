// Text from peers on its way into the log: capped in length, control characters replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Log.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

// One row of the table: Log::Sanitize(in, maxLength) must return exactly expected.
struct SanitizeCase {
    // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    std::string in;
    // Counts bytes of text kept, not characters; the "..." of a cut comes on top, so "abcdef" with
    // 4 gives seven bytes.
    size_t maxLength;
    std::string expected;
};

class Sanitize : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(Sanitize, CapsAndReplaces) {
    const SanitizeCase& c = GetParam();
    EXPECT_EQ(Log::Sanitize(c.in, c.maxLength), c.expected);
}

// Each control byte gets its own question mark, so "\r\n" turns into two. TabAndNul passes its
// length because a plain literal would end at the NUL. In CutInsideACharacter the cap of 4 falls
// two bytes into a four-byte character, which is dropped whole, leaving "ab...".
INSTANTIATE_TEST_SUITE_P(
    Log, Sanitize,
    ::testing::Values(SanitizeCase{"Plain", "level 12 ok", 512, "level 12 ok"},
                      SanitizeCase{"Empty", "", 512, ""},
                      SanitizeCase{"Newlines", "a\nb\r\nc", 512, "a?b??c"},
                      SanitizeCase{"Escapes", "\x1b[31mred\x7f", 512, "?[31mred?"},
                      SanitizeCase{"TabAndNul", std::string("x\ty\0z", 5), 512, "x?y?z"},
                      SanitizeCase{"ExactlyAtTheCap", "abcd", 4, "abcd"},
                      SanitizeCase{"OverTheCap", "abcdef", 4, "abcd..."},
                      SanitizeCase{"Utf8Kept", "caf\xc3\xa9 \xf0\x9f\x9a\x97", 512,
                                   "caf\xc3\xa9 \xf0\x9f\x9a\x97"},
                      // A cut never leaves half a character behind.
                      SanitizeCase{"CutInsideACharacter", "ab\xf0\x9f\x9a\x97", 4, "ab..."},
                      SanitizeCase{"CutAfterACharacter", "a\xc3\xa9z", 3, "a\xc3\xa9..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Log, CaptureSeesEveryLevel) {
    LogCapture capture;
    Log::SetQuiet(true);
    Log::Info("one");
    Log::Warn("two");
    Log::Error("three");
    Log::SetQuiet(false);
    // Captured lines carry no level prefix, and quiet mode holds none back.
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"one", "two", "three"}));
}

// A window run shows a player only what went wrong; the log file still gets every line.
TEST(Log, TheTerminalCanShowOnlyProblemsWhileTheFileGetsEverything) {
    std::string path = ::testing::TempDir() + "evolve-log-" + std::to_string(::getpid()) + ".txt";
    std::remove(path.c_str());
    // A failure here ends the test before the terminal setting is changed.
    ASSERT_TRUE(Log::OpenFile(path));
    Log::SetTerminalProblemsOnly(true);
    ::testing::internal::CaptureStderr();
    Log::Info("pieces3");
    Log::Debug("detail");
    Log::Warn("two");
    Log::Error("three");
    Log::PlainError("ERROR: four");
    std::string terminal = ::testing::internal::GetCapturedStderr();
    Log::SetTerminalProblemsOnly(false);
    // Closed before reading back, so the comparison does not depend on when lines are flushed.
    Log::CloseFile();
    EXPECT_EQ(terminal, "warning: two\nerror: three\nERROR: four\n");
    std::ifstream in(path);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(file.str(), "pieces3\ndebug: detail\nwarning: two\nerror: three\nERROR: four\n");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace evolve::test
