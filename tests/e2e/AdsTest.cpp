// The house ads through the real binary, in headless game time: the interstitial at every
// tenth counted click, both rewarded videos, a closed video, and the limited-time button.
#include <gtest/gtest.h>

#include <string>

#include "E2E.h"

namespace evolve::e2e {
namespace {

using nlohmann::json;

int64_t Coins(const json& snap) {
    return std::stoll(snap.at("prefs").at("coins").get<std::string>());
}

std::string Dump(const DataDir& dir, const std::string& name) {
    return "dump " + dir.File(name) + "\n";
}

TEST(Ads, EveryTenthCountedClickShowsOneInterstitial) {
    DataDir dir;
    // The shop button counts, its close button does not.
    std::string script = "pref-int adCounter 9\nwait 5\n";
    for (int round = 1; round <= 3; ++round) {
        int clicks = round == 1 ? 1 : 9;
        for (int i = 1; i < clicks; ++i)
            script += "click ShopButton\nframes 1\nclick CloseShop\nframes 1\n";
        // The tenth opens the shop under the interstitial: that closes first.
        std::string n = std::to_string(round);
        script += "click ShopButton\nframes 1\n" + Dump(dir, "round" + n + ".json") +
                  "click CloseInterstitial\nframes 1\nclick CloseShop\nframes 1\n" +
                  Dump(dir, "closed" + n + ".json") + "wait 1.5\n";
    }
    Result r = RunScript(dir, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        json shown = ReadJson(dir.File("round" + std::to_string(round) + ".json"));
        EXPECT_TRUE(Active(shown, "AdInterstitial"));
        EXPECT_EQ(Object(shown, "AdInterstitialMarkText").at("text"), "Ad");
        EXPECT_EQ(shown.at("prefs").at("adCounter"), 10 * round + 1);
        json closed = ReadJson(dir.File("closed" + std::to_string(round) + ".json"));
        EXPECT_FALSE(Active(closed, "AdInterstitial"));
        EXPECT_TRUE(Active(closed, "AdBanner"));
        EXPECT_EQ(closed.at("prefs").at("adCounter"), 10 * round + 1);
    }
}

// Ten level-1 objects ("cps" 10), the manager on with a one-hour cap, then an absence of 2 h 30
// min: 36000 coins on offer.
std::string Absence() {
    return "focus-lost\nframes 1\nclock 9000\nfocus-gained\nframes 2\n";
}

TEST(Ads, TheVideoCollectPaysOnceAfterTheVideoAndAClosedVideoPaysNothing) {
    DataDir dir;
    std::string script =
        "pref-int objectCount1 10\npref-int maxLevel 11\npref-int manager 1\n"
        "wait 5\n" +  // the main scene from about 3 s, its video a second later
        Absence() + Dump(dir, "offer.json") + "click DoubleBtn\nframes 1\n" +
        Dump(dir, "playing.json") + "wait 5.5\n" + Dump(dir, "paid.json") + "wait 1\n" + Absence() +
        Dump(dir, "offer2.json") + "click DoubleBtn\nwait 2\nclick CloseRewarded\nwait 6\n" +
        Dump(dir, "closed.json");
    Result r = RunScript(dir, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json offer = ReadJson(dir.File("offer.json"));
    ASSERT_TRUE(Active(offer, "ManagerMenu"));
    EXPECT_EQ(Object(offer, "DoubleBtn").at("interactable"), true);
    json playing = ReadJson(dir.File("playing.json"));
    EXPECT_TRUE(Active(playing, "AdRewarded"));
    EXPECT_EQ(Object(playing, "AdRewardedCounter").at("text"), "5");
    EXPECT_FALSE(Active(playing, "ManagerMenu"));
    // Paid once: the offer plus what the board earned meanwhile (ten coins each 3 s).
    json paid = ReadJson(dir.File("paid.json"));
    EXPECT_FALSE(Active(paid, "AdRewarded"));
    int64_t gained = Coins(paid) - Coins(offer);
    EXPECT_GE(gained, 36000);
    EXPECT_LE(gained, 36000 + 30);

    json offer2 = ReadJson(dir.File("offer2.json"));
    ASSERT_TRUE(Active(offer2, "ManagerMenu"));
    json closed = ReadJson(dir.File("closed.json"));
    EXPECT_FALSE(Active(closed, "AdRewarded"));
    EXPECT_LE(Coins(closed) - Coins(offer2), 40);
    EXPECT_NE(r.err.find("closed before its end; no reward"), std::string::npos) << r.err;
}

TEST(Ads, TheLimitedTimeButtonCountsDownThenItsVideoPaysThreeDiamondsOnce) {
    DataDir dir;
    // The first video is asked for when the main scene starts (about 3 s into the run) and
    // has loaded a second later; the button is offered 180 s after that (about 184.1 s) and
    // counts down for 180 s.
    std::string script =
        "pref-int diamonds 0\nwait 183.5\n" + Dump(dir, "hidden.json") + "wait 1\n" +
        Dump(dir, "offered.json") + "wait 1\n" + Dump(dir, "c179.json") + "wait 1\n" +
        Dump(dir, "c178.json") + "wait 177\n" + Dump(dir, "c1.json") + "wait 1\n" +
        Dump(dir, "c0.json") + "wait 181\n" + Dump(dir, "again.json") +
        "click LimitedTimeAdBtn\nframes 1\n" + Dump(dir, "video.json") + "wait 5.5\n" +
        Dump(dir, "paid.json") + "wait 400\n" + Dump(dir, "used.json");
    Result r = RunScript(dir, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct Step {
        const char* file;
        bool shown;
        const char* counter;
    };
    for (Step s : {Step{"hidden.json", false, "180"}, Step{"offered.json", true, "180"},
                   Step{"c179.json", true, "179"}, Step{"c178.json", true, "178"},
                   Step{"c1.json", true, "1"}, Step{"c0.json", false, "0"},
                   Step{"again.json", true, nullptr}}) {
        SCOPED_TRACE(s.file);
        json snap = ReadJson(dir.File(s.file));
        EXPECT_EQ(Active(snap, "LimitedTimeAdBtn"), s.shown);
        if (s.counter) {
            EXPECT_EQ(Object(snap, "Counter").at("text"), s.counter);
        }
    }
    json video = ReadJson(dir.File("video.json"));
    EXPECT_TRUE(Active(video, "AdRewarded"));
    EXPECT_FALSE(Active(video, "LimitedTimeAdBtn"));
    json paid = ReadJson(dir.File("paid.json"));
    EXPECT_EQ(paid.at("prefs").at("diamonds"), 3);
    // Used: it stays hidden for the rest of the scene, with the video loaded again.
    json used = ReadJson(dir.File("used.json"));
    EXPECT_FALSE(Active(used, "LimitedTimeAdBtn"));
    EXPECT_EQ(used.at("prefs").at("diamonds"), 3);
}

TEST(Ads, WithoutFillNothingShowsAndTheGameGoesOn) {
    DataDir dir;
    std::string script =
        "pref-int adCounter 9\npref-int diamonds 0\nwait 5\nclick ShopButton\n"
        "frames 2\nclick CloseShop\nwait 400\n" +
        Dump(dir, "s.json");
    Result r = RunScript(dir, script,
                         "--ads-fill 0 --ads-app-id test-app --ads-interstitial-id test-inter");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json s = ReadJson(dir.File("s.json"));
    for (const char* name : {"AdBanner", "AdInterstitial", "AdRewarded", "LimitedTimeAdBtn"})
        EXPECT_FALSE(Active(s, name)) << name;
    EXPECT_EQ(s.at("prefs").at("adCounter"), 11);
    // The ids are settings that the command line overrides.
    EXPECT_NE(r.err.find("ads: house ads ready for app test-app"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ads: no fill for test-inter"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace evolve::e2e
