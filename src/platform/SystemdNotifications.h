#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Http.h"
#include "platform/Notifications.h"
#include "platform/Process.h"
#include "platform/Threads.h"
#include "platform/ReminderFile.h"

namespace evolve {

struct SystemdNotificationOptions {
    std::string dataDir;                          // where the schedule file lives
    std::string unitPrefix = "evolve-reminder-";  // unit name = prefix + id (.timer/.service)
    std::string appName = "Evolve";
    std::string iconPath;  // a PNG of the game's icon; empty: the desktop's default
    // False: only record (headless runs), without asking for a user manager.
    bool timers = true;
    // What the log says when timers is false.
    std::string recordOnlyReason = "headless run";
    // The wall clock ("displayed" means a fire time not after now).
    std::function<int64_t()> now;
};

// Desktop reminders that reach the player while the game is closed: each one is a transient
// timer of the systemd user manager that runs notify-send at its fire time. The schedule is
// recorded in the data folder either way; where no user manager runs it is only recorded.
//
// systemd-run and systemctl take tens of milliseconds each and a pause change makes fourteen
// of them, so they run in order on one worker thread; the frame only writes the small file.
class SystemdNotifications : public NotificationService {
public:
    // Checks for a user manager once, on the worker (one log line when there is none).
    SystemdNotifications(ProcessLauncher& launcher, MainThreadPost post,
                         SystemdNotificationOptions options);
    // Runs the timer work still queued (a reschedule on quit must reach systemd), then joins
    // and hands the failure handler what the main thread's queue has not delivered yet.
    ~SystemdNotifications() override;
    SystemdNotifications(const SystemdNotifications&) = delete;
    SystemdNotifications& operator=(const SystemdNotifications&) = delete;

    void RegisterChannel(const NotificationChannel& channel) override;
    void CancelAllDisplayed() override;
    std::optional<int> LastNotificationIntent() override;
    void Cancel(int id) override;
    void Send(const Notification& notification, const std::string& channelId, int id) override;
    std::vector<ScheduledReminder> Scheduled() const override;
    void SetFailureHandler(FailureHandler handler) override;
    // The schedule file is written once for the batch, and the timer work of its changes is
    // queued after that write, as a single change's is.
    void BeginChanges() override;
    void EndChanges() override;

    // Waits until the queued timer work has run (tests and benchmarks).
    void Flush();
    // Whether timers are made (waits for the check).
    bool UserManagerRunning();
    std::string UnitName(int id) const { return options_.unitPrefix + std::to_string(id); }
    const std::string& FilePath() const { return path_; }

    // The unit name prefix for a data folder: the player's own folder (defaultDir) keeps the
    // plain names, any other folder (a developer's copy) gets its own from its canonical path,
    // so its reminders never replace the player's and one folder spelled two ways is one.
    static std::string UnitPrefixFor(const std::string& dataDir, const std::string& defaultDir);

    // The calendar form of a fire time for --on-calendar, in UTC so that the user manager's
    // own time zone cannot move it: "2025-12-24 08:30:00 UTC".
    static std::string CalendarText(int64_t epochSeconds);

private:
    using Job = std::function<void()>;
    void Queue(Job job);
    void Work();
    void Report(const std::string& message);
    void CheckUserManager();
    void StopTimer(int id);
    void StartTimer(const ScheduledReminder& reminder);
    void Store();
    // Timer work that follows a change: queued at once, or at the end of the batch.
    void After(Job job);
    int64_t Now() const;

    ProcessLauncher& launcher_;
    MainThreadPost post_;
    SystemdNotificationOptions options_;
    std::string path_;
    ReminderFile file_;  // main thread only
    // The open batch (main thread only): its depth, whether it changed the file, and the
    // timer work waiting for the file to be written.
    int batchDepth_ = 0;
    bool batchChanged_ = false;
    std::vector<Job> batchJobs_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    bool userManager_ = false;  // written once by the worker before checked_
    FailureHandler onFailure_;
    // Failures posted to the main thread, until their task has run there.
    struct Undelivered {
        std::shared_ptr<std::atomic<bool>> delivered;
        FailureHandler handler;
        std::string message;
    };
    std::vector<Undelivered> undelivered_;
    std::thread worker_;
};

}  // namespace evolve
