// The stored 64-bit amount text ("coins", "cps") comes from a file anyone can edit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Amount.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    int64_t value = evolve::ParseAmount(text);
    // Whatever was read writes back as a text that reads as the same amount.
    std::string written = evolve::AmountText(value);
    if (evolve::ParseAmount(written) != value) std::abort();
    if (written.empty() || written.size() > 20) std::abort();
    return 0;
}
