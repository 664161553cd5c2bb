/*
 * Turns a coin amount into short text by writing straight into a fixed buffer: each helper returns
 * the position where the next one continues, and only FormatCoins builds a string from the result.
 */
#include "economy/CoinFormat.h"

#include <charconv>

namespace evolve {
namespace {

char* Whole(char* at, char* end, int64_t amount) {
    return std::to_chars(at, end, amount).ptr;
}

char* Append(char* at, const char* suffix) {
    for (const char* s = suffix; *s; ++s) *at++ = *s;
    return at;
}

// whole "." three-digit fraction suffix
char* WithFraction(char* at, char* end, int64_t amount, int64_t unit, const char* suffix) {
    at = Whole(at, end, amount / unit);
    // The division truncates: 3250999 leaves 250999, which gives 250 and so "3.250 M". Rounding up
    // could reach 1000, which three digits cannot hold.
    int64_t fraction = (amount % unit) / (unit / 1000);
    *at++ = '.';
    *at++ = char('0' + fraction / 100);
    *at++ = char('0' + fraction / 10 % 10);
    *at++ = char('0' + fraction % 10);
    return Append(at, suffix);
}

}  // namespace

CoinText FormatCoinText(int64_t amount) {
    CoinText t;
    char* const end = t.chars + sizeof t.chars;
    char* at = t.chars;
    // Negative amounts of any size end here too, so WithFraction's digit arithmetic only meets
    // positive values.
    if (amount <= 9999)
        at = Whole(at, end, amount);
    else if (amount <= 999999)
        at = Append(Whole(at, end, amount / 1000), " K");
    else if (amount <= 999999999)
        at = WithFraction(at, end, amount, 1000000, " M");
    else if (amount <= 999999999999)
        at = WithFraction(at, end, amount, 1000000000, " B");
    else
        at = WithFraction(at, end, amount, 1000000000000, " T");
    t.size = uint8_t(at - t.chars);
    return t;
}

std::string FormatCoins(int64_t amount) {
    return std::string(FormatCoinText(amount).View());
}

}  // namespace evolve
