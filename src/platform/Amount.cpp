/*
 * Turns 64-bit amounts into decimal text and back, and passes keyed reads and writes on to the
 * preference store.
 */
#include "platform/Amount.h"

#include <charconv>

#include "platform/PreferenceStore.h"

namespace evolve {
namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

int64_t ParseAmount(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    std::string_view t = text.substr(b, e - b);
    // from_chars takes a minus but no plus, so the plus is dropped here. A second sign is refused,
    // or "+-5" would read as -5.
    if (!t.empty() && t[0] == '+') {
        t.remove_prefix(1);
        if (!t.empty() && (t[0] == '-' || t[0] == '+')) return 0;
    }
    if (t.empty()) return 0;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Parsing stops at the first non-digit, so the end check is what rejects "12x"; ec covers
    // overflow.
    if (ec != std::errc() || end != t.data() + t.size()) return 0;
    return v;
}

std::string AmountText(int64_t value) {
    return std::to_string(value);
}

int64_t GetAmount(const PreferenceStore& store, const char* key, size_t length) {
    return store.GetAmount(std::string_view(key, length));
}

void SetAmount(PreferenceStore& store, std::string_view key, int64_t value) {
    store.SetAmount(key, value);
}

}  // namespace evolve
