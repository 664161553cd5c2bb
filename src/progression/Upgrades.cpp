#include "progression/Upgrades.h"

#include <span>
#include <string>

#include "platform/Log.h"
#include "engine/SceneObject.h"
#include "engine/ui/Ui.h"
#include "platform/Amount.h"
#include "platform/PreferenceStore.h"
#include "progression/SaturatingMath.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

constexpr int64_t kNone = 0;

// Labels and price texts are written out by hand on purpose ("2000", "80000"): they are the
// panel's own wording, not the coin-amount format.
constexpr UpgradeStep kSpawnLadder[] = {
    {10, "10 Seconds", "2000", 2000, 9, false},    {9, "9 Seconds", "80000", 80000, 8, false},
    {8, "8 Seconds", "320K", 320000, 7, false},    {7, "7 Seconds", "5M", 5000000, 6, false},
    {6, "6 Seconds", "50M", 50000000, 5, false},   {5, "5 Seconds", "125M", 125000000, 4, false},
    {4, "4 Seconds", "250M", 250000000, 3, false}, {3, "3 Seconds", "500M", 500000000, 2, false},
    {2, "2 Seconds", "1B", 1000000000, 1, false},  {1, "1 Seconds", "∞", kNone, 1, true},
};

constexpr UpgradeStep kBaseLadder[] = {
    {1, "Lvl 1", "100K", 100000, 2, false},   {2, "Lvl 2", "1M", 1000000, 3, false},
    {3, "Lvl 3", "10M", 10000000, 4, false},  {4, "Lvl 4", "100M", 100000000, 5, false},
    {5, "Lvl 5", "1B", 1000000000, 6, false}, {6, "Lvl 6", "∞", kNone, 6, true},
};

constexpr UpgradeStep kEngineerLadder[] = {
    {10, "10 Seconds", "15K", 15000, 9, false},
    {9, "9 Seconds", "100K", 100000, 8, false},
    {8, "8 Seconds", "500K", 500000, 7, false},
    {7, "7 Seconds", "5M", 5000000, 6, false},
    {6, "6 Seconds", "250M", 250000000, 5, false},
    {5, "5 Seconds", "1.2B", 1200000000, 4, false},
    {4, "4 Seconds", "60B", 60000000000, 3, false},
    {3, "3 Seconds", "100B", 100000000000, 2, false},
    {2, "2 Seconds", "∞", kNone, 2, true},
};

// After a full day the cap jumps by whole days.
constexpr UpgradeStep kManagerLadder[] = {
    {1, "1 Hours", "50K", 50000, 2, false},
    {2, "2 Hours", "100K", 100000, 3, false},
    {3, "3 Hours", "250K", 250000, 4, false},
    {4, "4 Hours", "500K", 500000, 5, false},
    {5, "5 Hours", "750K", 750000, 6, false},
    {6, "6 Hours", "1M", 1000000, 7, false},
    {7, "7 Hours", "2.5M", 2500000, 8, false},
    {8, "8 Hours", "5M", 5000000, 9, false},
    {9, "9 Hours", "10M", 10000000, 10, false},
    {10, "10 Hours", "25M", 25000000, 11, false},
    {11, "11 Hours", "50M", 50000000, 12, false},
    {12, "12 Hours", "75M", 75000000, 13, false},
    {13, "13 Hours", "100M", 100000000, 14, false},
    {14, "14 Hours", "200M", 200000000, 15, false},
    {15, "15 Hours", "300M", 300000000, 16, false},
    {16, "16 Hours", "500M", 500000000, 17, false},
    {17, "17 Hours", "600M", 600000000, 18, false},
    {18, "18 Hours", "750M", 750000000, 19, false},
    {19, "19 Hours", "1B", 1000000000, 20, false},
    {20, "20 Hours", "2.5B", 2500000000, 21, false},
    {21, "21 Hours", "5B", 5000000000, 22, false},
    {22, "22 Hours", "10B", 10000000000, 23, false},
    {23, "23 Hours", "100B", 100000000000, 24, false},
    {24, "24 Hours", "125B", 125000000000, 48, false},
    {48, "48 Hours", "250B", 250000000000, 72, false},
    {72, "72 Hours", "500B", 500000000000, 96, false},
    {96, "96 Hours", "1T", 1000000000000, 120, false},
    {120, "120 Hours", "∞", kNone, 120, true},
};

std::span<const UpgradeStep> LadderOf(int entry) {
    switch (entry) {
        case 1:
            return kSpawnLadder;
        case 2:
            return kBaseLadder;
        case 3:
            return kEngineerLadder;
        case 4:
            return kManagerLadder;
        default:
            return {};
    }
}

void SetText(const ObjectRef& ref, const char* text) {
    if (Text* t = ref.Get<Text>()) t->SetText(text);
}

// A buy button that cannot be used is switched off; alpha, when given, dims or restores its
// image without touching its tint.
void SetButton(const ObjectRef& ref, bool on, std::optional<float> alpha) {
    SceneObject* o = ref.Get();
    if (!o) return;
    if (Button* b = o->GetComponent<Button>()) b->SetEnabled(on);
    if (alpha) {
        if (Image* img = o->GetComponent<Image>()) img->color.a = *alpha;
    }
}

}  // namespace

const char* Upgrades::KeyOf(int entry) {
    switch (entry) {
        case 1:
            return keys::kBaseSpawnTime;
        case 2:
            return keys::kCurrentBase;
        case 3:
            return keys::kEngineer;
        case 4:
            return keys::kManager;
        default:
            return nullptr;
    }
}

std::optional<UpgradeStep> Upgrades::StepFor(int entry, int32_t value) {
    for (const UpgradeStep& step : LadderOf(entry)) {
        if (step.value == value) return step;
    }
    return std::nullopt;
}

int32_t& Upgrades::FieldOf(int entry) {
    switch (entry) {
        case 1:
            return baseSpawnTime;
        case 2:
            return currentBase;
        case 3:
            return engineer;
        default:
            return manager;
    }
}

void Upgrades::OnCreate() {
    // A scene set up without some part of an entry still runs; the entry just stays as the
    // scene drew it. Said once, here, rather than every frame.
    std::string missing;
    for (int entry = 1; entry <= kEntries; ++entry) {
        const std::string n = std::to_string(entry);
        if (!UpgradeTxt[size_t(entry)].Get<Text>()) missing += " Upgrade" + n + "Txt";
        if (!UpgradePriceTxt[size_t(entry)].Get<Text>()) missing += " Upgrade" + n + "PriceTxt";
        if (!UpgradeBtn[size_t(entry)].Get<Button>()) missing += " Upgrade" + n + "Btn";
    }
    if (!missing.empty()) Log::Error("Upgrades: the scene lacks" + missing);
}

void Upgrades::OnFrame() {
    PreferenceStore& prefs = Prefs();
    coins = GetAmount(prefs, keys::kCoins);
    for (int entry = 1; entry <= kEntries; ++entry) {
        int32_t& field = FieldOf(entry);
        field = prefs.GetInt(KeyOf(entry));
        std::optional<UpgradeStep> step = StepFor(entry, field);
        if (!step) continue;  // a value off the ladder (an altered store): leave the entry be
        SetText(UpgradePriceTxt[size_t(entry)], step->priceText);
        SetText(UpgradeTxt[size_t(entry)], step->label);
        if (step->last) {
            // Only the base-level entry is dimmed at its end; the others keep their look.
            SetButton(UpgradeBtn[size_t(entry)], false,
                      entry == 2 ? std::optional<float>(0.4f) : std::nullopt);
        } else {
            bool affordable = coins >= step->price;
            SetButton(UpgradeBtn[size_t(entry)], affordable, affordable ? 1.0f : 0.4f);
        }
    }
}

void Upgrades::UpgradeClick(int entry) {
    if (entry < 1 || entry > kEntries) return;  // the fifth entry is a placeholder
    if (entry == 4) Log::Debug("clicked");
    // The button's state, refreshed every frame, is what guards the price; the handler
    // trusts it and works from the value the frame read.
    std::optional<UpgradeStep> step = StepFor(entry, FieldOf(entry));
    if (!step || step->last) return;
    PreferenceStore& prefs = Prefs();
    prefs.SetInt(KeyOf(entry), step->newValue);
    SetAmount(prefs, keys::kCoins, SaturatingSub(GetAmount(prefs, keys::kCoins), step->price));
}

}  // namespace evolve
