#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace evolve {

// Numbers typed by a person (command line, automation script): the whole text must be one
// finite decimal number inside the given range, or nothing is read. NaN, infinities, blanks,
// trailing text and hexadecimal are refused rather than clamped.
std::optional<double> ParseNumberIn(std::string_view text, double lo, double hi);
std::optional<int64_t> ParseWholeIn(std::string_view text, int64_t lo, int64_t hi);
// A seed: decimal digits only, 0 .. 2^64 - 1.
std::optional<uint64_t> ParseSeed(std::string_view text);

// "0 to 604800" with the bounds as short as they print exactly.
std::string RangeText(double lo, double hi);
// A timeout in milliseconds as the network errors say it: "30 s", "2.5 s".
std::string SecondsText(long ms);

// Sane ceilings for what a run may be asked to do: enough for any soak, far from a hang.
inline constexpr double kMaxRunSeconds = 7 * 24 * 3600.0;  // a week of game time
inline constexpr int64_t kMaxRunFrames = 7 * 24 * 3600 * 60LL;  // a week at 60 frames
inline constexpr double kMaxClockMove = 3.2e9;               // about a century either way
inline constexpr double kMaxWorldCoordinate = 1e6;
inline constexpr int64_t kMaxDragFrames = 3600;
inline constexpr int64_t kMaxTagIndex = 1000000;

}  // namespace evolve
