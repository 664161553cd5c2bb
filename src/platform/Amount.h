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
// The key goes to the call as pointer and length (see PreferenceStore::GetInt).
int64_t GetAmount(const PreferenceStore& store, const char* key, size_t length);
inline int64_t GetAmount(const PreferenceStore& store, std::string_view key) {
    return GetAmount(store, key.data(), key.size());
}
void SetAmount(PreferenceStore& store, std::string_view key, int64_t value);

}  // namespace evolve
