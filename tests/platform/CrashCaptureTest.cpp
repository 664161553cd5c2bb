// Crash capture in a child process that really dies, and the folder of reports it leaves.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/CrashCapture.h"
#include "platform/CrashReportFolder.h"
#include "platform/Log.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

namespace fs = std::filesystem;

// Tests crash reports from both ends. The first half forks a child that installs the capture, logs
// some lines and dies by a signal; the parent waits for it and reads the report through
// CrashReportFolder. The second half needs no crash: it writes report files by hand and checks
// which ones the folder lists, cuts, deletes or leaves alone. Both halves work in a TempDir, where
// the reports lie in a "crashes" folder below the root.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "evolve-crash-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer; afterwards tmpl holds the real path.
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    // A forked child leaves by a signal or _exit, so this runs in the parent only and the report
    // survives until it has been read. The error_code form keeps a failed removal from throwing
    // out of a destructor.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    // Only names the folder and does not create it; the crash test relies on that to see who makes
    // it.
    fs::path Crashes() const { return fs::path(path_) / "crashes"; }

private:
    std::string path_;
};

struct CrashCase {
    // Used twice: as the test's name suffix and as the text expected after the signal number in
    // the report.
    const char* name;
    int signal;
    // Runs in the child and must not return; if it does, the child exits with 91 and the test
    // fails.
    void (*crash)();
    bool fault;  // raised by the processor, not by raise()
};

// Crashes inside a named function, so that the test can look for that name in the backtrace.
void Segfault() {
    CrashCapture::CrashNow();
}
void Abort() {
    std::abort();
}
void FloatingPoint() {
    std::raise(SIGFPE);
}
// A page of a file that was cut short underneath its mapping: a real bus error.
void BusError() {
    FILE* f = std::tmpfile();
    if (!f || ftruncate(fileno(f), 4096) != 0) std::abort();
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fileno(f), 0);
    // Cutting the file to 0 bytes leaves the page mapped with nothing behind it, so the write
    // below gets SIGBUS. If a setup step fails, the child dies by SIGABRT instead and the signal
    // comparison reports it.
    if (page == MAP_FAILED || ftruncate(fileno(f), 0) != 0) std::abort();
    *static_cast<volatile char*>(page) = 1;
}
// The trap instruction: a real illegal instruction.
void IllegalInstruction() {
    // Which signal this gives depends on the processor; the table expects SIGILL, as on x86.
    __builtin_trap();
}

class CrashCaptureCases : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashCaptureCases, ChildDiesByItsSignalAndLeavesAReport) {
    const CrashCase& c = GetParam();
    TempDir dir;
    // Taken before the fork, so the report's time must lie between this and the parent's clock
    // after the crash. Both ends are inclusive because the times are whole seconds.
    const int64_t before = int64_t(std::time(nullptr));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child cannot report through gtest, so its exit codes speak for it: 90 for a failed
    // install, 92 for a folder made too early, 91 for a crash that did not happen. _exit also
    // skips the exit handlers inherited from the parent.
    if (pid == 0) {
        rlimit noCore{0, 0};  // the test leaves no core files about
        setrlimit(RLIMIT_CORE, &noCore);
        // Lines logged while quiet must still reach the report, as the checks on them below show.
        Log::SetQuiet(true);
        if (!CrashCapture::Install(dir.Path(), "evolve test")) _exit(90);
        if (fs::exists(dir.Crashes())) _exit(92);  // only a crash makes the folder
        // Enough lines to push the oldest out of the ring: filler 0 must be gone from the report
        // and filler 99 still in it.
        for (int i = 0; i < 100; ++i) Log::Info("filler " + std::to_string(i));
        Log::Info("merged two level 12 vehicles");
        // The line break must come out as "?", so that one message cannot look like two lines in
        // the report.
        Log::Warn("pool 3 is\ncrowded");
        c.crash();
        _exit(91);  // never reached
    }
    int status = 0;
    // Returns once the child is dead, so the report is finished before the folder is read.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status))
        << "exit status " << WEXITSTATUS(status) << " (92: the folder was made before the crash)";
    EXPECT_EQ(WTERMSIG(status), c.signal);

    LogCapture capture;
    CrashReportFolder folder(dir.Path());
    ASSERT_EQ(folder.Reports().size(), 1u);
    const CrashReport& r = folder.Reports()[0];
    EXPECT_GE(r.time, before);
    EXPECT_LE(r.time, int64_t(std::time(nullptr)));
    EXPECT_EQ(r.timeText, CrashReportFolder::LocalTimeText(r.time));
    const std::string& text = r.text;
    EXPECT_NE(text.find("evolve test crashed"), std::string::npos) << text;
    // The handler's own clock text agrees with the file's time.
    EXPECT_NE(text.find("time: " + r.timeText), std::string::npos) << text;
    // On Linux the first case looks for "signal: 11 SIGSEGV".
    EXPECT_NE(text.find(std::string("signal: ") + std::to_string(c.signal) + " " + c.name),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("backtrace:\n"), std::string::npos);
    // A fault names its address; a signal sent with raise() has none.
    EXPECT_EQ(text.find(" at address 0x") != std::string::npos, c.fault) << text;
    if (c.signal == SIGSEGV) {
        EXPECT_NE(text.find("evolve::CrashCapture::CrashNow()"), std::string::npos) << text;
    }
    // The ring keeps the last lines, oldest first, prefixes kept, control characters out.
    size_t merged = text.find("merged two level 12 vehicles\n");
    size_t crowded = text.find("warning: pool 3 is?crowded\n");
    ASSERT_NE(merged, std::string::npos) << text;
    ASSERT_NE(crowded, std::string::npos) << text;
    EXPECT_LT(merged, crowded);
    EXPECT_EQ(text.find("filler 0\n"), std::string::npos);
    EXPECT_NE(text.find("filler 99\n"), std::string::npos);
    // No half-written file is left next to it.
    size_t files = 0;
    // Counts whatever lies in the folder, including names that Reports() would skip, such as a
    // leftover temporary file.
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.Crashes())) ++files;
    EXPECT_EQ(files, 1u);
}

INSTANTIATE_TEST_SUITE_P(CrashCapture, CrashCaptureCases,
                         ::testing::Values(CrashCase{"SIGSEGV", SIGSEGV, Segfault, true},
                                           CrashCase{"SIGABRT", SIGABRT, Abort, false},
                                           CrashCase{"SIGFPE", SIGFPE, FloatingPoint, false},
                                           CrashCase{"SIGBUS", SIGBUS, BusError, true},
                                           CrashCase{"SIGILL", SIGILL, IllegalInstruction, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Binary mode keeps NUL and line-break bytes as given, and the temporary stream closes at the end
// of the statement, so the file is complete on return.
void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A child that installs the capture on `dataDir` and dies of a segfault; its exit status.
int CrashChild(const std::string& dataDir) {
    pid_t pid = fork();
    if (pid == 0) {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        Log::SetQuiet(true);
        if (!CrashCapture::Install(dataDir, "evolve test")) _exit(90);
        CrashCapture::CrashNow();
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

size_t FilesIn(const fs::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

// The crash that adds a report keeps the folder at the cap: the oldest goes then, not at the
// next start. A link with a report's name is neither counted nor deleted.
TEST(CrashCaptureCap, TheCrashThatAddsTheTwentyFirstDeletesTheOldest) {
    TempDir dir, outside;
    fs::create_directories(dir.Crashes());
    for (int i = 0; i < 20; ++i)
        WriteFile(dir.Crashes() / ("crash-" + std::to_string(1'000'000 + i) + "-7.txt"), "old\n");
    WriteFile(fs::path(outside.Path()) / "kept.txt", "not ours\n");
    fs::create_symlink(fs::path(outside.Path()) / "kept.txt", dir.Crashes() / "crash-5-7.txt");

    int status = CrashChild(dir.Path());
    ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
    EXPECT_EQ(FilesIn(dir.Crashes()), 21u) << "twenty reports and the link";
    EXPECT_FALSE(fs::exists(dir.Crashes() / "crash-1000000-7.txt")) << "the oldest goes";
    EXPECT_TRUE(fs::exists(dir.Crashes() / "crash-1000001-7.txt"));
    EXPECT_TRUE(fs::is_symlink(dir.Crashes() / "crash-5-7.txt"));
    EXPECT_TRUE(fs::exists(fs::path(outside.Path()) / "kept.txt"));
    Log::SetQuiet(true);
    CrashReportFolder folder(dir.Path());
    Log::SetQuiet(false);
    ASSERT_EQ(folder.Reports().size(), 20u);
    EXPECT_NE(folder.Reports().back().text.find("evolve test crashed"), std::string::npos);
}

// crashes/ as a link to a folder elsewhere: the crash writes nothing there, and the next
// start neither sends nor deletes what that folder holds.
TEST(CrashCaptureCap, CrashesFolderAsALinkIsNeverUsed) {
    TempDir dir, outside;
    for (int i = 0; i < 25; ++i)
        WriteFile(fs::path(outside.Path()) / ("crash-" + std::to_string(100 + i) + "-1.txt"),
                  "someone else's file\n");
    fs::create_symlink(outside.Path(), dir.Crashes());

    int status = CrashChild(dir.Path());
    ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
    EXPECT_EQ(FilesIn(outside.Path()), 25u);

    LogCapture capture;
    CrashReportFolder folder(dir.Path());
    EXPECT_TRUE(folder.Reports().empty());
    EXPECT_EQ(FilesIn(outside.Path()), 25u);
    EXPECT_TRUE(capture.Contains({"crashes", "a link"}));
    folder.MarkSent("crash-100-1.txt");
    EXPECT_TRUE(fs::exists(fs::path(outside.Path()) / "crash-100-1.txt"));
}

// Keeps the folder's order, so comparing the result checks the order as well as the names.
std::vector<std::string> Ids(const CrashReportFolder& folder) {
    std::vector<std::string> ids;
    for (const CrashReport& r : folder.Reports()) ids.push_back(r.id);
    return ids;
}

class CrashFolder : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.Crashes());
        Log::SetQuiet(true);
    }
    // The quiet setting belongs to Log, not to the fixture, and would carry over into later tests.
    void TearDown() override { Log::SetQuiet(false); }
    fs::path File(const std::string& name) const { return dir.Crashes() / name; }
    TempDir dir;
};

TEST_F(CrashFolder, ListsOldestFirstAndKeepsTheNewestTwenty) {
    // Written out of order; three more than the cap.
    for (int i = 22; i >= 0; --i)
        WriteFile(File("crash-" + std::to_string(1'700'000'000 + i) + "-42.txt"),
                  "report " + std::to_string(i) + "\n");
    // Reading the folder also prunes it: of reports 0 to 22 the oldest three go, so index 0 holds
    // report 3, with time 1'700'000'003.
    CrashReportFolder folder(dir.Path());
    ASSERT_EQ(folder.Reports().size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(folder.Reports()[i].time, 1'700'000'003 + int64_t(i));
        EXPECT_EQ(folder.Reports()[i].text, "report " + std::to_string(i + 3) + "\n");
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(fs::exists(File("crash-" + std::to_string(1'700'000'000 + i) + "-42.txt")));
    EXPECT_EQ(CrashReportFolder(dir.Path()).Reports().size(), 20u);
}

TEST_F(CrashFolder, MarkSentRemovesTheReportForGood) {
    WriteFile(File("crash-100-1.txt"), "first\n");
    WriteFile(File("crash-200-1.txt"), "second\n");
    {
        CrashReportFolder folder(dir.Path());
        ASSERT_EQ(Ids(folder), (std::vector<std::string>{"crash-100-1.txt", "crash-200-1.txt"}));
        folder.MarkSent("crash-100-1.txt");
        folder.MarkSent("crash-100-1.txt");   // twice is harmless
        folder.MarkSent("../prefs.sqlite3");  // not one of ours: nothing is touched
        EXPECT_EQ(Ids(folder), (std::vector<std::string>{"crash-200-1.txt"}));
    }
    EXPECT_FALSE(fs::exists(File("crash-100-1.txt")));
    WriteFile(fs::path(dir.Path()) / "prefs.sqlite3", "x");
    // A new object reads the disk again, which shows that the report was deleted and not just
    // dropped from the first object's list.
    CrashReportFolder later(dir.Path());
    EXPECT_EQ(Ids(later), (std::vector<std::string>{"crash-200-1.txt"}));
    EXPECT_TRUE(fs::exists(fs::path(dir.Path()) / "prefs.sqlite3"));
}

TEST_F(CrashFolder, DamagedEmptyAndForeignFilesNeverBreakTheList) {
    WriteFile(File("crash-10-1.txt"), "");       // crashed before writing
    WriteFile(File("crash-11-1.txt"), " \n\n");  // nothing but blanks
    // The length is given because the NUL would otherwise end the text after "a". NUL and escape
    // become "?", while the line break and the tab stay.
    WriteFile(File("crash-12-1.txt"), std::string("a\0b\x1b[2J\nc\td", 11));
    WriteFile(File("crash-13-1.txt"), std::string(200 * 1024, 'x'));
    WriteFile(File(".crash-14-1.tmp"), "half written");
    WriteFile(File("crash-abc-1.txt"), "bad time");
    WriteFile(File("crash-15.txt"), "no pid");
    WriteFile(File("notes.txt"), "not a report");
    fs::create_directories(File("crash-16-1.txt"));  // a folder with a report's name
    LogCapture capture;
    CrashReportFolder folder(dir.Path());
    ASSERT_EQ(Ids(folder), (std::vector<std::string>{"crash-12-1.txt", "crash-13-1.txt"}));
    EXPECT_EQ(folder.Reports()[0].text, "a?b?[2J\nc\td");
    // The 200 KiB file is cut to the cap and the marker is added after it, so the text ends up
    // slightly longer than kMaxReportBytes.
    EXPECT_EQ(folder.Reports()[1].text.size(),
              CrashReportFolder::kMaxReportBytes + std::string("\n[report cut at 64 KiB]").size());
    // Empty reports go; what is not a report stays untouched.
    EXPECT_FALSE(fs::exists(File("crash-10-1.txt")));
    EXPECT_FALSE(fs::exists(File("crash-11-1.txt")));
    EXPECT_TRUE(fs::exists(File("notes.txt")));
    EXPECT_TRUE(fs::exists(File(".crash-14-1.tmp")));
    EXPECT_TRUE(capture.Contains({"crash-10-1.txt", "empty"}));
}

// A link in crashes/ to a file elsewhere (the environment of the process, a secret) is never
// read, sent or deleted; a FIFO with a report's name never blocks the start.
TEST_F(CrashFolder, LinksAndFifosAreSkippedWithALine) {
    TempDir outside;
    const fs::path secret = fs::path(outside.Path()) / "secret.txt";
    WriteFile(secret, "password=hunter2\n");
    fs::create_symlink(secret, File("crash-20-1.txt"));
    fs::create_symlink("/proc/self/environ", File("crash-21-1.txt"));
    fs::create_symlink(fs::path(outside.Path()) / "none.txt", File("crash-22-1.txt"));
    ASSERT_EQ(mkfifo(File("crash-23-1.txt").c_str(), 0600), 0);
    WriteFile(File("crash-30-1.txt"), "real report\n");
    LogCapture capture;
    {
        CrashReportFolder folder(dir.Path());
        ASSERT_EQ(Ids(folder), (std::vector<std::string>{"crash-30-1.txt"}));
        folder.MarkSent("crash-20-1.txt");
    }
    EXPECT_TRUE(capture.Contains({"crash-20-1.txt", "a link", "skipped"}));
    EXPECT_TRUE(capture.Contains({"crash-23-1.txt", "not a regular file", "skipped"}));
    EXPECT_TRUE(fs::is_symlink(File("crash-20-1.txt")));
    EXPECT_TRUE(fs::is_symlink(File("crash-22-1.txt")));
    EXPECT_EQ(fs::file_size(secret), 17u);
}

TEST_F(CrashFolder, AReportIsValidTextCutBetweenTwoCharacters) {
    // A server refuses a text message that is not UTF-8, and the report would go with it.
    std::string accents;
    while (accents.size() < 80 * 1024) accents += "\xC3\xA9";
    WriteFile(File("crash-20-1.txt"), "x" + accents);  // the cut would fall inside a character
    WriteFile(File("crash-21-1.txt"), "ab\xff\xfe" "cd\xC3");
    CrashReportFolder folder(dir.Path());
    ASSERT_EQ(folder.Reports().size(), 2u);
    const std::string& cut = folder.Reports()[0].text;
    const std::string note = "\n[report cut at 64 KiB]";
    ASSERT_TRUE(cut.ends_with(note));
    EXPECT_EQ(cut, "x" + accents.substr(0, CrashReportFolder::kMaxReportBytes - 2) + note);
    EXPECT_EQ(folder.Reports()[1].text, "ab\xEF\xBF\xBD\xEF\xBF\xBD" "cd\xEF\xBF\xBD");
}

TEST_F(CrashFolder, NoFolderMeansNoReports) {
    // SetUp made the folder; without it, both the constructor and MarkSent must simply do nothing.
    fs::remove_all(dir.Crashes());
    CrashReportFolder folder(dir.Path());
    EXPECT_TRUE(folder.Reports().empty());
    folder.MarkSent("crash-1-1.txt");
}

TEST(CrashReportNames, OnlyTheCaptureOwnNamesCount) {
    struct Case {
        const char* name;
        bool ok;
        int64_t epoch;
    };
    for (const Case& c :
         {Case{"crash-1700000000-42.txt", true, 1700000000}, Case{"crash-0-1.txt", true, 0},
          Case{"crash--1.txt", false, 0}, Case{"crash-1-.txt", false, 0},
          Case{"crash-1-2.txt.bak", false, 0}, Case{"crash-+1-2.txt", false, 0},
          Case{"crash-99999999999999999999-1.txt", false, 0}, Case{"Crash-1-2.txt", false, 0}}) {
        // No row expects -1, so the 0 of "crash-0-1.txt" must really have been written by
        // ParseName.
        int64_t epoch = -1;
        EXPECT_EQ(CrashReportFolder::ParseName(c.name, epoch), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(epoch, c.epoch) << c.name;
        }
    }
}

}  // namespace
}  // namespace evolve::test
