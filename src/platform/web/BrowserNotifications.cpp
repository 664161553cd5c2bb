#include "platform/web/BrowserNotifications.h"

#include <emscripten.h>

#include <ctime>

#include "platform/Process.h"

namespace evolve {
namespace {

// clang-format off
EM_JS(void, evolve_reminders_clear, (), {
    for (const t of (Module.evolveReminders || [])) clearTimeout(t);
    Module.evolveReminders = [];
});

// The permission is asked for once, when the first reminder is set (the browser may wait for
// a gesture before it shows the question).
EM_JS(void, evolve_reminder_arm, (double delayMs, const char* title, const char* text), {
    if (typeof Notification === "undefined") return;
    const t = UTF8ToString(title), b = UTF8ToString(text);
    if (Notification.permission === "default" && !Module.evolveAsked) {
        Module.evolveAsked = true;
        try { Notification.requestPermission(); } catch (e) {}
    }
    // setTimeout holds 32-bit milliseconds: beyond about 24 days the page re-arms later.
    if (delayMs > 2147483000) return;
    Module.evolveReminders.push(setTimeout(() => {
        if (Notification.permission === "granted") new Notification(t, { body: b });
    }, Math.max(0, delayMs)));
});
// clang-format on

}  // namespace

// The schedule keeper never starts a program here (it runs without timers).
class BrowserNotifications::NoPrograms : public ProcessLauncher {
public:
    Result Run(const std::vector<std::string>&) override { return {}; }
    bool Start(const std::vector<std::string>&) override { return false; }
};

namespace {
SystemdNotificationOptions RecordOnly(SystemdNotificationOptions options) {
    options.timers = false;
    options.recordOnlyReason = "in the browser (shown only while the page is open)";
    return options;
}
}  // namespace

BrowserNotifications::BrowserNotifications(MainThreadPost post, SystemdNotificationOptions options)
    : launcher_(std::make_unique<NoPrograms>()),
      schedule_(*launcher_, std::move(post), RecordOnly(options)),
      now_(options.now) {
    Arm();
}

BrowserNotifications::~BrowserNotifications() {
    evolve_reminders_clear();
}

void BrowserNotifications::RegisterChannel(const NotificationChannel& channel) {
    schedule_.RegisterChannel(channel);
}

void BrowserNotifications::CancelAllDisplayed() {
    schedule_.CancelAllDisplayed();
    if (batchDepth_ == 0) Arm();
}

std::optional<int> BrowserNotifications::LastNotificationIntent() {
    return schedule_.LastNotificationIntent();
}

void BrowserNotifications::Cancel(int id) {
    schedule_.Cancel(id);
    if (batchDepth_ == 0) Arm();
}

void BrowserNotifications::Send(const Notification& notification, const std::string& channelId,
                                int id) {
    schedule_.Send(notification, channelId, id);
    if (batchDepth_ == 0) Arm();
}

std::vector<ScheduledReminder> BrowserNotifications::Scheduled() const {
    return schedule_.Scheduled();
}

void BrowserNotifications::SetFailureHandler(FailureHandler handler) {
    schedule_.SetFailureHandler(std::move(handler));
}

void BrowserNotifications::BeginChanges() {
    ++batchDepth_;
    schedule_.BeginChanges();
}

void BrowserNotifications::EndChanges() {
    if (batchDepth_ > 0) --batchDepth_;
    // Set again even when keeping the batch failed: the page shows what is scheduled now.
    try {
        schedule_.EndChanges();
    } catch (...) {
        if (batchDepth_ == 0) Arm();
        throw;
    }
    if (batchDepth_ == 0) Arm();
}

void BrowserNotifications::Arm() {
    evolve_reminders_clear();
    const int64_t now = now_ ? now_() : int64_t(std::time(nullptr));
    for (const ScheduledReminder& r : schedule_.Scheduled())
        if (r.fireTime > now)
            evolve_reminder_arm(double(r.fireTime - now) * 1000.0, r.title.c_str(), r.text.c_str());
}

}  // namespace evolve
