#include "puzzle/LevelInfoFetcher.h"

#include "engine/Engine.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Settings.h"
#include "puzzle/BuiltInLevels.h"
#include "puzzle/LevelFeed.h"
#include "state/PrefKeys.h"

namespace evolve {

void LevelInfoFetcher::OnCreate() {
    // A first start, or a store that never heard from a level server: the shipped levels, so
    // that the puzzle plays offline. A server that answers later replaces them.
    if (!Prefs().HasKey(keys::kLevelCount)) {
        Log::Info("LevelInfoFetcher: no stored levels; storing the built-in ones");
        Processjson(std::string(BuiltInLevelFeed()));
    }
    // Switched off in the settings (said once at start): no connection attempt at all.
    const Settings* settings = GetEngine().Service<Settings>();
    if (settings && settings->levelServer.empty()) return;
    StartRoutine(FetchUrl());
}

// The request outlives the component (a worker may still hold it); cancelling drops the result.
void LevelInfoFetcher::OnDestroy() {
    if (request) request->Cancel();
    request.reset();
}

std::string LevelInfoFetcher::Url() const {
    const Settings* settings = GetEngine().Service<Settings>();
    return "http://" + (settings ? settings->levelServer : Settings{}.levelServer) + "/api";
}

Routine LevelInfoFetcher::FetchUrl() {
    HttpClient* http = GetEngine().Service<HttpClient>();
    if (!http) {
        // Tests and tools run without a network; say so once per creation and stay quiet.
        Log::Info("LevelInfoFetcher: no HTTP client, the puzzle levels are not fetched");
        co_return;
    }
    HttpOptions options;
    options.maxBodyBytes = FeedLimits::kMaxBodyBytes;
    std::shared_ptr<HttpRequest> r = http->Get(Url(), options);
    request = r;
    // A plain frame loop: g++ 12 destroys a lambda captured into a co_await temporary twice.
    while (!r->done) co_await NextFrame{};
    request.reset();
    if (!r->result.ok) {
        // The line carries its own "ERROR: " mark; a severity prefix would say it twice.
        Log::PlainError("ERROR: " + Log::Sanitize(r->result.error));
        co_return;
    }
    std::optional<std::vector<Level>> levels = Check(r->result.body);
    if (!levels) co_return;
    LevelFeedWriter writer(std::move(*levels));
    while (!writer.Step(Prefs(), writer.Removing() ? kRemovalsPerStep : kKeysPerStep)) {
        double rate = writer.Removing() ? kRemovalsPerSecond : kKeysPerSecond;
        co_await WaitSeconds{double(writer.LastStepKeys()) / rate};
    }
}

std::optional<std::vector<Level>> LevelInfoFetcher::Check(const std::string& jsonString) {
    std::string error;
    std::optional<std::vector<Level>> levels = ParseLevelFeed(jsonString, error);
    if (!levels)
        Log::PlainError("ERROR: level feed refused, " + Log::Sanitize(error) +
                        "; the stored levels are unchanged");
    return levels;
}

bool LevelInfoFetcher::Processjson(const std::string& jsonString) {
    std::optional<std::vector<Level>> levels = Check(jsonString);
    if (!levels) return false;
    StoreLevelFeed(Prefs(), *levels);
    return true;
}

}  // namespace evolve
