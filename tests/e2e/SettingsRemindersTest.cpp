// The settings panel and the daily reminders as a script and a player see them, through the
// real binary.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2E.h"

namespace evolve::e2e {
namespace {

// The tests play a script through the real binary against a fresh data folder and judge the
// outcome from outside: the reminder tests start the binary again with --reminders and check the
// printed list, while the panel test reads the JSON dumps its script wrote. The folder is what one
// run hands to the next, so the order of the runs matters. Lines cuts the printed list into rows,
// and Count tells how often a message was logged.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Reminders, AHeadlessRunRecordsTheWeekAndTheListShowsIt) {
    DataDir dir;
    // Taken before the launch, so the fire times can be later than expected by the length of the
    // run but not earlier.
    const std::time_t before = std::time(nullptr);
    Result run = RunScript(dir, "wait 3.5\npause\nresume\nwait 0.2\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // No desktop timers from a headless run, and one line saying where the reminders went.
    EXPECT_EQ(Count(run.err, "Reminders:"), 1u) << run.err;
    EXPECT_NE(run.err.find("only recorded"), std::string::npos) << run.err;

    Result list = RunEvolve("--data-dir " + dir.Path() + " --reminders");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    std::vector<std::string> lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 7u) << list.out;
    for (int day = 1; day <= 7; ++day) {
        const std::string& line = lines[size_t(day - 1)];
        SCOPED_TRACE(line);
        // An id and a space (5), a 19-character time and a space (20), then the text with its
        // trailing space (16). Asserted first because the substr calls below rely on this length.
        ASSERT_EQ(line.size(), 5u + 20u + 16u);
        EXPECT_EQ(line.substr(0, 5), std::to_string(1111 + day) + " ");
        EXPECT_EQ(line.substr(25), "Time to evolve! ");
        // The local fire time: the day's date at the clock time of the run.
        std::tm tm{};
        ASSERT_NE(strptime(line.substr(5, 19).c_str(), "%Y-%m-%d %H:%M:%S", &tm), nullptr);
        // With -1 mktime works out daylight saving for the date itself. Keeping today's flag could
        // shift the result by an hour when the clocks change during the week.
        tm.tm_isdst = -1;
        std::tm expected{};
        std::time_t t = before;
        localtime_r(&t, &expected);
        // mktime carries an overflowing day into the next month: a run on 31 January with day 3
        // gives 34, which is 3 February. Adding calendar days, not 86400 seconds, keeps the clock
        // time.
        expected.tm_mday += day;
        expected.tm_isdst = -1;
        EXPECT_NEAR(double(std::mktime(&tm)), double(std::mktime(&expected)), 60.0);
    }

    // A folder with no schedule says so and lists nothing.
    DataDir empty;
    Result none = RunEvolve("--data-dir " + empty.Path() + " --reminders");
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no reminders scheduled"), std::string::npos) << none.err;
}

TEST(Reminders, ADamagedScheduleIsNamedAndTheGameStillStarts) {
    DataDir dir;
    std::ofstream(dir.File("reminders.json")) << "{\"channels\": [], \"reminders\": [{\"id\": ";
    Result list = RunEvolve("--data-dir " + dir.Path() + " --reminders");
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_NE(list.err.find("reminders.json is not a reminder schedule"), std::string::npos)
        << list.err;

    // The listing came first on purpose: it left the damaged file in place, so this launch still
    // meets it.
    Result run = RunScript(dir, "wait 3.5\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("starting an empty schedule"), std::string::npos) << run.err;
    Result again = RunEvolve("--data-dir " + dir.Path() + " --reminders");
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(Lines(again.out).size(), 7u) << "the quit reschedules the week";
}

TEST(SettingsPanel, TheSnapshotShowsTheMusicAndTheTogglesFollowingTheStore) {
    DataDir dir;
    auto dump = [&](const char* name) { return "dump " + dir.File(name) + "\n"; };
    // The first click takes music from 1 to 0. The stored values are then set to 2, neither on nor
    // off, and a click on each button must leave them at 2 with the "off" sprites showing.
    Result r = RunScript(dir, "wait 3.5\n" + dump("start.json") +
                                  "click SettingsButton\n"
                                  "click MusicBtn\n"
                                  "frames 1\n" +
                                  dump("off.json") +
                                  "pref-int music 2\n"
                                  "pref-int sound 2\n"
                                  "frames 1\n"
                                  "click MusicBtn\n"
                                  "click SoundBtn\n"
                                  "frames 1\n" +
                                  dump("odd.json"));
    ASSERT_EQ(r.exitCode, 0) << r.err;

    struct Expect {
        const char* dump;
        bool playing;
        const char* musicSprite;
        const char* soundSprite;
        int music, sound;
    };
    const Expect cases[] = {
        {"start.json", true, "music_on", "sound_on", 1, 1},
        {"off.json", false, "music_off", "sound_on", 0, 1},
        {"odd.json", false, "music_off", "sound_off", 2, 2},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.dump);
        nlohmann::json s = ReadJson(dir.File(c.dump));
        nlohmann::json settings = Object(s, "Settings");
        // Checked first because operator[] on a non-const json object would quietly add a null for
        // a missing key.
        ASSERT_TRUE(settings.contains("audio")) << settings.dump();
        EXPECT_EQ(settings["audio"]["clip"], "music");
        EXPECT_EQ(settings["audio"]["playing"], c.playing);
        EXPECT_EQ(Object(s, "MusicBtn")["sprite"], c.musicSprite);
        EXPECT_EQ(Object(s, "SoundBtn")["sprite"], c.soundSprite);
        EXPECT_EQ(s["prefs"]["music"], c.music);
        EXPECT_EQ(s["prefs"]["sound"], c.sound);
    }
}

}  // namespace
}  // namespace evolve::e2e
