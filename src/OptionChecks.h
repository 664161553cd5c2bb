#pragma once

// The checks of the game's number options, shared by the desktop's command line and the
// browser page's query (both read them with CLI11).
#include <CLI/CLI.hpp>

#include <string>

#include "platform/HouseAds.h"
#include "platform/Log.h"
#include "platform/NumberText.h"
#include "platform/Settings.h"

namespace evolve {

// A number option is refused whole (NaN, infinities, beyond the range) rather than clamped or
// left to run for ever; CLI11 puts the option's name in front of the message.
inline CLI::Validator NumberIn(double lo, double hi, const std::string& what) {
    return CLI::Validator(
        [lo, hi, what](std::string& text) -> std::string {
            if (ParseNumberIn(text, lo, hi)) return "";
            return "'" + Log::Sanitize(text, 64) + "' is not " + what + " from " +
                   RangeText(lo, hi);
        },
        "NUMBER in " + RangeText(lo, hi));
}

inline CLI::Validator SeedCheck() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (ParseSeed(text)) return "";
            return "'" + Log::Sanitize(text, 64) +
                   "' is not a seed: a seed is a whole number from 0 to 18446744073709551615";
        },
        "N in 0 to 18446744073709551615");
}

// The house ads' options, the same on the desktop and in the page's query.
inline void AddAdsOptions(CLI::App& app, HouseAdsOptions& ads, Settings& cfg) {
    app.add_option("--ads-delay", ads.loadDelay,
                   "Seconds of game time until an ad load finishes (default 1)")
        ->check(CLI::Range(0.0, 3600.0));
    app.add_option("--ads-fill", ads.fillRate,
                   "Share of ad loads that fill, 0 to 1 (default 1; 0: every load fails)")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--ads-app-id", cfg.adsAppId, "Ads service app id (a build setting)");
    app.add_option("--ads-banner-id", cfg.adsBannerId, "Banner ad unit id (a build setting)");
    app.add_option("--ads-interstitial-id", cfg.adsInterstitialId,
                   "Interstitial ad unit id (a build setting)");
    app.add_option("--ads-rewarded-id", cfg.adsRewardedId,
                   "Rewarded video ad unit id (a build setting)");
}

// How long a download may take, the same on the desktop and in the page's query (0: each
// download's own time-outs, 10 s to connect and 30 s in all).
inline void AddDownloadOptions(CLI::App& app, double& seconds) {
    app.add_option("--download-timeout", seconds,
                   "Seconds a download (the level feed, a promoted picture) may take in all "
                   "before it is given up (default 30)")
        ->check(NumberIn(0.1, 600, "a number of seconds"));
}

}  // namespace evolve
