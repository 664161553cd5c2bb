#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace evolve {

// Amounts that can run past 64 bits (an altered store, a clock set years back, the top shop
// prices) stop at the ends of the range instead of wrapping.
inline int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

inline int64_t SaturatingSub(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

inline int64_t SaturatingMul(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min()
                                  : std::numeric_limits<int64_t>::max();
    return r;
}

inline int32_t SaturatingInt32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Truncates toward zero; out-of-range values (and infinities) stop at the ends, NaN reads 0.
inline int64_t TruncateToInt64(float v) {
    if (std::isnan(v)) return 0;
    // 2^63 is exactly representable in single precision; anything at or above it is out.
    constexpr float kLimit = 9223372036854775808.0f;
    if (v >= kLimit) return std::numeric_limits<int64_t>::max();
    if (v < -kLimit) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

// Whether a balance covers a single-precision price, compared exactly. Rounding the balance
// to single precision instead would let 3999999999 coins reach a price of 4000000000 and buy
// what they cannot pay.
inline bool Covers(int64_t balance, float price) {
    if (std::isnan(price)) return false;
    const double whole = std::ceil(double(price));
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (whole >= kLimit) return false;
    if (whole < -kLimit) return true;
    return int64_t(whole) <= balance;
}

}  // namespace evolve
