#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace evolve {

// 64-bit amounts ("coins", "cps") are stored as decimal text. Reading: optional blanks, an
// optional sign, digits, optional blanks; anything else, an empty text or a number outside
// the 64-bit range reads as 0.
int64_t ParseAmount(std::string_view text);
// Decimal text with a leading '-' when negative, no separators, "0" for zero.
std::string AmountText(int64_t value);

class PreferenceStore;
int64_t GetAmount(const PreferenceStore& store, std::string_view key);
void SetAmount(PreferenceStore& store, std::string_view key, int64_t value);

}  // namespace evolve
