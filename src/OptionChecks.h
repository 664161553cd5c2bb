#pragma once

// The checks of the game's number options, shared by the desktop's command line and the
// browser page's query (both read them with CLI11).
#include <CLI/CLI.hpp>

#include <string>

#include "platform/Log.h"
#include "platform/NumberText.h"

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

}  // namespace evolve
