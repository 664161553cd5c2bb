/*
 * Checks the reminder service from the outside: which commands it hands to a recording launcher,
 * what it writes to its schedule file, and which failures come back on the main thread. Commands
 * run on the service's own worker, so a test calls Flush, or destroys the service, before it reads
 * the launcher's record. Failure reports wait in a queue that the test empties by hand, and the
 * clock is a plain number the test can move. The last test uses the real systemd user manager
 * instead and skips where none answers.
 */
#include "platform/SystemdNotifications.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>

#include <unistd.h>

#include <ctime>

#include "platform/Clock.h"
#include "platform/PosixProcess.h"
#include "platform/ReminderFile.h"
#include "support/LogCapture.h"
#include "support/RecordingLauncher.h"

namespace evolve {
namespace {

using test::Argv;
using test::LogCapture;
using test::RecordingLauncher;
using test::ScratchDir;

// A midnight, so adding whole days gives calendar strings that end in 00:00:00 UTC: kNow + 2 *
// kDay is 2025-12-25 00:00:00.
constexpr int64_t kNow = 1766448000;  // 2025-12-23 00:00:00 UTC
constexpr int64_t kDay = 86400;

// Stands for the engine's main-thread queue: tasks wait until the test runs them.
class Posted {
public:
    MainThreadPost Post() {
        // The returned function keeps a pointer to this object, which therefore has to outlive the
        // service holding it. The lock is there because tasks may be posted from another thread.
        return [this](std::function<void()> task) {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        };
    }
    void RunAll() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            // The list is taken out under the lock and run after it is released. A task that posts
            // again would otherwise block on the mutex this thread already holds; as it is, the
            // new task waits for the next RunAll.
            tasks.swap(tasks_);
        }
        for (auto& t : tasks) t();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

// Only the id matters to the tests: Send looks a channel up by it, and an empty one is refused by
// RegisterChannel.
NotificationChannel Channel(const std::string& id = "tarnwickChannel") {
    NotificationChannel c;
    c.id = id;
    c.name = "Block Puzzle";
    c.description = "Generic notifications.";
    return c;
}

// The default title ends in a space on purpose of the comparison: the expected commands and listed
// lines contain it too, so trimming anywhere on the way would show.
Notification Reminder(int64_t fireTime, const std::string& title = "Time to evolve! ",
                      const std::string& text = "Can you reach Pimble?") {
    return Notification{title, text, "icon_small", "icon_large", fireTime};
}

// The one command that cancels a reminder. It names the .timer unit, while Timer below passes the
// same name without the suffix.
Argv Stop(int id) {
    return {"systemctl", "--user", "stop", "evolve-reminder-" + std::to_string(id) + ".timer"};
}

// The exact argument list for one reminder. The first "--" ends systemd-run's options and the
// second ends notify-send's, so a title such as "-Time to evolve! " is shown and not parsed as an
// option. Title and text are one argument each, with no shell between.
Argv Timer(int id, const std::string& calendar, const std::string& title,
           const std::string& text) {
    std::string unit = "evolve-reminder-" + std::to_string(id);
    return {"systemd-run",
            "--user",
            "--quiet",
            "--collect",
            "--unit=" + unit,
            "--description=Evolve reminder " + std::to_string(id),
            "--on-calendar=" + calendar,
            "--timer-property=AccuracySec=1s",
            "--timer-property=RemainAfterElapse=no",
            "--",
            "notify-send",
            "--app-name=Evolve",
            "--icon=/opt/evolve/icon.png",
            "--",
            title,
            text};
}

// The service is declared last so that it is destroyed first, while the launcher, the queue, the
// clock value and the folder it works with still exist.
struct Fixture {
    ScratchDir dir;
    RecordingLauncher launcher;
    Posted posted;
    int64_t now = kNow;
    std::unique_ptr<SystemdNotifications> service;

    // May be called again for a second run on the same folder. The new service is built before the
    // assignment would destroy an old one, so a test resets the pointer first; otherwise two
    // services would share one file for a moment.
    void Start() {
        SystemdNotificationOptions o;
        o.dataDir = dir.Path();
        o.iconPath = "/opt/evolve/icon.png";
        // Reads the member at each call, so a test moves the service's time by assigning to now
        // after Start.
        o.now = [this] { return now; };
        service = std::make_unique<SystemdNotifications>(launcher, posted.Post(), o);
    }
    // Loads the file anew at each call, so it shows what is on disk and not what the service has
    // in memory. A load error is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    ReminderFile File() {
        ReminderFile f;
        std::string error;
        EXPECT_TRUE(f.Load(ReminderFile::PathIn(dir.Path()), error)) << error;
        return f;
    }
};

TEST(SystemdNotificationsTest, RunsTheExactTimerCommandsWithTitleAndTextAsArguments) {
    Fixture f;
    f.Start();
    f.service->RegisterChannel(Channel());
    // Shell syntax, quotes, a newline and a leading dash stay plain arguments.
    const std::string hostile = "$(touch /tmp/evolve-pwned); `id` \"q\" 'q' \n--help";
    // One day, eight hours and thirty minutes after kNow, which has to come out as 2025-12-24
    // 08:30:00 UTC in the command.
    f.service->Send(Reminder(kNow + kDay + 8 * 3600 + 30 * 60, "-Time to evolve! ", hostile),
                    "tarnwickChannel", 1112);
    // The same id again replaces it: the old timer goes first.
    f.service->Send(Reminder(kNow + 2 * kDay), "tarnwickChannel", 1112);
    f.service->Cancel(1112);
    f.service->Cancel(1119);  // never scheduled: still stopped, in case a lost file left it
    f.service->Flush();

    // The whole list is compared, so order counts as well as content. The manager is asked once,
    // ahead of the first timer. The first Send has no Stop since 1112 was not scheduled; the
    // second has one before its Timer, because both timers use the same unit name.
    std::vector<Argv> expected = {
        {"systemctl", "--user", "is-system-running"},
        Timer(1112, "2025-12-24 08:30:00 UTC", "-Time to evolve! ", hostile),
        Stop(1112),
        Timer(1112, "2025-12-25 00:00:00 UTC", "Time to evolve! ", "Can you reach Pimble?"),
        Stop(1112),
        Stop(1119),
    };
    EXPECT_EQ(f.launcher.Runs(), expected);
    EXPECT_TRUE(f.launcher.Starts().empty());
    EXPECT_TRUE(f.service->Scheduled().empty());
    EXPECT_TRUE(f.service->UserManagerRunning());
}

// The word systemctl prints decides, not its exit code: "degraded" comes with exit 1 and still
// means timers work, while "offline" has the same exit code and means they do not.
TEST(SystemdNotificationsTest, UserManagerCheckDecidesWhetherTimersAreMade) {
    struct Case {
        const char* name;
        ProcessLauncher::Result answer;
        bool timers;
    };
    const Case cases[] = {
        {"running", {true, 0, "running\n"}, true},
        {"degraded", {true, 1, "degraded\n"}, true},
        {"offline", {true, 1, "offline\n"}, false},
        {"no systemctl", {false, -1, ""}, false},
        {"no bus", {true, 1, "Failed to connect to bus: No medium found\n"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the fixture, so it is still capturing when the service is destroyed.
        LogCapture log;
        Fixture f;
        // Only the manager check gets the case's answer; other commands succeed, so a difference
        // in the results can come only from that check.
        f.launcher.SetAnswer([&](const Argv& argv) {
            if (argv.size() == 3 && argv[2] == "is-system-running") return c.answer;
            return ProcessLauncher::Result{true, 0, ""};
        });
        f.Start();
        f.service->RegisterChannel(Channel());
        f.service->Send(Reminder(kNow + kDay), "tarnwickChannel", 1112);
        f.service->Send(Reminder(kNow + 2 * kDay), "tarnwickChannel", 1113);
        f.service->Cancel(1113);
        f.service->Flush();

        EXPECT_EQ(f.service->UserManagerRunning(), c.timers);
        // The three are the timers of 1112 and 1113 and the stop of 1113; the manager check is not
        // among them. Without a manager none of these commands is tried.
        EXPECT_EQ(f.launcher.TimerRuns().size(), c.timers ? 3u : 0u);
        // Recorded either way, so `evolve --reminders` lists it on any machine.
        ASSERT_EQ(f.File().reminders.size(), 1u);
        EXPECT_EQ(f.File().reminders[0].id, 1112);
        size_t notes = 0;
        // Adds one for each matching line. Two reminders and a cancel went through, yet the note
        // about the missing manager may appear just once.
        for (const std::string& line : log.Lines())
            notes += line.find("no systemd user manager") != std::string::npos;
        EXPECT_EQ(notes, c.timers ? 0u : 1u);
    }
}

// The later reminder is sent first, but the list starts with 1112: entries are ordered by fire
// time, not by the order of the calls.
TEST(SystemdNotificationsTest, ScheduleIsKeptInTheDataFolderAndListed) {
    Fixture f;
    f.Start();
    f.service->RegisterChannel(Channel());
    f.service->Send(Reminder(kNow + 2 * kDay), "tarnwickChannel", 1113);
    f.service->Send(Reminder(kNow + kDay), "tarnwickChannel", 1112);
    // Ends the first run completely, so what the next one knows can come only from the file.
    f.service.reset();

    // A new run on the same folder starts from what was recorded.
    f.Start();
    auto scheduled = f.service->Scheduled();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].id, 1112);
    EXPECT_EQ(scheduled[0].fireTime, kNow + kDay);
    EXPECT_EQ(scheduled[0].channel, "tarnwickChannel");
    // Send throws for an unknown channel, and this second run registered none, so success proves
    // the channel was read back.
    EXPECT_NO_THROW(f.service->Send(Reminder(kNow + 3 * kDay), "tarnwickChannel", 1114))
        << "the channel was recorded too";

    std::vector<std::string> lines = f.File().Lines();
    ASSERT_EQ(lines.size(), 3u);
    // Listed times are local, unlike the UTC strings in the timer commands, so the expected text
    // is built with the same clock helper instead of being spelled out.
    EXPECT_EQ(lines[0], "1112 " + WallClock::LocalText(kNow + kDay) + " Time to evolve! ");
    EXPECT_EQ(lines[2], "1114 " + WallClock::LocalText(kNow + 3 * kDay) + " Time to evolve! ");
}

// Three kinds of damage: text that does not parse, valid JSON with a field of the wrong type, and
// valid JSON whose root is not an object. Each must lead to an empty schedule without an
// exception.
TEST(SystemdNotificationsTest, DamagedScheduleFileIsMovedAsideAndLogged) {
    const char* damaged[] = {"not json at all", R"({"channels": [], "reminders": [{"id": "x"}]})",
                             R"([1, 2, 3])"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        LogCapture log;
        Fixture f;
        std::string path = ReminderFile::PathIn(f.dir.Path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the service starts.
        std::ofstream(path) << text;
        f.Start();
        EXPECT_TRUE(f.service->Scheduled().empty());
        EXPECT_TRUE(log.Contains({"Reminders: ", "reminders.json", "starting an empty schedule"}));
        std::ifstream kept(path + ".bad");
        std::string back((std::istreambuf_iterator<char>(kept)), {});
        EXPECT_EQ(back, text) << "the damaged file is kept for a look";
        // Registering a channel saves the schedule, which shows that the original path is usable
        // again after the damaged file was moved away.
        f.service->RegisterChannel(Channel());
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}

TEST(SystemdNotificationsTest, CancelAllDisplayedForgetsOnlyRemindersWhoseTimeHasPassed) {
    Fixture f;
    f.Start();
    f.service->RegisterChannel(Channel());
    f.service->Send(Reminder(kNow + 60), "tarnwickChannel", 1112);
    f.service->Send(Reminder(kNow + 120), "tarnwickChannel", 1113);
    f.service->Send(Reminder(kNow + kDay), "tarnwickChannel", 1114);
    f.service->Flush();
    // Taken after Flush, so it covers the manager check and the three timers; what follows it
    // belongs to CancelAllDisplayed alone.
    size_t before = f.launcher.RunCount();

    f.now = kNow + 120;  // 1112 and 1113 have been shown (120 is the fire time itself)
    f.service->CancelAllDisplayed();
    f.service->Flush();

    auto left = f.service->Scheduled();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, 1114);
    EXPECT_EQ(f.File().reminders.size(), 1u);
    auto runs = f.launcher.Runs();
    // The timers of the forgotten reminders are stopped as well, while 1114 is left untouched.
    EXPECT_EQ(std::vector<Argv>(runs.begin() + long(before), runs.end()),
              (std::vector<Argv>{Stop(1112), Stop(1113)}));
}

TEST(SystemdNotificationsTest, FailuresAreReportedAndNothingHalfDone) {
    LogCapture log;
    Fixture f;
    // Scheduling fails in every case here, stopping 1113 fails because its unit is gone, and
    // stopping 1114 fails for a real reason. The manager check has to succeed or none of the other
    // commands would run.
    f.launcher.SetAnswer([](const Argv& argv) {
        const std::string& last = argv.back();
        if (last == "is-system-running") return ProcessLauncher::Result{true, 0, "running\n"};
        if (argv[0] == "systemd-run")
            return ProcessLauncher::Result{true, 1, "Failed to start transient timer unit: boom\n"};
        if (last == "evolve-reminder-1113.timer")
            return ProcessLauncher::Result{
                true, 5, "Failed to stop evolve-reminder-1113.timer: Unit not loaded.\n"};
        if (last == "evolve-reminder-1114.timer")
            return ProcessLauncher::Result{true, 1, "Failed to stop: Access denied\n"};
        return ProcessLauncher::Result{true, 0, ""};
    });
    f.Start();
    std::vector<std::string> failures;
    // The handler writes to a local vector, so the service has to be gone before that vector is;
    // the reset further down sees to it.
    f.service->SetFailureHandler([&](const std::string& m) { failures.push_back(m); });

    // A channel that was never registered: refused at once, nothing recorded or run.
    EXPECT_THROW(f.service->Send(Reminder(kNow + kDay), "tarnwickChannel", 1112),
                 NotificationError);
    EXPECT_TRUE(f.service->Scheduled().empty());
    EXPECT_THROW(f.service->RegisterChannel(Channel("")), NotificationError);

    f.service->RegisterChannel(Channel());
    f.service->Send(Reminder(kNow + kDay), "tarnwickChannel", 1112);
    f.service->Cancel(1113);  // "not loaded": already as cancelled as it gets
    f.service->Cancel(1114);
    f.service->Flush();
    EXPECT_TRUE(failures.empty()) << "handlers run on the main thread only";
    f.posted.RunAll();
    // Two and not three: the missing timer of 1113 counts as cancelled. Each message carries the
    // exit code and the command's output without its final newline.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0],
              "cannot schedule reminder 1112 (exit 1: Failed to start transient timer unit: boom)");
    EXPECT_EQ(failures[1],
              "cannot stop the timer of reminder 1114 (exit 1: Failed to stop: Access denied)");

    // The reschedule on quit fails when the main thread's queue runs no more: the failure is
    // still reported, once, as the service goes.
    f.service->Send(Reminder(kNow + 2 * kDay), "tarnwickChannel", 1115);
    f.service->Flush();
    EXPECT_EQ(failures.size(), 2u);
    // Destroying the service hands over the failure that is still waiting in the queue. The RunAll
    // after it then runs the task posted earlier, which must find nothing left to report, so the
    // count is 3 and not 4.
    f.service.reset();
    f.posted.RunAll();
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[2],
              "cannot schedule reminder 1115 (exit 1: Failed to start transient timer unit: boom)");
}

// Reads the raw contents, so that a rewritten file differing in a single byte is noticed even if
// it would parse to the same schedule.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SystemdNotificationsTest, ABatchIsKeptWholeAtItsEndAndUntilThenTheFileIsTheOneBefore) {
    Fixture f;
    f.Start();
    f.service->RegisterChannel(Channel());
    f.service->Send(Reminder(kNow + kDay), "tarnwickChannel", 1112);
    f.service->Send(Reminder(kNow + 2 * kDay), "tarnwickChannel", 1113);
    f.service->Flush();
    const std::string path = ReminderFile::PathIn(f.dir.Path());
    const std::string before = Bytes(path);
    const size_t runsBefore = f.launcher.RunCount();

    // A crash anywhere inside the batch finds the file as it was before the batch.
    f.service->BeginChanges();
    f.service->Cancel(1112);
    f.service->BeginChanges();  // an inner pair ends nothing
    f.service->Send(Reminder(kNow + 3 * kDay), "tarnwickChannel", 1114);
    f.service->Send(Reminder(kNow + 4 * kDay), "tarnwickChannel", 1113);  // replaces 1113
    f.service->EndChanges();
    f.service->Flush();
    EXPECT_EQ(Bytes(path), before);
    // 1112 is gone, 1114 is new and 1113 has only moved to another day, which leaves two.
    EXPECT_EQ(f.service->Scheduled().size(), 2u) << "what is scheduled changes at once";
    EXPECT_EQ(f.launcher.RunCount(), runsBefore) << "no timer before the file holds its reminder";
    f.service->EndChanges();
    f.service->Flush();

    // The file is ordered by fire time, so 1114 on the third day stands before 1113 on the fourth.
    ASSERT_EQ(f.File().reminders.size(), 2u);
    EXPECT_EQ(f.File().reminders[0].id, 1114);
    EXPECT_EQ(f.File().reminders[1].id, 1113);
    EXPECT_EQ(f.File().reminders[1].fireTime, kNow + 4 * kDay);
    // The commands follow the order of the calls, not that of the file. 1113 was scheduled before
    // and is stopped first; 1114 is new and needs no Stop.
    auto runs = f.launcher.Runs();
    EXPECT_EQ(
        std::vector<Argv>(runs.begin() + long(runsBefore), runs.end()),
        (std::vector<Argv>{
            Stop(1112),
            Timer(1114, "2025-12-26 00:00:00 UTC", "Time to evolve! ", "Can you reach Pimble?"),
            Stop(1113),
            Timer(1113, "2025-12-27 00:00:00 UTC", "Time to evolve! ", "Can you reach Pimble?")}));

    // A batch whose file cannot be written says so at its end and sets no timer for it; the
    // file keeps the last schedule written.
    const std::string kept = Bytes(path);
    // A directory with the name of the service's temporary file makes opening it for writing fail.
    // Unlike a read-only folder, this also works when the tests run as root.
    std::filesystem::create_directory(path + ".tmp" + std::to_string(::getpid()));
    f.service->BeginChanges();
    f.service->Send(Reminder(kNow + 5 * kDay), "tarnwickChannel", 1115);
    EXPECT_THROW(f.service->EndChanges(), NotificationError);
    f.service->Flush();
    EXPECT_EQ(Bytes(path), kept);
    EXPECT_EQ(f.launcher.RunCount(), runs.size());
    // The next batch starts afresh.
    std::filesystem::remove(path + ".tmp" + std::to_string(::getpid()));
    // The failed batch left 1115 in the schedule in memory, though not on disk. Cancelling 1114
    // now writes 1113 and 1115, so a later successful save makes up for the one that failed.
    f.service->BeginChanges();
    f.service->Cancel(1114);
    f.service->EndChanges();
    EXPECT_EQ(f.File().reminders.size(), 2u) << "1113 and 1115";
}

TEST(SystemdNotificationsTest, CallerNeverWaitsForTheTimerCommands) {
    Fixture f;
    f.launcher.Hold();  // systemctl and systemd-run hang until released
    f.Start();
    f.service->RegisterChannel(Channel());
    // Seven ids with a Cancel and a Send each make fourteen commands: a stop even for an id that
    // was not scheduled, then a timer. The Send adds no stop of its own.
    for (int id = 1112; id <= 1118; ++id) {
        f.service->Cancel(id);
        f.service->Send(Reminder(kNow + kDay * (id - 1111)), "tarnwickChannel", id);
    }
    // All fourteen were accepted while the worker is still stuck on its first command.
    EXPECT_EQ(f.service->Scheduled().size(), 7u);
    // The worker is now inside the manager check and held there. The count stays at one because
    // commands run one after another.
    f.launcher.WaitForRuns(1);
    EXPECT_EQ(f.launcher.RunCount(), 1u);
    // Has to come before the reset: the destructor waits for the queued commands and would hang on
    // a launcher that is still held.
    f.launcher.Release();
    f.service.reset();  // what was queued still runs before the worker goes
    EXPECT_EQ(f.launcher.RunCount(), 1u + 14u);
}

}  // namespace
}  // namespace evolve

namespace evolve {
namespace {

// Takes the first line of the output and ignores the exit code, which is not zero for "degraded".
// The answer is filled in on failure too, for the skip message.
bool UserManagerAnswers(ProcessLauncher& launcher, std::string& answer) {
    ProcessLauncher::Result r = launcher.Run({"systemctl", "--user", "is-system-running"});
    answer = r.started ? r.output.substr(0, r.output.find('\n')) : "systemctl did not start";
    return r.started && (answer == "running" || answer == "degraded");
}

// Returns the first output line in the form "Property=value". With --timestamp=unix a time is
// printed as "@" and seconds, so it can be compared without regard to time zone or locale.
std::string Show(ProcessLauncher& launcher, const std::string& unit, const char* property) {
    ProcessLauncher::Result r = launcher.Run(
        {"systemctl", "--user", "show", "--timestamp=unix", "-p", property, unit + ".timer"});
    std::string out = r.output.substr(0, r.output.find('\n'));
    return out;
}

TEST(SystemdTimersTest, RealTimersFireAtTheirTimesAndACancelledIdHasNone) {
    PosixProcessLauncher launcher;
    std::string answer;
    if (!UserManagerAnswers(launcher, answer))
        GTEST_SKIP() << "no systemd user manager reachable (systemctl --user is-system-running: "
                     << answer << ")";

    LogCapture log;
    ScratchDir dir;
    SystemdNotificationOptions o;
    o.dataDir = dir.Path();
    // The process id in the prefix keeps these units apart from a user's real reminders and from
    // another test run at the same time.
    o.unitPrefix = "evolve-test-" + std::to_string(::getpid()) + "-reminder-";
    const int64_t now = int64_t(std::time(nullptr));
    const std::vector<int> ids = {1112, 1113, 1114};
    // Every timer this test makes goes again, whatever the test found.
    struct Cleanup {
        ProcessLauncher& launcher;
        std::vector<std::string> units;
        ~Cleanup() {
            for (const std::string& u : units) launcher.Run({"systemctl", "--user", "stop", u});
        }
    } cleanup{launcher, {}};
    // Filled before the first Send, so a failure halfway through still has each unit on the list.
    for (int id : ids) cleanup.units.push_back(o.unitPrefix + std::to_string(id) + ".timer");

    // Without a queue to post to, failures are looked for in the log at the end of the test.
    SystemdNotifications service(launcher, {}, o);
    service.RegisterChannel(Channel());
    for (int id : ids) service.Send(Reminder(now + kDay * (id - 1111)), "tarnwickChannel", id);
    service.Cancel(1113);
    service.Flush();
    ASSERT_TRUE(service.UserManagerRunning());

    for (int id : {1112, 1114}) {
        SCOPED_TRACE(id);
        std::string unit = service.UnitName(id);
        EXPECT_EQ(Show(launcher, unit, "LoadState"), "LoadState=loaded");
        EXPECT_EQ(Show(launcher, unit, "ActiveState"), "ActiveState=active");
        // Reads the moment systemd has planned. The earliest, 1112, is a day away and 1114 three
        // days, so no notification pops up while the test runs.
        EXPECT_EQ(Show(launcher, unit, "NextElapseUSecRealtime"),
                  "NextElapseUSecRealtime=@" + std::to_string(now + kDay * (id - 1111)));
    }
    // A transient unit disappears once it is stopped, so the cancelled id is unknown to systemd
    // and not merely inactive.
    EXPECT_EQ(Show(launcher, service.UnitName(1113), "LoadState"), "LoadState=not-found");
    EXPECT_FALSE(log.Contains({"Reminders: cannot"}));
}

}  // namespace
}  // namespace evolve
