// The coin-amount format is shown for every stored balance, rate and price.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "economy/CoinFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int64_t amount = 0;
    std::memcpy(&amount, data, size < sizeof amount ? size : sizeof amount);
    std::string text = evolve::FormatCoins(amount);
    // Short, printable, and exact below ten thousand.
    if (text.empty() || text.size() > 24) std::abort();
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20) std::abort();
    if (amount >= 0 && amount <= 9999 && text != std::to_string(amount)) std::abort();
    return 0;
}
