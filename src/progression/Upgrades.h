#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// One rung of an upgrade ladder, keyed by the stored value it applies to.
struct UpgradeStep {
    int32_t value;
    const char* label;
    const char* priceText;
    int64_t price;     // coins; meaningless on the last rung
    int32_t newValue;  // what a purchase writes
    bool last;         // the end of the ladder: "∞", nothing to buy
};

// The upgrades panel: four ladders that spend coins on a shorter bubble timer, a higher base
// level, a faster engineer and a longer offline-earnings cap. Everything lives in the store;
// the panel is redrawn from it every frame, so a purchase shows up in the next frame.
class Upgrades : public Component {
    EVOLVE_COMPONENT(Upgrades)
public:
    static constexpr int kEntries = 4;  // working entries; a fifth one exists and does nothing

    // [1] .. [5]; [0] unused.
    std::array<ObjectRef, 6> UpgradeTxt;
    // [1] .. [4]; [0] unused.
    std::array<ObjectRef, kEntries + 1> UpgradePriceTxt;
    std::array<ObjectRef, kEntries + 1> UpgradeBtn;

    int64_t coins = 0;
    int32_t baseSpawnTime = 0;
    int32_t engineer = 0;
    int32_t manager = 0;
    int32_t currentBase = 0;

    void OnCreate() override;
    void OnFrame() override;

    // Bound to the buy buttons of entries 1 .. 5 (entry 5 does nothing).
    void UpgradeClick(int entry);

    // The stored key an entry improves ("baseSpawnTime", "currentBase", ...); null for 5.
    static const char* KeyOf(int entry);
    // The rung of an entry's ladder for a stored value; nothing for a value off the ladder.
    static std::optional<UpgradeStep> StepFor(int entry, int32_t value);

private:
    int32_t& FieldOf(int entry);
};

}  // namespace evolve
