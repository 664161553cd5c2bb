#pragma once

#include <string>

#include "platform/BuildSettings.h"

namespace evolve {

// The level server as built: HOST:7070, or empty when the build switched it off.
inline std::string BuiltLevelServer() {
    std::string host = settings::kLevelServer;
    return host.empty() ? host : host + ":" + std::to_string(settings::kLevelServerPort);
}

// The build settings, as overridden by the player's settings file and then by the command
// line. An empty server, picture base or link switches that service off.
struct Settings {
    std::string levelServer = BuiltLevelServer();
    std::string promoServer = settings::kPromoServer;
    std::string imageBase = settings::kImageBase;
    std::string adsAppId = settings::kAdsAppId;
    std::string adsBannerId = settings::kAdsBannerId;
    std::string adsInterstitialId = settings::kAdsInterstitialId;
    std::string adsRewardedId = settings::kAdsRewardedId;
    std::string privacyUrl = settings::kPrivacyUrl;
    std::string moreGamesUrl = settings::kMoreGamesUrl;
    std::string dataDir;
    // Said in the settings where reminders cannot reach a closed game (the browser); empty on
    // the desktop, whose timers show them either way.
    std::string remindersNote;
};

}  // namespace evolve
