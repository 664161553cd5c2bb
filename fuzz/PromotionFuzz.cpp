// The promotion message comes from a server over the network. Whatever it says, the promoted
// game's picture is fetched over http or https only, its cache file stays inside the data
// folder, the yes button hands the desktop only an http or https address, and the log gets
// short lines without control characters.
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Art.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/ui/Ui.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/PreferenceStore.h"
#include "platform/Process.h"
#include "platform/Settings.h"
#include "platform/WebSocket.h"
#include "platform/XdgUrlOpener.h"
#include "services/SocketHandler.h"
#include "../tests/support/FakePng.h"

namespace {

namespace fs = std::filesystem;
using namespace evolve;

void Check(bool condition) {
    if (!condition) std::abort();
}

// http or https (a scheme is case-insensitive), then "//".
bool WebAddress(std::string_view url) {
    size_t colon = url.find("://");
    if (colon != 4 && colon != 5) return false;
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

// Every log line of one input, checked as it is written.
std::atomic<bool> gBadLine{false};
void CheckLine(std::string_view line) {
    if (line.size() > 2048) gBadLine = true;
    for (unsigned char c : line)
        if (c < 0x20 || c == 0x7f) gBadLine = true;
}

// The tests' stand-in picture format (a PNG header with real sides, then the pixels),
// counting its calls so the run can tell when the picture worker has nothing left to do.
class PlainCodec : public test::FakePng {
public:
    mutable std::atomic<int> calls{0};
    bool Decode(std::string_view png, Picture& out, std::string& error) const override {
        ++calls;
        return FakePng::Decode(png, out, error);
    }
    bool Encode(const Picture& p, std::string& png, std::string& error) const override {
        ++calls;
        return FakePng::Encode(p, png, error);
    }
};

// Answers any address with the picture at once, as a server that serves everything would.
class AnyHttp : public HttpClient {
public:
    std::vector<std::string> asked;
    std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions) override {
        asked.push_back(url);
        auto r = std::make_shared<HttpRequest>();
        r->result.ok = true;
        r->result.status = 200;
        r->result.body = PlainCodec::Make(2, 2);
        r->done = true;
        return r;
    }
};

// One connection that the run feeds by hand.
class OneSocket : public WebSocketClient {
public:
    WebSocketHandlers handlers;
    bool closed = false;
    class Connection : public WebSocketConnection {
    public:
        explicit Connection(OneSocket& owner) : owner_(owner) {}
        ~Connection() override { owner_.handlers = {}; }
        bool Send(std::string, std::function<void(bool)>) override { return false; }
        void Close() override { owner_.closed = true; }
        bool IsOpen() const override { return !owner_.closed; }

    private:
        OneSocket& owner_;
    };
    std::unique_ptr<WebSocketConnection> Connect(const std::string&, WebSocketHandlers h,
                                                 WebSocketOptions) override {
        handlers = std::move(h);
        return std::make_unique<Connection>(*this);
    }
};

class RecordingLauncher : public ProcessLauncher {
public:
    std::vector<std::vector<std::string>> started;
    Result Run(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        return {};
    }
    bool Start(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        return true;
    }
};

// Counts what the picture worker hands to the main thread, so the run can sleep until then
// instead of spinning frames.
struct Posts {
    std::mutex mutex;
    std::condition_variable posted;
    uint64_t count = 0;
    uint64_t Count() {
        std::lock_guard lock(mutex);
        return count;
    }
    void Note() {
        {
            std::lock_guard lock(mutex);
            ++count;
        }
        posted.notify_all();
    }
    void WaitBeyond(uint64_t seen) {
        std::unique_lock lock(mutex);
        posted.wait_for(lock, std::chrono::seconds(5), [&] { return count != seen; });
    }
};

fs::path Root() {
    static const fs::path root = [] {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                         : fs::temp_directory_path();
        return base / ("evolve-promotion-fuzz-" + std::to_string(::getpid()));
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        Log::SetQuiet(true);
        Log::SetCapture(CheckLine);
        return true;
    }();
    (void)setUp;
    const std::string message(reinterpret_cast<const char*>(data), size);
    const fs::path root = Root();
    const fs::path dataDir = root / "data";
    fs::remove_all(root);
    fs::create_directories(dataDir);
    gBadLine = false;
    SocketHandler::gameName = SocketHandler::gameUrl = SocketHandler::gameImageUrl = "";
    SocketHandler::adId = -1;

    {
        PreferenceStore prefs;
        prefs.SetInt("timeSpentInGame", SocketHandler::kMinPlaySeconds + 1);
        Engine engine(prefs, 1);
        Settings settings;
        settings.dataDir = dataDir.string();
        settings.imageBase = "http://127.0.0.1:7071/images/";
        settings.promoServer = "127.0.0.1:7071";
        OneSocket ws;
        AnyHttp http;
        PlainCodec codec;
        RecordingLauncher launcher;
        XdgUrlOpener opener(launcher);
        ArtLibrary art;
        Posts posts;
        PictureWorker pictures(codec, [&engine, &posts](std::function<void()> t) {
            engine.PostToMainThread(std::move(t));
            posts.Note();
        });
        engine.SetService(&settings);
        engine.SetService<WebSocketClient>(&ws);
        engine.SetService<HttpClient>(&http);
        engine.SetService<UrlOpener>(&opener);
        engine.SetService(&art);
        engine.SetService(&pictures);

        SceneObject* panel = engine.CreateObject("AdContainer");
        SceneObject* name = engine.CreateObject("AdGameName", panel);
        name->AddComponent<Text>();
        SceneObject* picture = engine.CreateObject("AdPicture", panel);
        picture->AddComponent<RawImage>();
        panel->SetActive(false);
        auto* handler = engine.CreateObject("OnlineServices")->AddComponent<SocketHandler>();
        handler->adContainer = panel;
        handler->adGameName = name;
        handler->imageToDisplay = picture;
        engine.RunFrame(1.0 / 60);

        if (ws.handlers.onOpen) ws.handlers.onOpen();
        if (ws.handlers.onMessage) ws.handlers.onMessage(message);
        // Frames until the picture work is over. A marker job goes through the worker behind
        // whatever was queued before it; two rounds in a row in which the codec was not
        // called mean that nothing is left in flight (a job queued during a round is decoded
        // before the next round's marker comes back).
        for (int round = 0, quiet = 0; round < 32 && quiet < 2; ++round) {
            int before = codec.calls;
            auto marker = pictures.Decode(std::string());
            for (int f = 0; f < 1000 && !marker->done; ++f) {
                uint64_t seen = posts.Count();
                engine.RunFrame(1.0 / 60);
                if (!marker->done) posts.WaitBeyond(seen);
            }
            Check(marker->done);
            for (int f = 0; f < 3; ++f) engine.RunFrame(1.0 / 60);
            quiet = codec.calls == before ? quiet + 1 : 0;
        }
        handler->OnYesClicked();

        for (const std::string& url : http.asked) Check(WebAddress(url));
        for (const auto& argv : launcher.started) {
            Check(argv.size() == 2 && argv[0] == "xdg-open");
            Check(WebAddress(argv[1]) && argv[1] == SocketHandler::gameUrl);
        }
        engine.Shutdown();
    }

    // The cache file is named after the game, one folder down, with no way out of the folder;
    // the only files are such pictures.
    const std::string cache =
        SocketHandler::CachePath(dataDir.string(), SocketHandler::gameName, SocketHandler::adId);
    if (!cache.empty()) {
        fs::path path(cache);
        Check(path.lexically_normal() == path);
        Check(path.parent_path().parent_path() == dataDir);
        Check(path.parent_path().filename() == SocketHandler::gameName);
    }
    for (const auto& e : fs::directory_iterator(root)) Check(e.path() == dataDir);
    for (const auto& e : fs::recursive_directory_iterator(dataDir)) {
        fs::path rel = fs::relative(e.path(), dataDir);
        auto parts = std::distance(rel.begin(), rel.end());
        if (e.is_directory()) {
            Check(parts == 1 && rel.string() == SocketHandler::gameName);
        } else {
            Check(parts == 2 && rel.begin()->string() == SocketHandler::gameName);
            Check(rel.filename().string() == SocketHandler::gameName + "_" +
                                                 std::to_string(SocketHandler::adId) + ".png");
        }
    }
    Check(!gBadLine);
    fs::remove_all(root);
    return 0;
}
