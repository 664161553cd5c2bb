#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"

namespace evolve {

class NotificationService;

// Keeps a week of daily reminders scheduled: on every pause change the seven reminders it made
// before are cancelled and seven new ones are set, one to seven days from that moment at the
// same clock time. There is one for the whole app, kept across scene loads; a copy in a later
// scene removes itself at creation.
class LocalNotificationManager : public Component {
    EVOLVE_COMPONENT(LocalNotificationManager)
public:
    // The one live manager (cleared when it leaves, so it never dangles).
    static LocalNotificationManager* instance;
    static constexpr const char* ChannelId = "tarnwickChannel";
    static constexpr int32_t NormalPuzzleNotificationId = 1111;
    static constexpr int kDays = 7;

    static constexpr const char* kTitle = "Time to evolve! ";
    static constexpr const char* kText = "Can you reach Pimble?";
    static constexpr const char* kScheduleFailed = "Bildirim kurulamadı: ";
    static constexpr const char* kServiceMissing = "Notification service is missing: ";

    void OnCreate() override;
    void OnPause(bool paused) override;
    void OnDestroy() override;

    // Registers the channel, clears the reminders already shown, checks the launch intent.
    void Initialize();
    // Bindable; no caller of its own besides the pause change.
    void RescheduleAllLocalNotifications();
    // Ids 1112 .. 1118, each whether still to come or already shown.
    void CancelNormalPuzzleNotifications();
    void SetNormalPuzzleNotifications();
    void ScheduleNotification(const std::string& title, const std::string& body,
                              int64_t deliveryTime, int32_t notificationId);
    void CheckLastNotificationIntent();

    // Local date and time plus days, at the same clock time (daylight saving included).
    static int64_t SameTimeDaysLater(int64_t epochSeconds, int days);

private:
    NotificationService& Service() const;
    int64_t Now() const;
};

}  // namespace evolve
