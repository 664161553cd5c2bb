/*
 * Replaces the daily reminders in one batch on the notification service at each pause change, and
 * sets the service up when the manager is created. Set-up registers the channel, clears what is
 * displayed and queries the last intent; the first reminders are scheduled only at the first pause
 * change. Service() throws when the engine has no service, so set-up and rescheduling catch
 * standard exceptions and log them.
 */
#include "app/LocalNotificationManager.h"

#include <ctime>

#include "engine/Engine.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Notifications.h"

namespace evolve {
namespace {

// A reschedule's changes, kept by the service as one. An operation that throws halfway
// still leaves the changes before it kept, as they were when each was kept on its own.
class ChangeBatch {
public:
    explicit ChangeBatch(NotificationService& service) : service_(service) {
        service_.BeginChanges();
    }
    // Without End(), as when a step threw, the batch is closed here. An exception leaving a
    // destructor would end the program, so a failure is only logged.
    ~ChangeBatch() {
        if (ended_) return;
        try {
            service_.EndChanges();
        } catch (const std::exception& e) {
            Log::Error(LocalNotificationManager::kScheduleFailed + std::string(e.what()));
        }
    }
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;
    void End() {
        // Set before the call: if EndChanges() throws, the destructor must not close the batch a
        // second time.
        ended_ = true;
        service_.EndChanges();
    }

private:
    NotificationService& service_;
    bool ended_ = false;
};

}  // namespace

LocalNotificationManager* LocalNotificationManager::instance = nullptr;

void LocalNotificationManager::OnCreate() {
    if (instance) {
        GetEngine().Destroy(&Object());
        return;
    }
    instance = this;
    GetEngine().KeepAcrossLoads(&Object());
    Initialize();
}

void LocalNotificationManager::OnDestroy() {
    // A copy being destroyed must not clear the pointer to the manager that stays.
    if (instance == this) instance = nullptr;
}

void LocalNotificationManager::OnPause(bool /*paused*/) {
    // Pausing and resuming both move the week forward.
    RescheduleAllLocalNotifications();
}

void LocalNotificationManager::Initialize() {
    try {
        NotificationService& service = Service();
        // Timer work that fails later (on the desktop's side) is reported like a failure here.
        service.SetFailureHandler(
            [](const std::string& message) { Log::Error(kScheduleFailed + message); });
        NotificationChannel channel;
        channel.id = ChannelId;
        channel.name = "Block Puzzle";
        channel.description = "Generic notifications.";
        channel.importance = 3;
        channel.canBypassDnd = false;
        channel.canShowBadge = false;
        channel.enableLights = false;
        channel.enableVibration = false;
        channel.lockScreenVisibility = 0;
        service.RegisterChannel(channel);
        service.CancelAllDisplayed();
    } catch (const std::exception& e) {
        Log::Error(kScheduleFailed + std::string(e.what()));
    }
    // Outside the try block, so the intent is still queried when registering the channel has
    // failed.
    CheckLastNotificationIntent();
}

void LocalNotificationManager::CheckLastNotificationIntent() {
    try {
        (void)Service().LastNotificationIntent();
    } catch (const std::exception& e) {
        Log::Error(kServiceMissing + std::string(e.what()));
    }
}

void LocalNotificationManager::RescheduleAllLocalNotifications() {
    try {
        ChangeBatch batch(Service());
        // Cancelling comes first because both loops use the same ids; the other way round would
        // remove the reminders just set.
        CancelNormalPuzzleNotifications();
        SetNormalPuzzleNotifications();
        batch.End();
    } catch (const std::exception& e) {
        Log::Error(kScheduleFailed + std::string(e.what()));
    }
}

void LocalNotificationManager::CancelNormalPuzzleNotifications() {
    NotificationService& service = Service();
    for (int d = 1; d <= kDays; ++d) service.Cancel(NormalPuzzleNotificationId + d);
}

void LocalNotificationManager::SetNormalPuzzleNotifications() {
    // A pause on Monday at 18:30 sets reminders for 18:30 from Tuesday (id 1112) to the next
    // Monday (id 1118).
    for (int d = 1; d <= kDays; ++d)
        ScheduleNotification(kTitle, kText, SameTimeDaysLater(Now(), d),
                             NormalPuzzleNotificationId + d);
}

void LocalNotificationManager::ScheduleNotification(const std::string& title,
                                                    const std::string& body, int64_t deliveryTime,
                                                    int32_t notificationId) {
    Notification n;
    n.title = title;
    n.text = body;
    n.smallIcon = "icon_small";
    n.largeIcon = "icon_large";
    n.fireTime = deliveryTime;
    Service().Send(n, ChannelId, notificationId);
}

int64_t LocalNotificationManager::SameTimeDaysLater(int64_t epochSeconds, int days) {
    std::time_t t = std::time_t(epochSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The day may run past the end of the month, as mktime carries it over: 30 January plus 3 is
    // day 33, which becomes 2 February.
    tm.tm_mday += days;
    tm.tm_isdst = -1;  // the clock time stays, whatever daylight saving does in between
    return int64_t(std::mktime(&tm));
}

// Throws instead of returning null, so callers use the result unchecked. The public cancel and
// schedule methods let that exception through to their caller.
NotificationService& LocalNotificationManager::Service() const {
    NotificationService* s = GetEngine().Service<NotificationService>();
    if (!s) throw NotificationError("no notification service on this platform");
    return *s;
}

int64_t LocalNotificationManager::Now() const {
    return GetEngine().Wall().Now();
}

}  // namespace evolve
