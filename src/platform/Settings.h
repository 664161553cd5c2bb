#pragma once

#include <string>

#include "platform/BuildSettings.h"

namespace evolve {

// The build settings, as overridden on the command line for development and tests.
struct Settings {
    std::string levelServer = std::string(settings::kLevelServer) + ":" +
                              std::to_string(settings::kLevelServerPort);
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
