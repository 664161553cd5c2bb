// The promotion channel: the message rule, the play-time rule of the panel, the picture's
// download, checks and cache, and the yes button.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "OnlineFakes.h"
#include "engine/Art.h"
#include "engine/ui/Ui.h"
#include "platform/PeerText.h"
#include "platform/Settings.h"
#include "services/SocketHandler.h"
#include "support/FakePng.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace fs = std::filesystem;
namespace {

// Plays the server side of a promotion against the real handler, with fakes for the socket, HTTP
// client, PNG codec and address opener. The fixture registers these as engine services, then adds
// the handler and runs one frame so that it connects. A test sends one message on the fake line:
// its text fills the static promotion fields, the stored play time decides the panel, and the
// picture comes from the cache folder or from a prepared HTTP answer. Picture work runs on a
// worker thread and returns as main-thread tasks, so a test has to keep running frames until the
// result shows.
constexpr const char* kBase = "http://img.test/images/";

struct PromoWorld : TestWorld {
    Settings settings;
    FakeWebSocket ws;
    FakeHttp http;
    FakePng codec;
    FakeOpener opener;
    ArtLibrary art;
    // Declared after codec, so it is built after it and destroyed before it. Finished work is
    // posted to the engine's main thread and does not touch the scene from the worker.
    PictureWorker pictures{codec, [this](std::function<void()> t) {
                               engine.PostToMainThread(std::move(t));
                           }};
    SceneObject* panel = nullptr;
    SceneObject* name = nullptr;
    SceneObject* picture = nullptr;

    explicit PromoWorld(const std::string& dataDir, int playTime = 0,
                        const char* promoServer = "127.0.0.1:7999", const char* imageBase = kBase) {
        // These fields are static and outlive a world, so the values of the previous test are
        // wiped here. An adId of -1 then means that no promotion was taken.
        SocketHandler::gameName = SocketHandler::gameUrl = SocketHandler::gameImageUrl = "";
        SocketHandler::adId = -1;
        settings.dataDir = dataDir;
        settings.imageBase = imageBase;
        settings.promoServer = promoServer;
        engine.SetService(&settings);
        engine.SetService<WebSocketClient>(&ws);
        engine.SetService<HttpClient>(&http);
        engine.SetService<UrlOpener>(&opener);
        engine.SetService(&art);
        engine.SetService(&pictures);
        // A negative playTime leaves the key out of the store, which stands for a player who has
        // none yet.
        if (playTime >= 0) prefs.SetInt("timeSpentInGame", playTime);
        panel = engine.CreateObject("AdContainer");
        name = engine.CreateObject("AdGameName", panel);
        name->AddComponent<Text>();
        picture = engine.CreateObject("AdPicture", panel);
        picture->AddComponent<RawImage>();
        // Hidden from the start, so a panel found active later was activated by the handler.
        panel->SetActive(false);
        auto* s = engine.CreateObject("OnlineServices")->AddComponent<SocketHandler>();
        s->adContainer = panel;
        s->adGameName = name;
        s->imageToDisplay = picture;
        Frame();
    }
    ~PromoWorld() { engine.Shutdown(); }  // the handler leaves before the fakes it uses
    // at(0) throws when no connection was made; tests that expect none look at ws.lines directly.
    FakeWebSocket::Line& Line() { return *ws.lines.at(0); }
    SocketHandler& S() { return *engine.Find("OnlineServices")->GetComponent<SocketHandler>(); }
    // Frames until the picture work on the worker thread has landed (or two seconds passed).
    template <class Pred>
    bool FramesUntil(Pred done) {
        // A real-time limit, because the worker thread does not follow the engine's frame time.
        // The condition is tested before the clock, so a result that is already there counts even
        // after the limit.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            std::this_thread::yield();
        }
        return true;
    }
    void Promote(const std::string& message) {
        Line().Open();
        Line().Message(message);
    }
    const std::string& Shown() const { return picture->GetComponent<RawImage>()->texture; }
};

class TempDir {
public:
    TempDir() {
        // The process id keeps test processes running side by side apart, and the counter does so
        // for folders within one process. A folder left behind under a reused id is removed before
        // the new one is made.
        path_ = fs::temp_directory_path() /
                ("evolve-promo-" + std::to_string(::getpid()) + "-" + std::to_string(next_++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string Path() const { return path_.string(); }

private:
    fs::path path_;
    static inline int next_ = 0;
};

TEST(SocketHandler, ConnectsToTheStreamAndTakesTheFirstWellFormedMessageOnly) {
    struct Case {
        const char* message;
        bool taken;
        int id;
        const char* name;
        std::string image;
        const char* url;
    };
    // A message needs at least four pieces between '@' signs, the first a whole number that fits
    // an int. "-3@@@" passes with three empty pieces, so its picture address is the bare base.
    // "3@A@b" has three pieces, " 1" starts with a space and 99999999999 is above 2147483647; each
    // leaves the fields as the fixture reset them.
    const Case cases[] = {
        {"12@Puzzler@img/a.png@https://p.example/get", true, 12, "Puzzler",
         std::string(kBase) + "img/a.png", "https://p.example/get"},
        // Five or more pieces: the first four; "http" anywhere makes a full address.
        {"7@Racer@https://cdn.example/r.png@https://r.example@x@y", true, 7, "Racer",
         "https://cdn.example/r.png", "https://r.example"},
        {"-3@@@", true, -3, "", kBase, ""},
        {"3@A@b", false, -1, "", "", ""},
        {"x1@A@b@c", false, -1, "", "", ""},
        {" 1@A@b@c", false, -1, "", "", ""},
        {"99999999999@A@b@c", false, -1, "", "", ""},
        {"", false, -1, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        PromoWorld w(dir.Path());
        ASSERT_EQ(w.ws.lines.size(), 1u);
        EXPECT_EQ(w.Line().url, "ws://127.0.0.1:7999/api/stream");
        w.Promote(c.message);
        EXPECT_TRUE(w.Line().closed);  // the client closes after the first message
        EXPECT_EQ(SocketHandler::adId, c.id);
        EXPECT_EQ(SocketHandler::gameName, c.name);
        EXPECT_EQ(SocketHandler::gameImageUrl, c.image);
        EXPECT_EQ(SocketHandler::gameUrl, c.url);
        // After a refused message oneTimer stays false, yet the next call must still be turned
        // away, so this flag alone cannot be what blocks a second message.
        EXPECT_EQ(w.S().oneTimer, c.taken);
        // A second message is never taken, well formed or not.
        w.S().ShowAd("5@Other@o.png@https://o.example");
        EXPECT_EQ(SocketHandler::adId, c.id);
        EXPECT_TRUE(w.Line().sent.empty());  // the channel never sends
    }
}

TEST(SocketHandler, ThePanelShowsOnlyAboveThreeHundredSecondsOfPlay) {
    // The two sides of the limit: 300 itself is not enough.
    for (int stored : {300, 301}) {
        TempDir dir;
        PromoWorld w(dir.Path(), stored);
        w.Promote("1@Puzzler@p.png@https://p.example");
        w.Frames(2);
        EXPECT_EQ(w.panel->ActiveSelf(), stored > 300) << stored;
        if (stored > 300) {
            EXPECT_EQ(w.name->GetComponent<Text>()->GetText(), "Puzzler");
        }
    }
    // A promotion that waits shows once a focus loss lifts the stored time above 300.
    TempDir dir;
    // The 2.9 seconds count as 2 whole ones, so 299 becomes 301 and passes the limit. Rounding up
    // would store 302.
    PromoWorld w(dir.Path(), 299);
    w.frameTime = 0.1;
    w.Promote("1@Puzzler@p.png@https://p.example");
    w.engine.QueueFocus(true);
    w.Frame();
    w.Seconds(2.9);
    w.engine.QueueFocus(false);
    w.Frame();
    EXPECT_EQ(w.prefs.GetInt("timeSpentInGame"), 301);  // 2.9 s of focus add 2 s
    w.Frame();
    EXPECT_TRUE(w.panel->ActiveSelf());
}

TEST(SocketHandler, MissingPlayTimeStartsAtZero) {
    TempDir dir;
    // -1 makes the fixture skip the key, so the one found here was written by the handler in its
    // first frame.
    PromoWorld w(dir.Path(), -1);
    EXPECT_TRUE(w.prefs.HasKey("timeSpentInGame"));
    EXPECT_EQ(w.prefs.GetInt("timeSpentInGame"), 0);
}

TEST(SocketHandler, APictureIsShownAndCachedOnlyWhenItIsA2xxPngWithinBounds) {
    struct Case {
        const char* what;
        long status;
        std::string body;
        bool shown;
    };
    // Each refused row fails for its own reason: the 404 carries a good picture, so only the
    // status speaks against it. In the PNG format the first 24 bytes end right after width and
    // height, so the 10000 by 10000 body has its size to be judged by but no pixels. The last row
    // starts like a picture and stops after 40 bytes.
    const Case cases[] = {
        {"a picture", 200, FakePng::Make(4, 3), true},
        {"not found", 404, FakePng::Make(4, 3), false},
        {"an html page", 200, "<html><body>hello</body></html>", false},
        {"too large", 200, FakePng::Make(10000, 10000, 0).substr(0, 24), false},
        {"a cut-off picture", 200, FakePng::Make(4, 3).substr(0, 40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        PromoWorld w(dir.Path(), 400);
        LogCapture log;
        w.http.answers[std::string(kBase) + "p.png"] = {c.status, c.body};
        w.Promote("12@Puzzler@p.png@https://p.example");
        // The cache path is the game name as a folder, then name and number: game Puzzler with id
        // 12 gives Puzzler/Puzzler_12.png.
        std::string file = dir.Path() + "/Puzzler/Puzzler_12.png";
        if (c.shown) {
            // Waits for the save and not merely for the picture, because the file is checked right
            // afterwards.
            ASSERT_TRUE(w.FramesUntil([&] { return log.Contains({"save worked for:Puzzler_Puzzler"}); }));
            EXPECT_FALSE(w.Shown().empty());
            const TextureArt* t = w.art.Texture(w.Shown());
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->width, 4);
            EXPECT_TRUE(fs::exists(file));
            // A finished save leaves no partial file beside the picture.
            EXPECT_FALSE(fs::exists(file + ".part"));
        } else {
            ASSERT_TRUE(w.FramesUntil([&] { return log.Contains({"SocketHandler: "}); }));
            // Extra frames after the refusal was logged give a picture that slipped through time
            // to appear.
            w.Frames(3);
            EXPECT_TRUE(w.Shown().empty());
            EXPECT_FALSE(fs::exists(dir.Path() + "/Puzzler"));
        }
        ASSERT_EQ(w.http.asked.size(), 1u);
        // 4 << 20 is 4194304 bytes, the limit the handler passes along with the request.
        EXPECT_EQ(w.http.options[0].maxBodyBytes, size_t(4) << 20);
        EXPECT_TRUE(w.panel->ActiveSelf());  // the panel follows the play-time rule alone
    }
}

TEST(SocketHandler, TheCacheIsReadWithoutNetworkAndABadCacheFileCountsAsMissing) {
    TempDir dir;
    fs::create_directories(dir.Path() + "/Puzzler");
    std::string file = dir.Path() + "/Puzzler/Puzzler_12.png";
    {
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the handler can look for it.
        std::ofstream(file, std::ios::binary) << FakePng::Make(2, 2);
        PromoWorld w(dir.Path(), 400);
        w.Promote("12@Puzzler@p.png@https://p.example");
        ASSERT_TRUE(w.FramesUntil([&] { return !w.Shown().empty(); }));
        EXPECT_TRUE(w.http.asked.empty());
    }
    {
        // Seven bytes that are no picture: the handler logs the file as unusable, downloads once
        // and replaces it. The new picture is 5 by 5 where the first was 2 by 2, so the byte
        // comparison below cannot be met by an old file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "garbage";
        PromoWorld w(dir.Path(), 400);
        LogCapture log;
        w.http.answers[std::string(kBase) + "p.png"] = {200, FakePng::Make(5, 5)};
        w.Promote("12@Puzzler@p.png@https://p.example");
        ASSERT_TRUE(w.FramesUntil([&] { return log.Contains({"save worked for:"}); }));
        EXPECT_EQ(w.http.asked.size(), 1u);
        EXPECT_TRUE(log.Contains({"unusable"}));
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, FakePng::Make(5, 5));
    }
    {
        // A new number for the same game downloads again into the same folder.
        PromoWorld w(dir.Path(), 400);
        LogCapture log;
        w.http.answers[std::string(kBase) + "p.png"] = {200, FakePng::Make(5, 5)};
        // Only the number differs from the cached promotion, and it is part of the file name, so
        // Puzzler_12.png is no match and has to survive beside Puzzler_13.png.
        w.Promote("13@Puzzler@p.png@https://p.example");
        ASSERT_TRUE(w.FramesUntil([&] { return log.Contains({"save worked for:"}); }));
        EXPECT_TRUE(fs::exists(dir.Path() + "/Puzzler/Puzzler_13.png"));
        EXPECT_TRUE(fs::exists(file));
    }
}

TEST(SocketHandler, ANameThatCannotBeAFileNameShowsThePictureButKeepsNothing) {
    for (const char* name : {"", "..", ".", "a/b", "../up", "tab\there"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        // The data folder is a subfolder that does not exist yet. A name such as "../up" would
        // then land in the temporary folder itself, where the count below still finds it, and even
        // an empty data folder would be counted.
        PromoWorld w(dir.Path() + "/data", 400);
        w.http.answers[std::string(kBase) + "p.png"] = {200, FakePng::Make(2, 2)};
        w.Promote(std::string("4@") + name + "@p.png@https://p.example");
        ASSERT_TRUE(w.FramesUntil([&] { return !w.Shown().empty(); }));
        w.Frames(5);
        // Nothing was written anywhere: not in the data folder, not beside it.
        EXPECT_TRUE(std::distance(fs::recursive_directory_iterator(dir.Path()),
                                  fs::recursive_directory_iterator{}) == 0);
    }
}

TEST(SocketHandler, OnlyHttpPicturesAreFetchedAndTheYesButtonOpensTheAddress) {
    TempDir dir;
    PromoWorld w(dir.Path(), 400);
    LogCapture log;
    // The address contains "http" in its path, so it counts as a full address and gets no base in
    // front. Only the check of its scheme keeps it from being fetched.
    w.Promote("4@Game@file:///etc/http/passwd@https://store.example/game");
    w.Frames(3);
    EXPECT_TRUE(w.http.asked.empty());
    EXPECT_TRUE(log.Contains({"not http or https"}));
    w.S().OnYesClicked();
    ASSERT_EQ(w.opener.opened.size(), 1u);
    EXPECT_EQ(w.opener.opened[0], "https://store.example/game");
}

// Switched off in the settings: the start of the run says so once; here nothing is asked,
// nothing is said and the panel never shows.
TEST(SocketHandler, APromotionServerSwitchedOffIsNeverAskedAndTheComponentSaysNothing) {
    TempDir dir;
    // Starts before the world, because the handler already runs its first frame in the fixture's
    // constructor.
    LogCapture log;
    PromoWorld w(dir.Path(), 400, "");
    w.Frames(3);
    EXPECT_TRUE(w.ws.lines.empty());
    EXPECT_FALSE(log.Contains({"WebSocket"}));
    // 400 seconds are above the limit, so the panel stays hidden for lack of a promotion and not
    // for lack of play time.
    EXPECT_FALSE(w.panel->ActiveSelf());
}

TEST(SocketHandler, WithNoPictureBaseABarePictureNameIsNotFetched) {
    TempDir dir;
    PromoWorld w(dir.Path(), 400, "127.0.0.1:7999", "");
    LogCapture log;
    w.Promote("4@Game@game.png@https://store.example/game");
    w.Frames(3);
    EXPECT_EQ(SocketHandler::gameName, "Game");
    EXPECT_TRUE(w.panel->ActiveSelf());  // the promotion shows, without its picture
    EXPECT_TRUE(w.http.asked.empty());
    // A missing base is passed over quietly, unlike an address with a wrong scheme, which is
    // logged.
    EXPECT_FALSE(log.Contains({"not http or https"}));
}

TEST(SocketHandler, PeerTextIsCappedAndCleanWhereItIsLoggedAndWhereItIsDrawn) {
    TempDir dir;
    PromoWorld w(dir.Path(), 400);
    LogCapture log;
    w.Line().Open();
    w.Line().Message("1@Evil\x1b[2J\r\nname" + std::string(5000, 'x') + "@p@q");
    w.Line().handlers.onClose("bye\x07");
    bool said = false;
    for (const std::string& line : log.Lines()) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and fail
        // this check although they are no control characters.
        for (char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << line;
        if (line.find("socket said:") != std::string::npos) {
            said = true;
            EXPECT_LT(line.size(), 1000u);
        }
    }
    EXPECT_TRUE(said);
    EXPECT_TRUE(log.Contains({"websocket connected"}));
    // The panel draws a bounded, clean name (a 60,000-character one once cost a gigabyte).
    w.Frames(2);
    ASSERT_TRUE(w.panel->ActiveSelf());
    const std::string drawn = w.name->GetComponent<Text>()->GetText();
    // Escape, carriage return and line feed each become one space, which makes the visible start
    // 14 characters long. With 34 of the x's the name reaches its limit of 48, and three dots mark
    // the cut.
    EXPECT_EQ(drawn, "Evil [2J  name" + std::string(48 - 14, 'x') + "...");
    // Bytes that are not UTF-8 are drawn as replacement characters, whole.
    EXPECT_EQ(DrawableText("a\xff\xc3", 10), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    // The limit counts characters, not bytes: the two that are kept take three bytes.
    EXPECT_EQ(DrawableText("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t...");
    EXPECT_TRUE(log.Contains({"closed with:bye"}));
}

TEST(SocketHandler, LeavingClosesTheConnectionAndDetachesItsHandlers) {
    TempDir dir;
    PromoWorld w(dir.Path(), 400);
    // Taken before the handler goes, so the test can still play a server that sends too late.
    auto line = w.ws.lines[0];
    w.engine.Destroy(w.engine.Find("OnlineServices"));
    w.Frame();
    EXPECT_TRUE(line->destroyed);
    line->Message("1@Late@p.png@https://p.example");  // never reaches anything
    EXPECT_EQ(SocketHandler::adId, -1);
}

}  // namespace
}  // namespace evolve::test
