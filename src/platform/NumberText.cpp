/*
 * Reads numbers strictly and formats bounds and timeouts for messages. The parsers share one
 * pattern: from_chars must consume the whole text without an error, and an empty result stands for
 * every kind of refusal.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace evolve {

std::optional<double> ParseNumberIn(std::string_view text, double lo, double hi) {
    // from_chars takes no leading '+' and no hexadecimal in the general format, but it does
    // take "nan" and "inf": those are refused below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Comparing p with the end refuses "12abc"; an empty text or a leading blank already fails in
    // ec.
    if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return {};
    // Both bounds are inclusive.
    if (v < lo || v > hi) return {};
    return v;
}

std::optional<int64_t> ParseWholeIn(std::string_view text, int64_t lo, int64_t hi) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return {};
    if (v < lo || v > hi) return {};
    return v;
}

std::optional<uint64_t> ParseSeed(std::string_view text) {
    // The first character must be a digit, so unlike the other parsers this one refuses "+5". A
    // value of 2^64 or more fails through ec below.
    if (text.empty() || text.front() < '0' || text.front() > '9') return {};
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return {};
    return v;
}

std::string RangeText(double lo, double hi) {
    auto shortest = [](double v) {
        char buf[32];
        // Unlike %f, %g drops trailing zeros: 604800 prints as "604800", not "604800.000000".
        std::snprintf(buf, sizeof buf, "%.15g", v);
        return std::string(buf);
    };
    return shortest(lo) + " to " + shortest(hi);
}

std::string SecondsText(long ms) {
    char buf[32];
    // Whole seconds print without a decimal: 30000 gives "30 s", while 2540 is rounded to "2.5 s".
    if (ms % 1000 == 0)
        std::snprintf(buf, sizeof buf, "%ld s", ms / 1000);
    else
        std::snprintf(buf, sizeof buf, "%.1f s", double(ms) / 1000.0);
    return buf;
}

}  // namespace evolve
