#pragma once

#include <memory>

#include "platform/Notifications.h"
#include "platform/SystemdNotifications.h"

namespace evolve {

// Reminders in the browser: the same schedule as the desktop's, kept and listable in the data
// folder (the schedule keeping is the desktop's, run without timers), shown with the browser's
// Notification permission while the page is open. A closed tab shows nothing: no page runs
// then, and a plain static page has no push service to wake it.
class BrowserNotifications : public NotificationService {
public:
    BrowserNotifications(MainThreadPost post, SystemdNotificationOptions options);
    ~BrowserNotifications() override;

    void RegisterChannel(const NotificationChannel& channel) override;
    void CancelAllDisplayed() override;
    std::optional<int> LastNotificationIntent() override;
    void Cancel(int id) override;
    void Send(const Notification& notification, const std::string& channelId, int id) override;
    std::vector<ScheduledReminder> Scheduled() const override;
    void SetFailureHandler(FailureHandler handler) override;
    // The page's timers are set again once, when the batch ends.
    void BeginChanges() override;
    void EndChanges() override;

private:
    // Sets the page's timers to what is scheduled now.
    void Arm();

    class NoPrograms;
    std::unique_ptr<NoPrograms> launcher_;
    SystemdNotifications schedule_;
    std::function<int64_t()> now_;
    int batchDepth_ = 0;
};

}  // namespace evolve
