#include "platform/SystemdNotifications.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/DataFolder.h"
#include "platform/Log.h"

namespace evolve {
namespace {

// "running" and "degraded" (a failed unit somewhere) both mean timers work; "starting" is a
// login that is still coming up. "offline" or no answer: no user manager.
bool ManagerAnswer(const std::string& output) {
    std::string state = output.substr(0, output.find_first_of("\r\n"));
    return state == "running" || state == "degraded" || state == "starting" ||
           state == "initializing";
}

std::string FirstLine(const std::string& output) {
    return Log::Sanitize(output.substr(0, output.find_first_of("\r\n")), 200);
}

std::string Outcome(const ProcessLauncher::Result& r) {
    if (!r.started) return "could not start";
    std::string line = FirstLine(r.output);
    return "exit " + std::to_string(r.exitCode) + (line.empty() ? "" : ": " + line);
}

}  // namespace

SystemdNotifications::SystemdNotifications(ProcessLauncher& launcher, MainThreadPost post,
                                           SystemdNotificationOptions options)
    : launcher_(launcher),
      post_(std::move(post)),
      options_(std::move(options)),
      path_(ReminderFile::PathIn(options_.dataDir)) {
    std::string error;
    if (!file_.Load(path_, error)) {
        // Keep what was there for a look later; the schedule starts again from nothing.
        std::error_code ec;
        std::filesystem::rename(path_, path_ + ".bad", ec);
        Log::Error("Reminders: " + error + "; starting an empty schedule" +
                   (ec ? "" : " (the old file is " + path_ + ".bad)"));
        file_ = ReminderFile{};
    }
    if (kThreads) worker_ = std::thread([this] { Work(); });
    if (options_.timers)
        Queue([this] { CheckUserManager(); });
    else
        Log::Info("Reminders: " + options_.recordOnlyReason + "; reminders are only recorded in " +
                  path_ + " (see evolve --reminders)");
}

SystemdNotifications::~SystemdNotifications() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    // The main thread's queue may never run again (this is the quit path): whatever failure
    // it has not delivered yet is delivered now, on this thread, and only once.
    for (const Undelivered& u : undelivered_)
        if (!u.delivered->exchange(true) && u.handler) u.handler(u.message);
}

int64_t SystemdNotifications::Now() const {
    return options_.now ? options_.now() : int64_t(std::time(nullptr));
}

std::string SystemdNotifications::CalendarText(int64_t epochSeconds) {
    std::time_t t = std::time_t(epochSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d UTC", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// --- the operations (main thread) -----------------------------------------------------------

void SystemdNotifications::RegisterChannel(const NotificationChannel& channel) {
    if (channel.id.empty()) throw NotificationError("a channel needs an id");
    auto& cs = file_.channels;
    auto it = std::find_if(cs.begin(), cs.end(), [&](auto& c) { return c.id == channel.id; });
    if (it != cs.end())
        *it = channel;
    else
        cs.push_back(channel);
    Store();
}

void SystemdNotifications::CancelAllDisplayed() {
    int64_t now = Now();
    auto& rs = file_.reminders;
    std::vector<int> shown;
    for (const ScheduledReminder& r : rs)
        if (r.fireTime <= now) shown.push_back(r.id);
    if (shown.empty()) return;
    rs.erase(std::remove_if(rs.begin(), rs.end(), [now](auto& r) { return r.fireTime <= now; }),
             rs.end());
    Store();
    // Their timers have elapsed already; stopping them clears what a finished one leaves.
    for (int id : shown) After([this, id] { StopTimer(id); });
}

std::optional<int> SystemdNotifications::LastNotificationIntent() {
    // A desktop notification does not start the game, so none ever opened it.
    return std::nullopt;
}

void SystemdNotifications::Cancel(int id) {
    auto& rs = file_.reminders;
    auto it = std::remove_if(rs.begin(), rs.end(), [id](auto& r) { return r.id == id; });
    bool known = it != rs.end();
    rs.erase(it, rs.end());
    if (known) Store();
    // Stopped even when unrecorded: a schedule file that was lost must not leave timers.
    After([this, id] { StopTimer(id); });
}

void SystemdNotifications::Send(const Notification& notification, const std::string& channelId,
                                int id) {
    const auto& cs = file_.channels;
    if (std::none_of(cs.begin(), cs.end(), [&](auto& c) { return c.id == channelId; }))
        throw NotificationError("no channel \"" + Log::Sanitize(channelId, 64) + "\" registered");
    ScheduledReminder r{id, notification.fireTime, notification.title, notification.text,
                        channelId};
    auto& rs = file_.reminders;
    auto old = std::find_if(rs.begin(), rs.end(), [id](auto& x) { return x.id == id; });
    bool replacing = old != rs.end();
    if (replacing) rs.erase(old);
    auto at = std::find_if(rs.begin(), rs.end(), [&](auto& x) {
        return x.fireTime != r.fireTime ? x.fireTime > r.fireTime : x.id > r.id;
    });
    rs.insert(at, r);
    Store();
    if (replacing) After([this, id] { StopTimer(id); });
    // A time that has passed already counts as shown: there is nothing left to wait for.
    if (r.fireTime > Now()) After([this, r] { StartTimer(r); });
}

std::vector<ScheduledReminder> SystemdNotifications::Scheduled() const {
    std::vector<ScheduledReminder> rs = file_.reminders;
    std::sort(rs.begin(), rs.end(), [](auto& a, auto& b) { return a.id < b.id; });
    return rs;
}

void SystemdNotifications::SetFailureHandler(FailureHandler handler) {
    std::lock_guard lock(mutex_);
    onFailure_ = std::move(handler);
}

void SystemdNotifications::BeginChanges() {
    ++batchDepth_;
}

void SystemdNotifications::EndChanges() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    std::vector<Job> jobs = std::move(batchJobs_);
    batchJobs_.clear();
    const bool changed = std::exchange(batchChanged_, false);
    // A write that fails leaves the desktop's timers as they were, as it does for a single
    // change: no timer stands for a reminder the file does not hold.
    if (changed) Store();
    for (Job& job : jobs) Queue(std::move(job));
}

void SystemdNotifications::Store() {
    // Each write replaces the whole file (and costs the disk a flush): a reschedule of
    // fourteen changes is written once, at the end of its batch.
    if (batchDepth_ > 0) {
        batchChanged_ = true;
        return;
    }
    std::string error;
    if (!file_.Save(path_, error)) throw NotificationError(error);
}

void SystemdNotifications::After(Job job) {
    if (batchDepth_ > 0)
        batchJobs_.push_back(std::move(job));
    else
        Queue(std::move(job));
}

// --- the worker -----------------------------------------------------------------------------

void SystemdNotifications::Queue(Job job) {
    if (!kThreads) {
        // Without threads the timer work runs at once, on the main thread.
        job();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SystemdNotifications::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) break;  // stopping, and everything queued has run
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

void SystemdNotifications::Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

bool SystemdNotifications::UserManagerRunning() {
    Flush();
    std::lock_guard lock(mutex_);
    return userManager_;
}

void SystemdNotifications::Report(const std::string& message) {
    FailureHandler handler;
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(mutex_);
        handler = onFailure_;
        if (handler && post_) {
            std::erase_if(undelivered_, [](const Undelivered& u) { return u.delivered->load(); });
            undelivered_.push_back({delivered, handler, message});
        }
    }
    if (handler && post_)
        post_([handler, message, delivered] {
            if (!delivered->exchange(true)) handler(message);
        });
    else
        Log::Warn("Reminders: " + message);
}

void SystemdNotifications::CheckUserManager() {
    ProcessLauncher::Result r = launcher_.Run({"systemctl", "--user", "is-system-running"});
    bool running = r.started && ManagerAnswer(r.output);
    {
        std::lock_guard lock(mutex_);
        userManager_ = running;
    }
    if (!running)
        Log::Info("Reminders: no systemd user manager is running; reminders are only recorded in " +
                  path_ + " (see evolve --reminders)");
}

void SystemdNotifications::StopTimer(int id) {
    if (!userManager_) return;
    ProcessLauncher::Result r =
        launcher_.Run({"systemctl", "--user", "stop", UnitName(id) + ".timer"});
    // A timer that never existed or has elapsed and gone is as cancelled as it gets.
    if (r.started && (r.exitCode == 0 || r.output.find("not loaded") != std::string::npos))
        return;
    Report("cannot stop the timer of reminder " + std::to_string(id) + " (" + Outcome(r) + ")");
}

void SystemdNotifications::StartTimer(const ScheduledReminder& reminder) {
    if (!userManager_) return;
    // Title and text are arguments of notify-send, never command text: no shell sees them,
    // and "--" keeps a title that starts with a dash from reading as an option.
    std::vector<std::string> argv = {
        "systemd-run",
        "--user",
        "--quiet",
        "--collect",
        "--unit=" + UnitName(reminder.id),
        "--description=" + options_.appName + " reminder " + std::to_string(reminder.id),
        "--on-calendar=" + CalendarText(reminder.fireTime),
        "--timer-property=AccuracySec=1s",
        "--timer-property=RemainAfterElapse=no",
        "--",
        "notify-send",
        "--app-name=" + options_.appName,
    };
    if (!options_.iconPath.empty()) argv.push_back("--icon=" + options_.iconPath);
    argv.insert(argv.end(), {"--", reminder.title, reminder.text});
    ProcessLauncher::Result r = launcher_.Run(argv);
    if (r.started && r.exitCode == 0) return;
    Report("cannot schedule reminder " + std::to_string(reminder.id) + " (" + Outcome(r) + ")");
}

std::string SystemdNotifications::UnitPrefixFor(const std::string& dataDir,
                                                const std::string& defaultDir) {
    const std::string folder = DataFolder::Canonical(dataDir);
    if (folder == DataFolder::Canonical(defaultDir)) return "evolve-reminder-";
    char hash[17];
    std::snprintf(hash, sizeof hash, "%08zx", std::hash<std::string>{}(folder) & 0xffffffffu);
    return std::string("evolve-") + hash + "-reminder-";
}

}  // namespace evolve
