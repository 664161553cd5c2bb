/*
 * Drives the notification manager the way the app does, by loading scenes, running frames and
 * queueing pause, resume and quit, and then checks what reached the notification service. Tests
 * about the order of calls or about failures use a fake that lists its calls; tests about the
 * stored schedule use the real systemd service with a launcher that records commands instead of
 * running them. In both, time comes from the test world's clock. Reminders 1112 to 1118 are the
 * week the manager owns, one per day, so ids just outside that range serve to show that it touches
 * nothing else.
 */
#include "app/LocalNotificationManager.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/Clock.h"
#include "platform/ReminderFile.h"
#include "platform/SystemdNotifications.h"
#include "scenes/Scenes.h"
#include "support/LogCapture.h"
#include "support/RecordingLauncher.h"
#include "support/TestWorld.h"

namespace evolve {
namespace {

using test::LogCapture;
using test::RecordingLauncher;
using test::ScratchDir;
using test::TestWorld;

constexpr int64_t kDay = 86400;

// Writes down every call; any operation can be made to fail.
class FakeNotifications : public NotificationService {
public:
    // A call that is made to fail throws before it is recorded, so this lists only calls that
    // succeeded.
    std::vector<std::string> calls;
    // Unset means the call works; a text becomes the message of the error thrown.
    std::optional<std::string> failSend, failRegister, failIntent;

    void RegisterChannel(const NotificationChannel& c) override {
        if (failRegister) throw NotificationError(*failRegister);
        calls.push_back("register " + c.id);
    }
    void CancelAllDisplayed() override { calls.push_back("cancelDisplayed"); }
    std::optional<int> LastNotificationIntent() override {
        if (failIntent) throw NotificationError(*failIntent);
        calls.push_back("intent");
        return std::nullopt;
    }
    void Cancel(int id) override { calls.push_back("cancel " + std::to_string(id)); }
    void Send(const Notification&, const std::string&, int id) override {
        if (failSend) throw NotificationError(*failSend);
        calls.push_back("send " + std::to_string(id));
    }
    std::vector<ScheduledReminder> Scheduled() const override { return {}; }
    void SetFailureHandler(FailureHandler) override {}
};

// What a single pause change must produce: all seven old reminders are cancelled before the first
// new one is sent, fourteen calls in this order.
std::vector<std::string> OneReschedule() {
    std::vector<std::string> c;
    for (int id = 1112; id <= 1118; ++id) c.push_back("cancel " + std::to_string(id));
    for (int id = 1112; id <= 1118; ++id) c.push_back("send " + std::to_string(id));
    return c;
}

// The desktop service as it kept every change before batches: each one written on its own.
class OneChangeAtATime : public NotificationService {
public:
    // Passes each call straight on, so a reschedule reaches the inner service as fourteen separate
    // changes. The inner service is borrowed and must exist for as long as calls come through
    // here.
    explicit OneChangeAtATime(NotificationService& inner) : inner_(inner) {}
    void RegisterChannel(const NotificationChannel& c) override { inner_.RegisterChannel(c); }
    void CancelAllDisplayed() override { inner_.CancelAllDisplayed(); }
    std::optional<int> LastNotificationIntent() override { return inner_.LastNotificationIntent(); }
    void Cancel(int id) override { inner_.Cancel(id); }
    void Send(const Notification& n, const std::string& channel, int id) override {
        inner_.Send(n, channel, id);
    }
    std::vector<ScheduledReminder> Scheduled() const override { return inner_.Scheduled(); }
    void SetFailureHandler(FailureHandler h) override { inner_.SetFailureHandler(std::move(h)); }

private:
    NotificationService& inner_;
};

// Counts the times a file in a folder is put in place by a rename (how every save of the
// schedule lands). The kernel folds an event into an identical one just before it, so the
// creations of the temporary files are watched too: one lies between any two renames.
class RenamesInto {
public:
    // The descriptor does not block, so Count can empty the queue and return at once. Only changes
    // made after construction are seen.
    RenamesInto(const std::string& dir, std::string name)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    }
    ~RenamesInto() { ::close(fd_); }
    RenamesInto(const RenamesInto&) = delete;
    RenamesInto& operator=(const RenamesInto&) = delete;
    // The renames since the last call.
    int Count() {
        int n = 0;
        // The buffer is read in place as inotify_event records, so it needs their alignment.
        alignas(inotify_event) char buf[4096];
        // Reads until nothing is queued; the read then returns -1 and ends the loop.
        for (ssize_t len; (len = ::read(fd_, buf, sizeof buf)) > 0;) {
            for (ssize_t at = 0; at < len;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                // An event without a name has length 0, and its name must not be read. Creations
                // are watched but not counted.
                if ((e->mask & IN_MOVED_TO) && e->len > 0 && name_ == e->name) ++n;
                // Records vary in size: the fixed header is followed by len bytes of padded name.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return n;
    }

private:
    int fd_;
    std::string name_;
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so callers that compare two files must also check that one is not empty.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The game's loading screen (where the app starts) with the real desktop service behind a
// recording launcher.
struct DesktopWorld {
    ScratchDir dir;
    RecordingLauncher launcher;
    TestWorld w;
    std::unique_ptr<SystemdNotifications> service;
    std::unique_ptr<OneChangeAtATime> oneByOne;

    // The service reads the world's clock, so advancing that clock moves the service's idea of now
    // too. Its callbacks are queued for the main thread and run in a later frame. The flag puts
    // the one-by-one wrapper between the engine and the service.
    explicit DesktopWorld(bool eachChangeOnItsOwn = false) {
        SystemdNotificationOptions o;
        o.dataDir = dir.Path();
        o.now = [this] { return w.clock.Now(); };
        service = std::make_unique<SystemdNotifications>(
            launcher, [this](std::function<void()> t) { w.engine.PostToMainThread(std::move(t)); },
            o);
        if (eachChangeOnItsOwn) oneByOne = std::make_unique<OneChangeAtATime>(*service);
        w.engine.SetService<NotificationService>(
            oneByOne ? static_cast<NotificationService*>(oneByOne.get()) : service.get());
    }
    // The engine holds a plain pointer to the service, so it shuts down while the service still
    // exists. The service then goes before the launcher and the engine that its callbacks refer
    // to.
    ~DesktopWorld() {
        w.engine.Shutdown();
        service.reset();
    }
    void Start() {
        w.LoadGameScene(kLoadingSceneIndex);
        w.Frame();
    }
    NotificationChannel Channel() {
        NotificationChannel c;
        c.id = LocalNotificationManager::ChannelId;
        return c;
    }
    // Goes to the service directly, past the manager, to plant reminders as an earlier run would
    // have left them. The channel is registered with bare settings, which the manager's own
    // registration later has to replace.
    void Put(int id, int64_t fireTime) {
        service->RegisterChannel(Channel());
        service->Send(Notification{"other", "", "", "", fireTime}, Channel().id, id);
    }
};

// Plants a reminder on either side of the week and an outdated one inside it. After a pause and a
// resume the neighbours must be unchanged and the week must be counted from the resume, not from
// the pause 30 seconds earlier.
TEST(LocalNotificationManagerTest, PauseAndResumeWithinAMinuteLeaveExactlyTheWeek) {
    DesktopWorld d;
    const int64_t start = d.w.clock.Now();
    d.Put(1111, start + 10 * kDay);
    d.Put(1119, start + 11 * kDay);
    d.Put(1112, start + 3 * kDay + 77);  // an old week's reminder at another clock time
    d.service->Flush();
    // Taken after the planted reminders are flushed and before the scene starts, so the later
    // count covers start-up as well as the two pause changes.
    const size_t before = d.launcher.RunCount();
    d.Start();

    d.w.clock.Advance(20);
    d.w.engine.QueuePause(true);
    d.w.Frame();
    d.w.clock.Advance(30);
    const int64_t resume = d.w.clock.Now();
    d.w.engine.QueuePause(false);
    d.w.Frame();
    d.service->Flush();

    std::vector<ScheduledReminder> s = d.service->Scheduled();
    // Seven days plus the two neighbours. The list runs by id and not by time: 1111 fires after
    // the whole week and still comes first.
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(s.front().id, 1111);
    EXPECT_EQ(s.front().fireTime, start + 10 * kDay);
    EXPECT_EQ(s.back().id, 1119);
    EXPECT_EQ(s.back().fireTime, start + 11 * kDay);
    for (int day = 1; day <= 7; ++day) {
        const ScheduledReminder& r = s[size_t(day)];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(r.id, 1111 + day);
        EXPECT_EQ(r.fireTime, LocalNotificationManager::SameTimeDaysLater(resume, day));
        EXPECT_EQ(r.title, "Time to evolve! ");
        EXPECT_EQ(r.text, "Can you reach Pimble?");
        EXPECT_EQ(r.channel, "tarnwickChannel");
    }
    // The first one a day after the resume, at the same clock time.
    EXPECT_EQ(WallClock::LocalText(s[1].fireTime).substr(11), WallClock::LocalText(resume).substr(11));
    // A day on which the clocks change lasts 23 or 25 hours, hence the hour of tolerance.
    EXPECT_NEAR(double(s[1].fireTime - resume), double(kDay), 3600.0);

    // 1111 and 1119 were never touched on the desktop side either.
    auto runs = d.launcher.Runs();
    // Two pause changes of fourteen commands make 28, which leaves no room for a command from
    // start-up.
    EXPECT_EQ(runs.size(), before + 2 * 14) << "seven stops and seven timers per pause change";
    for (size_t i = before; i < runs.size(); ++i)
        for (const std::string& a : runs[i]) {
            EXPECT_EQ(a.find("1111"), std::string::npos);
            EXPECT_EQ(a.find("1119"), std::string::npos);
        }

    // The channel carries the settings a phone would show.
    ReminderFile file;
    std::string error;
    // Read back from disk, so this checks what was saved and not what the service holds in memory.
    ASSERT_TRUE(file.Load(ReminderFile::PathIn(d.dir.Path()), error)) << error;
    // The three planted reminders and the manager all registered the same id, which must leave one
    // channel, carrying the manager's settings.
    ASSERT_EQ(file.channels.size(), 1u);
    const NotificationChannel& c = file.channels[0];
    EXPECT_EQ(c.name, "Block Puzzle");
    EXPECT_EQ(c.description, "Generic notifications.");
    EXPECT_EQ(c.importance, 3);
    EXPECT_FALSE(c.canBypassDnd || c.canShowBadge || c.enableLights || c.enableVibration);
    EXPECT_EQ(c.lockScreenVisibility, 0);
    EXPECT_TRUE(c.vibrationPattern.empty());
}

// Batching may change how often the file is written, but neither its final bytes nor the timer
// commands.
TEST(LocalNotificationManagerTest, AQuitWritesTheScheduleOnceAndTheFileEachChangeWouldHaveLeft) {
    // The same later session twice (a week already scheduled, then a quit): once with the
    // reschedule kept as one batch, once with each change written on its own.
    struct Run {
        int writes = 0;
        std::string file;
        std::vector<test::Argv> timerWork;
    };
    auto session = [](bool eachChangeOnItsOwn) {
        DesktopWorld d(eachChangeOnItsOwn);
        // Every command succeeds, and the query for the system's state gets the answer "running".
        d.launcher.SetAnswer([](const test::Argv& argv) {
            if (argv.back() == "is-system-running")
                return ProcessLauncher::Result{true, 0, "running"};
            return ProcessLauncher::Result{true, 0, ""};
        });
        d.Start();
        d.w.engine.QueuePause(true);
        d.w.Frame();
        d.w.clock.Advance(3600);
        d.w.engine.QueuePause(false);
        d.w.Frame();
        // Finishes the work of the pause and the resume first, so that the counts taken from here
        // on belong to the quit alone.
        d.service->Flush();
        const size_t before = d.launcher.RunCount();
        // Ten more minutes give the quit's reminders other fire times than those already stored,
        // so the file really changes.
        d.w.clock.Advance(600);
        RenamesInto renames(d.dir.Path(), "reminders.json");
        d.w.engine.RequestQuit();
        d.w.Frame();
        // Pending work has to be finished before the renames, the file and the commands are
        // collected.
        d.service->Flush();
        Run run;
        run.writes = renames.Count();
        run.file = Bytes(ReminderFile::PathIn(d.dir.Path()));
        auto runs = d.launcher.Runs();
        run.timerWork.assign(runs.begin() + long(before), runs.end());
        EXPECT_TRUE(d.w.engine.HasQuit());
        return run;
    };
    const Run batched = session(false);
    const Run oneByOne = session(true);
    EXPECT_EQ(oneByOne.writes, 14) << "seven cancels and seven new reminders, each written";
    EXPECT_EQ(batched.writes, 1);
    // Two missing files would also compare equal, so the content is checked before the comparison.
    // The last id, 1118, shows that the batch was written to its end.
    EXPECT_FALSE(batched.file.empty());
    EXPECT_NE(batched.file.find("\"id\": 1118"), std::string::npos);
    EXPECT_EQ(batched.file, oneByOne.file);
    EXPECT_EQ(batched.timerWork.size(), 14u);
    EXPECT_EQ(batched.timerWork, oneByOne.timerWork);
}

// A reminder due at this very second counts as shown; one due 60 seconds later stays. The single
// entry left also shows that start-up alone schedules no new week.
TEST(LocalNotificationManagerTest, StartUpClearsRemindersAlreadyDueAndKeepsLaterOnes) {
    DesktopWorld d;
    const int64_t now = d.w.clock.Now();
    d.Put(1112, now - 3600);  // shown an hour ago
    d.Put(1111, now);         // shown just now
    d.Put(1113, now + 60);    // still to come
    d.Start();
    std::vector<ScheduledReminder> s = d.service->Scheduled();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].id, 1113);
}

TEST(LocalNotificationManagerTest, OneManagerForTheWholeAppAcrossSceneLoads) {
    TestWorld w;
    FakeNotifications fake;
    w.engine.SetService<NotificationService>(&fake);
    w.LoadGameScene(kLoadingSceneIndex);
    w.Frame();
    // The exact list fixes the order of start-up and shows that nothing is scheduled before the
    // first pause.
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"register tarnwickChannel", "cancelDisplayed", "intent"}));
    SceneObject* first = w.Find("LocalNotificationManager");
    ASSERT_NE(first, nullptr);
    // The survivor and the scene's new copy share a name, so the creation id is what tells them
    // apart.
    uint64_t firstId = first->CreationId();

    // The main scene, then the loading screen again (the puzzle's way home): the loading
    // screen's own copy removes itself without registering or scheduling anything.
    w.engine.LoadScene(kMainSceneIndex);
    w.Frames(2);
    w.engine.LoadScene(kLoadingSceneIndex);
    w.Frames(2);
    size_t managers = 0;
    for (SceneObject* o : w.engine.Objects()) {
        // An object already destroyed may still be in the list and must not count as a second
        // manager.
        if (o->Name() != "LocalNotificationManager" || o->IsDestroyed()) continue;
        ++managers;
        EXPECT_EQ(o->CreationId(), firstId);
    }
    EXPECT_EQ(managers, 1u);
    EXPECT_EQ(fake.calls.size(), 3u) << "the copy registered, cleared or scheduled something";
    fake.calls.clear();

    // Exactly one manager answers a pause change.
    w.engine.QueuePause(true);
    w.Frame();
    // A second manager would double the list to 28 calls.
    EXPECT_EQ(fake.calls, OneReschedule());
}

// Each case breaks one part of the service and expects its log lines, each given as a prefix and a
// detail. In all of them the game must still get from the loading screen to the main scene.
TEST(LocalNotificationManagerTest, ServiceFailuresAreLoggedAndTheGameGoesOn) {
    struct Case {
        const char* name;
        bool noService;
        std::optional<std::string> failRegister, failIntent, failSend;
        std::vector<std::pair<std::string_view, std::string_view>> lines;  // each must appear
    };
    const Case cases[] = {
        {"no service",
         true,
         {},
         {},
         {},
         {{"Bildirim kurulamadı: ", "no notification service"},
          {"Notification service is missing: ", "no notification service"}}},
        {"channel refused", false, "channel store locked", {}, {},
         {{"Bildirim kurulamadı: ", "channel store locked"}}},
        {"intent fails", false, {}, "plugin not loaded", {},
         {{"Notification service is missing: ", "plugin not loaded"}}},
        {"schedule fails", false, {}, {}, "disk full", {{"Bildirim kurulamadı: ", "disk full"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a line logged by an earlier case cannot satisfy a later
        // one.
        LogCapture log;
        TestWorld w;
        FakeNotifications fake;
        fake.failRegister = c.failRegister;
        fake.failIntent = c.failIntent;
        fake.failSend = c.failSend;
        if (!c.noService) w.engine.SetService<NotificationService>(&fake);
        w.LoadGameScene(kLoadingSceneIndex);
        w.Frame();
        // Registration and the intent query fail during start-up, but reminders are sent only on a
        // pause change, so "schedule fails" needs this one to show.
        w.engine.QueuePause(true);
        w.Frame();
        w.engine.QueuePause(false);
        // Longer than the three seconds SceneLoader waits before it loads the main scene.
        w.Seconds(3.5);  // the loading screen still moves on to the game
        for (const auto& [prefix, detail] : c.lines)
            EXPECT_TRUE(log.Contains({prefix, detail})) << prefix << detail;
        EXPECT_EQ(w.engine.ActiveScene().buildIndex, kMainSceneIndex);
    }
}

// A timer that the desktop refuses is found out after the manager's call has returned, so it
// arrives through the failure handler instead of as an exception.
TEST(LocalNotificationManagerTest, TimerFailuresLaterOnReachTheLogOnTheMainThread) {
    LogCapture log;
    DesktopWorld d;
    d.launcher.SetAnswer([](const test::Argv& argv) {
        if (argv.back() == "is-system-running") return ProcessLauncher::Result{true, 0, "running"};
        // The command itself could be run but ended with exit code 1; both the code and the text
        // must turn up in the log line.
        if (argv[0] == "systemd-run") return ProcessLauncher::Result{true, 1, "Access denied"};
        return ProcessLauncher::Result{true, 0, ""};
    });
    d.Start();
    d.w.engine.QueuePause(true);
    d.w.Frame();
    d.service->Flush();
    // After the flush the failure is known but only queued for the main thread, so nothing may be
    // logged until the next frame.
    EXPECT_FALSE(log.Contains({"Bildirim kurulamadı: "}));
    d.w.Frame();  // the main-thread queue runs at the start of the frame
    EXPECT_TRUE(log.Contains({"Bildirim kurulamadı: cannot schedule reminder 1118 (exit 1: Access denied)"}));
    EXPECT_EQ(d.service->Scheduled().size(), 7u) << "recorded even where the desktop refused";
}

// Adding 86400 seconds would be an hour off across a clock change: from 10:00 on 29 March to 11:00
// the next day, and from 10:00 on 25 October to 09:00. The other cases cross the end of a year and
// of a 28-day February.
TEST(LocalNotificationManagerTest, SameClockTimeDaysLaterThroughDaylightSaving) {
    const char* old = std::getenv("TZ");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library take up the changed zone; the same call follows the restore below.
    tzset();
    struct Case {
        const char* from;
        int days;
        const char* to;
    };
    const Case cases[] = {
        {"2025-03-29 10:00:00", 1, "2025-03-30 10:00:00"},  // a 23-hour day
        {"2025-10-25 10:00:00", 1, "2025-10-26 10:00:00"},  // a 25-hour day
        {"2025-12-31 23:30:15", 1, "2026-01-01 23:30:15"},
        {"2025-02-25 08:00:00", 7, "2025-03-04 08:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        auto from = WallClock::ParseLocal(c.from);
        ASSERT_TRUE(from);
        EXPECT_EQ(WallClock::LocalText(LocalNotificationManager::SameTimeDaysLater(*from, c.days)),
                  c.to);
    }
    // A zone that was not set is removed again, since an empty TZ does not mean the same as none.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace evolve
