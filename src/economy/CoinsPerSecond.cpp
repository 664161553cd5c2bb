#include "economy/CoinsPerSecond.h"

#include <array>
#include <string>

#include "economy/Levels.h"
#include "engine/Engine.h"
#include "platform/Amount.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

// Built once, so the fixed step creates no key strings; entry 0 stays empty to let a level be its
// own index.
const std::array<std::string, kLevelCount + 1> kRateKeys = [] {
    std::array<std::string, kLevelCount + 1> k;
    for (int n = 1; n <= kLevelCount; ++n) k[size_t(n)] = keys::Cps(n);
    return k;
}();

}  // namespace

void CoinsPerSecond::OnCreate() {
    cps = GetAmount(Prefs(), keys::kCps);
}

void CoinsPerSecond::OnFixedStep() {
    const Engine& engine = GetEngine();
    PreferenceStore& prefs = Prefs();
    const bool ratesAsRead = prefs.IntReadsVersion() == ratesSummed;
    if (!ratesAsRead || engine.CountsVersion() != countsSummed) {
        if (!ratesAsRead) rateRead.fill(false);
        int64_t total = 0;
        for (int n = 1; n <= kLevelCount; ++n) {
            size_t count = engine.CountByTag(LevelTag(n));
            if (count == 0) continue;
            if (!rateRead[size_t(n)]) {
                rates[size_t(n)] = prefs.GetInt(kRateKeys[size_t(n)]);
                rateRead[size_t(n)] = true;
            }
            // 32-bit rates times object counts stay far inside 64 bits: the total never wraps.
            total += int64_t(rates[size_t(n)]) * int64_t(count);
        }
        cps = total;
        countsSummed = engine.CountsVersion();
        ratesSummed = prefs.IntReadsVersion();
    }
    // Written at every step all the same: what the store does with it is its own affair.
    SetAmount(prefs, keys::kCps, cps);
}

void CoinsPerSecond::OnPause(bool /*paused*/) {
    StoreAndFlush();
}

void CoinsPerSecond::OnQuit() {
    StoreAndFlush();
}

void CoinsPerSecond::StoreAndFlush() {
    SetAmount(Prefs(), keys::kCps, cps);
    Prefs().Save();
}

}  // namespace evolve
