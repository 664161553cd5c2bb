// A crash of the real binary: it dies by its signal, leaves a report, and the next run
// finds that report with its time and a backtrace that names the game's functions, and sends
// it to the promotion server once (PromotionTest has the server down in between).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "E2E.h"
#include "platform/CrashReportFolder.h"
#include "platform/Log.h"
#include "support/DevServer.h"

namespace evolve::e2e {
namespace {

namespace fs = std::filesystem;
using test::DevServer;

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

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A run that crashes, leaving one report; its time text as the next run reads it.
std::string CrashOnce(const DataDir& dir) {
    rlimit noCore{0, 0};
    EXPECT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    Result r = RunScript(dir, "wait 0.5\ncrash\n");
    EXPECT_EQ(r.signal, SIGSEGV) << r.err;
    Log::SetQuiet(true);
    CrashReportFolder folder(dir.Path());
    EXPECT_EQ(folder.Reports().size(), 1u);
    return folder.Reports().empty() ? "" : folder.Reports()[0].timeText;
}

// Into the main scene, where the reporter lives, then real time for the server's round trip.
Result RunOnline(const DataDir& dir, const std::string& promoHost) {
    return RunScript(dir, "wait 3\nsleep 3\n", "--promo-server " + promoHost);
}

TEST(Crash, AReportIsSentInTheNextRunOnceWithItsTimeAndFunctionNames) {
    DataDir dir;
    const std::string timeText = CrashOnce(dir);
    DevServer server;
    ASSERT_TRUE(server.Running()) << server.Error();

    Result next = RunOnline(dir, server.PromoHost());
    ASSERT_EQ(next.exitCode, 0) << next.err;
    std::vector<std::string> stored = server.CrashFiles();
    ASSERT_EQ(stored.size(), 1u) << next.err << "\n" << server.Log();
    const std::string report = ReadText(stored[0]);
    EXPECT_EQ(report.rfind("Crash Occured with time:" + timeText + "\nWith Text:", 0), 0u)
        << report;
    EXPECT_NE(report.find("signal: 11 SIGSEGV"), std::string::npos) << report;
    EXPECT_NE(report.find("evolve::CrashCapture::CrashNow()"), std::string::npos) << report;
    EXPECT_NE(report.find("evolve::Script::"), std::string::npos) << report;
    // Sent means gone from the game's folder.
    EXPECT_EQ(CountFiles(fs::path(dir.Path()) / "crashes"), 0u);

    Result third = RunOnline(dir, server.PromoHost());
    ASSERT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(server.CrashFiles().size(), 1u) << "sent twice:\n" << server.Log();
    EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace evolve::e2e
