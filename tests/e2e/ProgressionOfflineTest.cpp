// Offline earnings through the real binary: focus events, the script's wall clock, and a quit
// followed by a relaunch.
#include <gtest/gtest.h>

#include <ctime>

#include "E2E.h"

namespace evolve::e2e {
namespace {

using nlohmann::json;

int64_t Coins(const json& snap) {
    return std::stoll(snap.at("prefs").at("coins").get<std::string>());
}

// Ten level-1 objects on the board: "cps" is 10 from the first fixed step on. The manager is
// on from level 11.
std::string BoardWithManager(int cap) {
    return "pref-int objectCount1 10\npref-int maxLevel 11\npref-int manager " +
           std::to_string(cap) + "\nwait 4\n";
}

std::string Away(int64_t seconds) {
    return "focus-lost\nframes 1\nclock " + std::to_string(seconds) + "\nfocus-gained\nframes 2\n";
}

TEST(ProgressionOffline, AnAbsenceIsOfferedUpToTheCapAndCollectedOnce) {
    struct Case {
        int cap;
        int64_t away;
        int64_t offered;
        const char* text;
    };
    const Case cases[] = {
        {1, 2 * 3600 + 30 * 60, 36000, "36 K"},         // whole hours above the cap: the cap
        {1, 1 * 3600 + 30 * 60, 54000, "54 K"},         // minutes count below it
        {120, 3 * 86400 + 5 * 60, 2595000, "2.595 M"},  // days count in hours
    };
    for (const Case& c : cases) {
        DataDir dir;
        std::string script = BoardWithManager(c.cap) + Away(c.away) + "dump " +
                             dir.File("offer.json") + "\nclick CollectButton\ndump " +
                             dir.File("paid.json") + "\n" + Away(0) + "dump " +
                             dir.File("again.json") + "\n";
        // No ad fills: the video collect is not offered (the ads tests play the video).
        Result r = RunScript(dir, script, "--ads-fill 0");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        json offer = ReadJson(dir.File("offer.json"));
        json paid = ReadJson(dir.File("paid.json"));
        json again = ReadJson(dir.File("again.json"));
        SCOPED_TRACE(c.away);
        EXPECT_EQ(Object(offer, "ManagerMenu").at("active"), true);
        EXPECT_EQ(Object(offer, "ManagerBGTrans").at("active"), true);
        EXPECT_EQ(Object(offer, "EarnedText").at("text"), c.text);
        EXPECT_EQ(Object(offer, "DoubleBtn").at("interactable"), false);
        EXPECT_EQ(offer.at("prefs").at("managerWorked"), 1);
        EXPECT_EQ(offer.at("prefs").at("quitDt"), "");
        // The board keeps earning a coin per object every three seconds meanwhile.
        int64_t gained = Coins(paid) - Coins(offer);
        EXPECT_GE(gained, c.offered);
        EXPECT_LE(gained, c.offered + 10);
        EXPECT_EQ(Object(paid, "ManagerMenu").at("active"), false);
        EXPECT_EQ(Object(again, "ManagerMenu").at("active"), false);
        EXPECT_LE(Coins(again) - Coins(paid), 10);
    }
}

TEST(ProgressionOffline, UnderFiveMinutesIsCarriedOverToTheNextOffer) {
    DataDir dir;
    std::string script = BoardWithManager(1) + Away(3 * 60) + "dump " + dir.File("short.json") +
                         "\n" + Away(10 * 60) + "dump " + dir.File("long.json") + "\n";
    Result r = RunScript(dir, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json shortAway = ReadJson(dir.File("short.json"));
    EXPECT_EQ(Object(shortAway, "ManagerMenu").at("active"), false);
    EXPECT_EQ(shortAway.at("prefs").at("managerWorked"), 1);
    json longAway = ReadJson(dir.File("long.json"));
    EXPECT_EQ(Object(longAway, "ManagerMenu").at("active"), true);
    EXPECT_EQ(Object(longAway, "EarnedText").at("text"), "7800");  // 1800 + 6000
}

TEST(ProgressionOffline, TheTimeTheGameWasClosedIsPaidAtTheNextLaunch) {
    DataDir dir;
    Result first = RunScript(dir, BoardWithManager(24) + "quit\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    auto prefs = ReadPrefs(dir);
    ASSERT_EQ(std::get<long long>(prefs.at("managerWorked")), 0);
    ASSERT_EQ(std::get<std::string>(prefs.at("quitDt")).size(), 19u);
    ASSERT_EQ(std::get<long long>(prefs.at("objectCount1")), 10);

    // Two hours earlier, in the one local text form.
    std::time_t t = std::time(nullptr) - 2 * 3600;
    std::tm tm{};
    localtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    Result second = RunScript(dir, std::string("pref-string quitDt ") + when + "\nwait 4\ndump " +
                                       dir.File("s.json") + "\n");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    json s = ReadJson(dir.File("s.json"));
    EXPECT_EQ(Object(s, "ManagerMenu").at("active"), true);
    EXPECT_EQ(Object(s, "EarnedText").at("text"), "72 K");
    EXPECT_EQ(s.at("prefs").at("managerWorked"), 1);
}

}  // namespace
}  // namespace evolve::e2e
