#pragma once

#include <cstdint>
#include <string>

namespace evolve {

// The short text of a coin amount: up to 9999 as it is, then whole thousands with " K", and
// millions, billions and trillions with three truncated decimals (" M", " B", " T").
// 12345 -> "12 K", 3250000 -> "3.250 M", 1005000000 -> "1.005 B".
std::string FormatCoins(int64_t amount);

}  // namespace evolve
