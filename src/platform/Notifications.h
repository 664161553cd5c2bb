#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace evolve {

// A failure of the notification service; what() is one line for the log.
class NotificationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings a channel carries on a phone; the desktop keeps them with the schedule so that
// every reminder names a channel that exists.
struct NotificationChannel {
    std::string id;
    std::string name;  // shown in the system's settings
    std::string description;
    int importance = 3;  // the platform's default importance
    bool canBypassDnd = false;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    int lockScreenVisibility = 0;  // the platform's private visibility
    std::vector<int64_t> vibrationPattern;
};

struct Notification {
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    int64_t fireTime = 0;  // seconds since the epoch
};

// One reminder as recorded in the data folder.
struct ScheduledReminder {
    int id = 0;
    int64_t fireTime = 0;
    std::string title;
    std::string text;
    std::string channel;
};

// Local notifications: a channel, reminders with explicit ids shown at their fire time, and
// cancelling. Every operation throws NotificationError on failure. Work that runs later (the
// desktop's timers) reports its failures through the failure handler instead, on the main
// thread.
class NotificationService {
public:
    virtual ~NotificationService() = default;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    // Forgets every reminder whose time has passed (the ones the player has already seen).
    virtual void CancelAllDisplayed() = 0;
    // The id of the reminder that opened the app, if one did.
    virtual std::optional<int> LastNotificationIntent() = 0;
    // Cancels the id whether it is still to come or already shown; an unknown id is no error.
    virtual void Cancel(int id) = 0;
    // Schedules the notification under the id (replacing one with the same id) on a
    // registered channel.
    virtual void Send(const Notification& notification, const std::string& channelId, int id) = 0;
    // What is scheduled now, by id.
    virtual std::vector<ScheduledReminder> Scheduled() const = 0;
    using FailureHandler = std::function<void(const std::string& message)>;
    virtual void SetFailureHandler(FailureHandler handler) = 0;

    // A batch of changes: from BeginChanges to its EndChanges the operations change what is
    // scheduled at once but keep it (and what follows from it) back, so that a reschedule
    // of many reminders is kept once; nested pairs count as the outermost. A crash inside a
    // batch leaves what was kept before it. EndChanges throws NotificationError when
    // keeping the batch fails. A service that keeps every change as it comes needs neither.
    virtual void BeginChanges() {}
    virtual void EndChanges() {}
};

}  // namespace evolve
