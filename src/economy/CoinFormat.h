#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace evolve {

// The short text of a coin amount: up to 9999 as it is, then whole thousands with " K", and
// millions, billions and trillions with three truncated decimals (" M", " B", " T").
// 12345 -> "12 K", 3250000 -> "3.250 M", 1005000000 -> "1.005 B".
std::string FormatCoins(int64_t amount);

// The same text in a buffer of its own, for the texts written many times a frame.
struct CoinText {
    char chars[24];  // the longest is "-9223372036854775808"
    uint8_t size = 0;
    std::string_view View() const { return {chars, size}; }
};
CoinText FormatCoinText(int64_t amount);

}  // namespace evolve
