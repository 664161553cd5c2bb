/*
 * Receives one promotion over a WebSocket stream, shows it in a panel with its picture, and adds
 * up the play time that decides when the panel may open. A message goes through Pieces into
 * ShowAd, which fills the static promotion fields and raises two flags; OnFrame acts on each flag
 * once, on the main thread. The picture comes from the disk cache if it can be read there,
 * otherwise it is downloaded, decoded, displayed and then saved. Failures along the picture path
 * are logged and leave the panel without a picture. OnDestroy drops the connection and cancels
 * what is still being fetched or decoded.
 */
#include "services/SocketHandler.h"

#include <charconv>
#include <filesystem>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/Art.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/ui/Ui.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/PeerText.h"
#include "platform/Picture.h"
#include "platform/PreferenceStore.h"
#include "platform/Settings.h"
#include "services/PromotionStream.h"
#include "platform/UrlOpener.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

// Cuts at every '@' and keeps empty pieces, so "7@Foo@@u" gives "7", "Foo", "" and "u", and an
// empty message gives one empty piece. The pieces are views into the message, which must outlive
// them.
std::vector<std::string_view> Pieces(std::string_view message) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        size_t at = message.find('@', start);
        pieces.push_back(message.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return pieces;
        start = at + 1;
    }
}

// Takes the whole text or nothing: "12x" fails the end check, and a number outside 32 bits fails
// through ec. A leading minus is accepted; a plus sign or a space is not.
bool ParseInt32(std::string_view text, int32_t& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Waits until a shared job is done. g++ 12 mis-destroys the captures of a lambda written
// inside a co_await operand (the shared state loses a reference), so the wait is built here,
// outside the routine.
template <class Job>
Until Finished(std::shared_ptr<Job> job) {
    // The predicate holds its own reference, so the job stays alive during the wait even if the
    // member that also points to it is given another job.
    return Until{[job = std::move(job)] { return job->done; }};
}

bool HttpAddress(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

// Only the scene references are carried over. The connection, the flags, the focus time and the
// running jobs start at their defaults, and OnCreate sets up the copy.
SocketHandler::SocketHandler(const SocketHandler& other)
    : Component(other),
      adContainer(other.adContainer),
      adGameName(other.adGameName),
      imageToDisplay(other.imageToDisplay) {}

// Name "Foo" with id 7 gives "Foo/Foo_7.png". The name comes from the server and becomes both a
// folder and part of a file name, so both path parts are checked.
std::string SocketHandler::CacheName(const std::string& name, int32_t id) {
    std::string file = name + "_" + std::to_string(id) + ".png";
    if (!SafeFileName(name) || !SafeFileName(file)) return {};
    return name + "/" + file;
}

std::string SocketHandler::CachePath(const std::string& dataDir, const std::string& name,
                                     int32_t id) {
    std::string relative = CacheName(name, id);
    // Without the check for an empty data folder the result would begin with "/" and point at the
    // root of the disk.
    if (dataDir.empty() || relative.empty()) return {};
    return dataDir + "/" + relative;
}

void SocketHandler::OnCreate() {
    PreferenceStore& prefs = Prefs();
    if (!prefs.HasKey(keys::kTimeSpentInGame)) prefs.SetInt(keys::kTimeSpentInGame, 0);
    // The first stretch of play counts from creation, since a focus gain need not come before the
    // first focus loss.
    timeInGame = float(GetEngine().Time().time);
    ws = ConnectPromotionStream(*this);
    // Switched off in the settings: said once at start, and the panel never shows.
    if (!ws && !PromotionServerOff(GetEngine())) {
        Log::Warn("SocketHandler: no WebSocket client; no promotion in this run");
    }
    Log::Info("time spent:" + std::to_string(prefs.GetInt(keys::kTimeSpentInGame)));
    // Arms ShowAd for exactly one message; until this is set, ShowAd ignores what it is given.
    showAd = true;
}

void SocketHandler::OnDestroy() {
    ws.reset();  // closes the socket; its handlers never run again
    if (download_) download_->Cancel();
    if (job_) job_->Cancel();
    // A save in flight finishes on the worker; only its log line is lost.
}

void SocketHandler::OnOpenHandler() {
    Log::Info("websocket connected");
}

void SocketHandler::OnMessageHandler(const std::string& message) {
    Log::Info("socket said:" + Log::Sanitize(message));
    // One message is all this connection is for. A further one that still arrives is dropped by
    // the showAd flag.
    if (ws) ws->Close();
    ShowAd(message);
}

void SocketHandler::OnCloseHandler(const std::string& reason) {
    Log::Info("closed with:" + Log::Sanitize(reason));
}

void SocketHandler::OnErrorHandler(const std::string& error) {
    Log::PlainError("*Error:" + Log::Sanitize(error));
}

void SocketHandler::ShowAd(std::string_view message) {
    if (!showAd) return;
    // Cleared before the message is checked, so a malformed message uses up the turn as well.
    showAd = false;
    std::vector<std::string_view> pieces = Pieces(message);
    int32_t id = 0;
    if (pieces.size() < 4) {
        Log::Warn("SocketHandler: a promotion needs four pieces, got " +
                  std::to_string(pieces.size()) + "; nothing shown");
        return;
    }
    // Both checks come before the first assignment to the static fields, so a refused message
    // leaves an earlier promotion whole instead of mixing the two.
    if (!ParseInt32(pieces[0], id)) {
        Log::Warn("SocketHandler: promotion number '" + Log::Sanitize(pieces[0], 64) +
                  "' is not a number; nothing shown");
        return;
    }
    adId = id;
    gameName = std::string(pieces[1]);
    // With no picture base, a bare picture name has nowhere to come from: no download.
    const std::string& imageBase = SettingsOf(GetEngine()).imageBase;
    // This only tells an address from a bare name; loadBgImage checks the scheme before it
    // downloads. A bare name is joined to the base as it is, so the base must bring its own
    // trailing slash.
    if (pieces[2].find("http") != std::string_view::npos)
        gameImageUrl = std::string(pieces[2]);
    else
        gameImageUrl = imageBase.empty() ? std::string() : imageBase + std::string(pieces[2]);
    gameUrl = std::string(pieces[3]);
    // The two flags are independent: the picture is fetched on the next frame, while the panel may
    // wait much longer for enough play time.
    startCorout = true;
    oneTimer = true;
}

void SocketHandler::OnFrame() {
    // The limit itself is not enough: 300 stored seconds keep the panel closed, 301 open it. The
    // flag stays up until then, so the panel can still open later in the run, once OnFocus has
    // stored more time.
    if (oneTimer && Prefs().GetInt(keys::kTimeSpentInGame) > kMinPlaySeconds) {
        oneTimer = false;
        if (Text* t = adGameName.Get<Text>())
            t->SetText(DrawableText(gameName, kMaxDrawnNameCharacters));
        if (SceneObject* panel = adContainer.Get()) panel->SetActive(true);
    }
    if (startCorout) {
        startCorout = false;
        StartRoutine(loadBgImage(imageToDisplay, gameName));
    }
}

void SocketHandler::OnFocus(bool focused) {
    double now = GetEngine().Time().time;
    if (focused) {
        timeInGame = float(now);
        return;
    }
    PreferenceStore& prefs = Prefs();
    // Only whole seconds are stored: a gain at 12.5 and a loss at 20.2 add 7. The negated test
    // below also turns away a NaN, which "spent <= 0" would let through.
    double spent = std::floor(double(now) - double(timeInGame));
    if (!(spent > 0)) return;
    // Added in 64 bits, so a total near the 32-bit limit stops at the maximum instead of wrapping
    // to a negative number.
    int64_t sum = int64_t(prefs.GetInt(keys::kTimeSpentInGame)) + int64_t(spent);
    if (sum > std::numeric_limits<int32_t>::max()) sum = std::numeric_limits<int32_t>::max();
    prefs.SetInt(keys::kTimeSpentInGame, int32_t(sum));
}

void SocketHandler::OnYesClicked() {
    UrlOpener* opener = GetEngine().Service<UrlOpener>();
    if (!opener) {
        Log::Warn("SocketHandler: no URL opener; the promoted game's address stays closed");
        return;
    }
    opener->Open(gameUrl);
}

// The target is looked up only now, because the object may have gone while the picture was
// loading. The texture key, such as "promotion:Foo_7", is assigned only when the library accepted
// the pixels.
void SocketHandler::Display(const ObjectRef& target, const Picture& picture) {
    ArtLibrary* art = GetEngine().Service<ArtLibrary>();
    RawImage* raw = target.Get<RawImage>();
    if (!art || !raw) return;
    std::string key = "promotion:" + gameName + "_" + std::to_string(adId);
    if (art->SetTexture(key, picture.width, picture.height, picture.rgba)) raw->texture = key;
}

// Runs over many frames, giving way at each co_await. Every wait is followed by a check of the
// job's outcome, and each way out before Display leaves the image as it was.
Routine SocketHandler::loadBgImage(ObjectRef target, std::string /*name*/) {
    PictureWorker* worker = GetEngine().Service<PictureWorker>();
    if (!worker) {
        Log::Warn("SocketHandler: no picture worker; the promotion shows without its picture");
        co_return;
    }
    // An empty path skips both the cache lookup and the save at the end, but not the download.
    std::string path = CachePath(SettingsOf(GetEngine()).dataDir, gameName, adId);
    if (path.empty())
        Log::Warn("SocketHandler: game name '" + Log::Sanitize(gameName, 64) +
                  "' cannot name a cache file; the picture is not kept");
    std::error_code ec;
    // With the error code overload, a file system error reads as "not cached" instead of throwing
    // out of the routine.
    if (!path.empty() && std::filesystem::exists(path, ec)) {
        auto job = worker->ReadFile(SettingsOf(GetEngine()).dataDir, CacheName(gameName, adId));
        // Kept in the member so that OnDestroy can cancel the job while this routine waits on it.
        job_ = job;
        co_await Finished(job);
        if (job->ok) {
            Display(target, job->picture);
            co_return;
        }
        // A cache file that does not decode counts as missing.
        Log::Warn("SocketHandler: cached picture " + path + " is unusable (" + job->error +
                  "); downloading it again");
    }
    if (gameImageUrl.empty()) co_return;  // no picture base: said once at start
    if (!HttpAddress(gameImageUrl)) {
        Log::Warn("SocketHandler: picture address '" + Log::Sanitize(gameImageUrl, 128) +
                  "' is not http or https; no picture");
        co_return;
    }
    HttpClient* http = GetEngine().Service<HttpClient>();
    if (!http) {
        Log::Warn("SocketHandler: no HTTP client; the promotion shows without its picture");
        co_return;
    }
    HttpOptions options;
    // The download is held to the limit that applies to pictures, so the server cannot make the
    // game take in a larger body.
    options.maxBodyBytes = PictureLimits{}.maxBytes;
    auto request = http->Get(gameImageUrl, options);
    download_ = request;
    co_await Finished(request);
    if (!request->result.ok) {
        Log::Warn("SocketHandler: picture download failed: " +
                  Log::Sanitize(request->result.error, 128));
        co_return;
    }
    // The body is moved into the decoder; the request's result holds no usable body after this.
    auto decoded = worker->Decode(std::move(request->result.body));
    job_ = decoded;
    co_await Finished(decoded);
    if (!decoded->ok) {
        Log::Warn("SocketHandler: downloaded picture is not usable: " + decoded->error);
        co_return;
    }
    // Display must come before the save, which moves the pixels out of the decoded job.
    Display(target, decoded->picture);
    if (!path.empty())
        StartRoutine(SaveTexture(std::make_shared<Picture>(std::move(decoded->picture)), gameName,
                                 adId));
}

// Name and id are passed by value, so the file keeps the name of the picture it holds even if the
// static promotion fields change while the save runs.
Routine SocketHandler::SaveTexture(std::shared_ptr<Picture> texture, std::string imgName,
                                   int32_t imgId) {
    PictureWorker* worker = GetEngine().Service<PictureWorker>();
    if (!worker) co_return;
    std::string path = CachePath(SettingsOf(GetEngine()).dataDir, imgName, imgId);
    if (path.empty()) co_return;
    auto job = worker->WriteFile(SettingsOf(GetEngine()).dataDir, CacheName(imgName, imgId),
                                 std::move(*texture));
    save_ = job;
    co_await Finished(job);
    // The line says it worked only once it did.
    if (job->ok)
        Log::Info("save worked for:" + Log::Sanitize(gameName, 64) + "_" + Log::Sanitize(imgName, 64));
    else
        Log::Warn("SocketHandler: picture not cached: " + job->error);
    co_await EndOfFrame{};
}

}  // namespace evolve
