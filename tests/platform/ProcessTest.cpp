// Programs started with an argument vector: no shell, output captured, children reaped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Log.h"
#include "platform/PosixProcess.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

namespace fs = std::filesystem;

TEST(ProcessLauncher, RunCapturesOutputAndExitStatus) {
    PosixProcessLauncher launcher;
    // The child writes to both stdout and stderr, and both must land in the one output string. The
    // checks look for each line separately, so the order in which the two streams arrive does not
    // matter.
    ProcessLauncher::Result r = launcher.Run({"sh", "-c", "echo out; echo err >&2; exit 7"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_NE(r.output.find("out\n"), std::string::npos);
    EXPECT_NE(r.output.find("err\n"), std::string::npos);
}

TEST(ProcessLauncher, ArgumentsReachTheProgramWholeAndUninterpreted) {
    PosixProcessLauncher launcher;
    // Each argument on its own line: quotes, spaces, $ and ; stay literal text.
    const std::vector<std::string> tricky = {"a b", "$(touch /tmp/evolve-never)", "x;y", "'q'",
                                             ""};
    // printf reuses its format while arguments remain, so five arguments give five lines. The last
    // one is empty and accounts for the bare newline that ends the expected text.
    std::vector<std::string> argv = {"printf", "%s\\n"};
    argv.insert(argv.end(), tricky.begin(), tricky.end());
    ProcessLauncher::Result r = launcher.Run(argv);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "a b\n$(touch /tmp/evolve-never)\nx;y\n'q'\n\n");
    EXPECT_FALSE(fs::exists("/tmp/evolve-never"));
}

TEST(ProcessLauncher, OutputIsCappedAndTheChildStillEnds) {
    PosixProcessLauncher launcher;
    // Four times the cap: the child must not block on a full pipe.
    ProcessLauncher::Result r = launcher.Run({"head", "-c", "262144", "/dev/zero"});
    ASSERT_TRUE(r.started);
    // Exit code 0 shows that head wrote all 262144 bytes: the launcher has to go on reading past
    // the cap and drop the excess, because closing the pipe early would make head fail.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.size(), PosixProcessLauncher::kMaxOutputBytes);
}

TEST(ProcessLauncher, MissingOrEmptyProgramIsReportedNotStarted) {
    LogCapture capture;
    Log::SetQuiet(true);
    PosixProcessLauncher launcher;
    EXPECT_FALSE(launcher.Run({"evolve-no-such-program-here"}).started);
    EXPECT_FALSE(launcher.Start({"evolve-no-such-program-here"}));
    EXPECT_FALSE(launcher.Run({}).started);
    EXPECT_FALSE(launcher.Start({""}));
    Log::SetQuiet(false);
    EXPECT_TRUE(capture.Contains({"cannot run", "evolve-no-such-program-here"}));
    EXPECT_TRUE(capture.Contains({"cannot start", "evolve-no-such-program-here"}));
    // Four failed calls give exactly one line each, the empty argument vector and the empty
    // program name included.
    EXPECT_EQ(capture.Lines().size(), 4u);
}

TEST(ProcessLauncher, StartDoesNotWaitAndReapsTheChild) {
    fs::path marker = fs::temp_directory_path() / ("evolve-start-" + std::to_string(getpid()));
    // A marker left by an earlier process with the same pid would let the child exit at once and
    // make the count of 1 below unreliable.
    fs::remove(marker);
    PosixProcessLauncher launcher;
    // The child waits for the marker file, so Start returning proves it did not wait.
    ASSERT_TRUE(launcher.Start(
        {"sh", "-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; exit 0", "sh", marker}));
    EXPECT_EQ(launcher.RunningCount(), 1u);
    std::ofstream(marker).put('x');
    // The deadline turns a child that is not reaped into a failed expectation instead of an
    // endless loop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (launcher.RunningCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(launcher.RunningCount(), 0u);
    fs::remove(marker);
}

}  // namespace
}  // namespace evolve::test
