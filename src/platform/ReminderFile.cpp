#include "platform/ReminderFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/Clock.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"

namespace evolve {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr size_t kMaxFileBytes = 1 << 20;  // a week of reminders is a few hundred bytes

json ChannelJson(const NotificationChannel& c) {
    return {{"id", c.id},
            {"name", c.name},
            {"description", c.description},
            {"importance", c.importance},
            {"canBypassDnd", c.canBypassDnd},
            {"canShowBadge", c.canShowBadge},
            {"enableLights", c.enableLights},
            {"enableVibration", c.enableVibration},
            {"lockScreenVisibility", c.lockScreenVisibility},
            {"vibrationPattern", c.vibrationPattern}};
}

// Fire times the calendar can print: 1970 up to the end of the year 9999.
constexpr int64_t kLastFireTime = 253402300799;

struct BadValue {
    std::string what;
};

// A whole number in [lo, hi], or BadValue naming it. json's own get<int>() casts a float such
// as 1e300 (or 2^64, which it reads as one) to an integer, with no defined result.
int64_t WholeIn(const json& j, const char* name, int64_t lo, int64_t hi) {
    const std::string shown = "\"" + std::string(name) + "\": " + Log::Sanitize(j.dump(), 40);
    if (j.is_number_unsigned()) {
        const uint64_t v = j.get<uint64_t>();
        if (v <= uint64_t(std::numeric_limits<int64_t>::max()) && int64_t(v) <= hi &&
            int64_t(v) >= lo)
            return int64_t(v);
    } else if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        if (v >= lo && v <= hi) return v;
    }
    throw BadValue{shown + " is not a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi)};
}

int64_t MemberIn(const json& j, const char* name, int64_t fallback, int64_t lo, int64_t hi) {
    auto it = j.find(name);
    return it == j.end() ? fallback : WholeIn(*it, name, lo, hi);
}

constexpr int64_t kIntLo = std::numeric_limits<int>::min();
constexpr int64_t kIntHi = std::numeric_limits<int>::max();

NotificationChannel ChannelFrom(const json& j) {
    NotificationChannel c;
    c.id = j.at("id").get<std::string>();
    c.name = j.value("name", "");
    c.description = j.value("description", "");
    c.importance = int(MemberIn(j, "importance", 3, kIntLo, kIntHi));
    c.canBypassDnd = j.value("canBypassDnd", false);
    c.canShowBadge = j.value("canShowBadge", false);
    c.enableLights = j.value("enableLights", false);
    c.enableVibration = j.value("enableVibration", false);
    c.lockScreenVisibility = int(MemberIn(j, "lockScreenVisibility", 0, kIntLo, kIntHi));
    if (auto it = j.find("vibrationPattern"); it != j.end()) {
        for (const json& v : it->get_ref<const json::array_t&>())
            c.vibrationPattern.push_back(WholeIn(v, "vibrationPattern", 0, kIntHi));
    }
    return c;
}

}  // namespace

std::string ReminderFile::PathIn(const std::string& dataDir) {
    return (fs::path(dataDir) / "reminders.json").string();
}

bool ReminderFile::Load(const std::string& path, std::string& error) {
    // Read without following a link planted in its place, and never opened when it is not a
    // regular file: a FIFO there would hang the start (and --reminders) for good.
    const fs::path file(path);
    std::string text;
    DataFolder folder = DataFolder::Open(
        file.has_parent_path() ? file.parent_path().string() : std::string("."), false, error);
    DataFolder::ReadResult read = DataFolder::ReadResult::Missing;
    if (folder.IsOpen())
        read = folder.Read(file.filename().string(), kMaxFileBytes + 1, text, error);
    if (read == DataFolder::ReadResult::Missing) {
        error.clear();
        channels.clear();
        reminders.clear();
        return true;
    }
    if (read != DataFolder::ReadResult::Ok) return false;
    if (text.size() > kMaxFileBytes) {
        error = path + " is larger than 1 MiB";
        return false;
    }
    try {
        json root = json::parse(text);
        std::vector<NotificationChannel> cs;
        for (const json& c : root.at("channels")) cs.push_back(ChannelFrom(c));
        std::vector<ScheduledReminder> rs;
        for (const json& r : root.at("reminders")) {
            ScheduledReminder s;
            s.id = int(WholeIn(r.at("id"), "id", kIntLo, kIntHi));
            s.fireTime = WholeIn(r.at("fireTime"), "fireTime", 0, kLastFireTime);
            s.title = r.at("title").get<std::string>();
            s.text = r.value("text", "");
            s.channel = r.value("channel", "");
            rs.push_back(std::move(s));
        }
        std::sort(rs.begin(), rs.end(), [](const ScheduledReminder& a, const ScheduledReminder& b) {
            return a.fireTime != b.fireTime ? a.fireTime < b.fireTime : a.id < b.id;
        });
        channels = std::move(cs);
        reminders = std::move(rs);
        return true;
    } catch (const json::exception& e) {
        error = path + " is not a reminder schedule (" + e.what() + ")";
        return false;
    } catch (const BadValue& bad) {
        error = path + " is not a reminder schedule (" + bad.what + ")";
        return false;
    }
}

bool ReminderFile::Save(const std::string& path, std::string& error) const {
    json cs = json::array();
    for (const NotificationChannel& c : channels) cs.push_back(ChannelJson(c));
    json rs = json::array();
    for (const ScheduledReminder& r : reminders)
        rs.push_back({{"id", r.id},
                      {"fireTime", r.fireTime},
                      {"fireTimeLocal", WallClock::LocalText(r.fireTime)},
                      {"title", r.title},
                      {"text", r.text},
                      {"channel", r.channel}});
    json root = {{"channels", cs}, {"reminders", rs}};
    std::string text = root.dump(1, ' ', false, json::error_handler_t::replace) + "\n";

    // Replaced whole through a temporary file: a crash never leaves half a file, and a link
    // planted in its place is replaced, never written through.
    const fs::path file(path);
    DataFolder folder = DataFolder::Open(
        file.has_parent_path() ? file.parent_path().string() : std::string("."), true, error);
    // The schedule is stored again at every change the game asks for, and most starts ask
    // for one that changes nothing (the channel registered again): a file that already
    // holds the text is left as it is, since replacing it costs the disk a flush.
    if (!folder.IsOpen()) return false;
    const std::string name = file.filename().string();
    return folder.Holds(name, text) || folder.Write(name, text, error);
}

std::vector<std::string> ReminderFile::Lines() const {
    std::vector<std::string> lines;
    for (const ScheduledReminder& r : reminders)
        // The title goes to a terminal: no escape sequence, bell or carriage return from the
        // file reaches it.
        lines.push_back(std::to_string(r.id) + " " + WallClock::LocalText(r.fireTime) + " " +
                        Log::Sanitize(r.title, 200));
    return lines;
}

}  // namespace evolve
