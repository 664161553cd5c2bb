#pragma once

#include <string>
#include <vector>

#include "platform/Notifications.h"

namespace evolve {

// The reminder schedule kept in the data folder (DATA_DIR/reminders.json), so that what is
// scheduled can be listed on any machine, with or without a desktop that shows it.
struct ReminderFile {
    std::vector<NotificationChannel> channels;
    std::vector<ScheduledReminder> reminders;  // by fire time, then id

    static std::string PathIn(const std::string& dataDir);
    // A missing file is an empty schedule. False with a one-line reason when the file cannot
    // be read or is not a schedule (nothing is changed then).
    bool Load(const std::string& path, std::string& error);
    // Writes a new file and moves it over the old one, so a crash never leaves half a file.
    bool Save(const std::string& path, std::string& error) const;
    // "1112 2025-12-24 00:00:00 Time to evolve! ": the id, the local fire time, the title.
    std::vector<std::string> Lines() const;
};

}  // namespace evolve
