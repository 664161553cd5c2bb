// The short text of coin amounts.
#include <gtest/gtest.h>

#include <limits>

#include "economy/CoinFormat.h"

namespace evolve {
namespace {

// Pins FormatCoins at the edges where its form changes: plain digits up to 9999 and for negative
// amounts, whole thousands from 10000, then three decimals that are cut, not rounded, so 1999999
// gives "1.999 M".
TEST(CoinFormat, EachRangeHasItsSuffixTruncatedWithThreeFractionDigits) {
    struct Case {
        int64_t amount;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-5, "-5"},
        {9999, "9999"},
        {10000, "10 K"},
        {12345, "12 K"},
        {999999, "999 K"},
        {1000000, "1.000 M"},
        {1005000, "1.005 M"},
        {1050000, "1.050 M"},
        {1999999, "1.999 M"},
        {3250000, "3.250 M"},
        {999999999, "999.999 M"},
        {1000000000, "1.000 B"},
        {1005000000, "1.005 B"},
        {999999999999, "999.999 B"},
        {1000000000000, "1.000 T"},
        {1234567890123, "1.234 T"},
        {2000000000000, "2.000 T"},
        {std::numeric_limits<int64_t>::max(), "9223372.036 T"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    // T is the last suffix, so the largest amount just grows before the point. The smallest has no
    // positive int64_t counterpart to negate into.
    for (const Case& c : cases) EXPECT_EQ(FormatCoins(c.amount), c.text) << c.amount;
}

}  // namespace
}  // namespace evolve
