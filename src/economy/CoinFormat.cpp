#include "economy/CoinFormat.h"

#include <charconv>

namespace evolve {
namespace {

// whole "." three-digit fraction suffix, without a heap allocation (the HUD formats every
// frame, and every result fits the short-string buffer).
std::string WithFraction(int64_t amount, int64_t unit, const char* suffix) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, amount / unit);
    int64_t fraction = (amount % unit) / (unit / 1000);
    *end++ = '.';
    *end++ = char('0' + fraction / 100);
    *end++ = char('0' + fraction / 10 % 10);
    *end++ = char('0' + fraction % 10);
    for (const char* s = suffix; *s; ++s) *end++ = *s;
    return std::string(buf, end);
}

}  // namespace

std::string FormatCoins(int64_t amount) {
    if (amount <= 9999) return std::to_string(amount);
    if (amount <= 999999) return std::to_string(amount / 1000) + " K";
    if (amount <= 999999999) return WithFraction(amount, 1000000, " M");
    if (amount <= 999999999999) return WithFraction(amount, 1000000000, " B");
    return WithFraction(amount, 1000000000000, " T");
}

}  // namespace evolve
