// A crash of the real binary: it dies by its signal, leaves a report, and the next run
// finds that report with its time and a backtrace that names the game's functions.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <ctime>
#include <filesystem>

#include "E2E.h"
#include "platform/CrashReportFolder.h"
#include "platform/Log.h"

namespace evolve::e2e {
namespace {

namespace fs = std::filesystem;

size_t CountFiles(const fs::path& dir) {
    size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

TEST(Crash, ScriptCrashDiesBySegfaultAndTheNextRunReadsItsReport) {
    rlimit noCore{0, 0};  // the crashing game leaves no core file in the test's folder
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    DataDir dir;
    const int64_t before = int64_t(std::time(nullptr));
    Result crashed = RunScript(dir, "wait 0.5\ncrash\nwait 1\n");
    EXPECT_EQ(crashed.signal, SIGSEGV) << "exit " << crashed.exitCode << "\n" << crashed.err;
    EXPECT_NE(crashed.err.find("fatal SIGSEGV, report in"), std::string::npos) << crashed.err;
    ASSERT_EQ(CountFiles(fs::path(dir.Path()) / "crashes"), 1u);

    // The game reads the folder the same way at its next start.
    Log::SetQuiet(true);
    CrashReportFolder folder(dir.Path());
    ASSERT_EQ(folder.Reports().size(), 1u);
    const CrashReport& report = folder.Reports()[0];
    EXPECT_GE(report.time, before);
    EXPECT_LE(report.time, int64_t(std::time(nullptr)));
    const std::string& text = report.text;
    EXPECT_NE(text.find("time: " + report.timeText), std::string::npos) << text;
    EXPECT_NE(text.find("signal: 11 SIGSEGV at address 0x"), std::string::npos) << text;
    // Function names, demangled, from the crash itself up through the script runner.
    size_t crashNow = text.find("evolve::CrashCapture::CrashNow()");
    size_t script = text.find("evolve::Script::");
    ASSERT_NE(crashNow, std::string::npos) << text;
    ASSERT_NE(script, std::string::npos) << text;
    EXPECT_LT(crashNow, script);
    EXPECT_NE(text.find("crash: raising a segmentation fault on purpose"), std::string::npos)
        << "the last log lines are missing:\n"
        << text;

    Result next = RunScript(dir, "wait 0.2\n");
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(next.err.find("crash reports: 1 from earlier runs waiting, oldest " +
                            report.timeText + " (" + report.id + ")"),
              std::string::npos)
        << next.err;
    // Reading is not sending: the report stays until it is marked sent.
    EXPECT_EQ(CountFiles(fs::path(dir.Path()) / "crashes"), 1u);
}

}  // namespace
}  // namespace evolve::e2e
