/*
 * Turns the channels and reminders into one JSON document on disk and back. Load builds both lists
 * aside and puts them in place only once the whole document has been read; Save writes a temporary
 * file and renames it over the target. Load sorts the reminders, but Save and Lines take them as
 * they stand, so code that inserts one must keep the order itself.
 */
#include "platform/ReminderFile.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Clock.h"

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

// Only the id is required: without it at() throws, and Load reports the file as unusable. Other
// keys may be absent and take the default given here, but one with a value of the wrong type still
// throws.
NotificationChannel ChannelFrom(const json& j) {
    NotificationChannel c;
    c.id = j.at("id").get<std::string>();
    c.name = j.value("name", "");
    c.description = j.value("description", "");
    c.importance = j.value("importance", 3);
    c.canBypassDnd = j.value("canBypassDnd", false);
    c.canShowBadge = j.value("canShowBadge", false);
    c.enableLights = j.value("enableLights", false);
    c.enableVibration = j.value("enableVibration", false);
    c.lockScreenVisibility = j.value("lockScreenVisibility", 0);
    c.vibrationPattern = j.value("vibrationPattern", std::vector<int64_t>{});
    return c;
}

}  // namespace

std::string ReminderFile::PathIn(const std::string& dataDir) {
    return (fs::path(dataDir) / "reminders.json").string();
}

bool ReminderFile::Load(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        channels.clear();
        reminders.clear();
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // Asking for one byte more than the limit shows an oversized file without asking for its size
    // first: 1048576 bytes pass, 1048577 do not.
    std::string text(kMaxFileBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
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
            s.id = r.at("id").get<int>();
            s.fireTime = r.at("fireTime").get<int64_t>();
            s.title = r.at("title").get<std::string>();
            s.text = r.value("text", "");
            s.channel = r.value("channel", "");
            rs.push_back(std::move(s));
        }
        // The id settles equal times, so reminder 12 at time 500 comes before 15 at 500, and both
        // before 3 at 600.
        std::sort(rs.begin(), rs.end(), [](const ScheduledReminder& a, const ScheduledReminder& b) {
            return a.fireTime != b.fireTime ? a.fireTime < b.fireTime : a.id < b.id;
        });
        // Nothing after this point can fail, so an error while parsing leaves the earlier schedule
        // whole.
        channels = std::move(cs);
        reminders = std::move(rs);
        return true;
    } catch (const json::exception& e) {
        error = path + " is not a reminder schedule (" + e.what() + ")";
        return false;
    }
}

bool ReminderFile::Save(const std::string& path, std::string& error) const {
    json cs = json::array();
    for (const NotificationChannel& c : channels) cs.push_back(ChannelJson(c));
    json rs = json::array();
    // fireTimeLocal is there for people reading the file; Load ignores it and goes by fireTime.
    for (const ScheduledReminder& r : reminders)
        rs.push_back({{"id", r.id},
                      {"fireTime", r.fireTime},
                      {"fireTimeLocal", WallClock::LocalText(r.fireTime)},
                      {"title", r.title},
                      {"text", r.text},
                      {"channel", r.channel}});
    json root = {{"channels", cs}, {"reminders", rs}};
    // By default dump throws on text that is not valid UTF-8; with replace, the bad bytes become a
    // replacement character and the save goes on.
    std::string text = root.dump(1, ' ', false, json::error_handler_t::replace) + "\n";

    std::error_code ec;
    fs::path target(path);
    // The result is not tested here because without the folder the temporary file cannot be
    // opened, and that is reported below.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Unique per process: two games on one data folder never write the same temporary file.
    std::string temp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushed before the test because a full disk may show only when the buffered bytes are
        // written out.
        out.flush();
        if (!out) {
            error = "cannot write " + temp;
            fs::remove(temp, ec);
            return false;
        }
    }
    // The stream is closed by now, and the temporary file sits beside the target, since a rename
    // cannot cross file systems.
    fs::rename(temp, target, ec);
    if (ec) {
        // The message is built before remove, which reuses ec and would overwrite the reason.
        error = "cannot replace " + path + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

std::vector<std::string> ReminderFile::Lines() const {
    std::vector<std::string> lines;
    for (const ScheduledReminder& r : reminders)
        lines.push_back(std::to_string(r.id) + " " + WallClock::LocalText(r.fireTime) + " " +
                        r.title);
    return lines;
}

}  // namespace evolve
