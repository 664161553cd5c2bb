#include "progression/GarageButton.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/PlayArea.h"
#include "board/RandomMovement.h"
#include "economy/CoinFormat.h"
#include "engine/Engine.h"
#include "platform/Log.h"
#include "platform/Amount.h"
#include "platform/PreferenceStore.h"
#include "progression/MoveBetweenPools.h"
#include "progression/SaturatingMath.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

constexpr Color kOn{1, 1, 1, 1};
constexpr Color kOff{1, 1, 1, 0.4f};

// The shop reads some four hundred keys a frame: their names are built once.
struct ShopKeys {
    std::array<std::string, GarageButton::kShopLevels + 1> purchased;
    std::array<std::string, GarageButton::kShopLevels + 1> cps;
    std::array<std::string, kPoolCount + 1> pools;
    ShopKeys() {
        for (int n = 1; n <= GarageButton::kShopLevels; ++n) {
            purchased[size_t(n)] = keys::Purchased(n);
            cps[size_t(n)] = keys::Cps(n);
        }
        for (int k = 1; k <= kPoolCount; ++k) pools[size_t(k)] = PoolName(k);
    }
};

const ShopKeys& Keys() {
    static const ShopKeys keys;
    return keys;
}

void SetBuyButton(const ObjectRef& ref, bool on) {
    SceneObject* o = ref.Get();
    if (!o) return;
    if (Button* b = o->GetComponent<Button>()) b->SetEnabled(on);
    if (Image* img = o->GetComponent<Image>()) img->color = on ? kOn : kOff;
}

void SetText(const ObjectRef& ref, std::string_view text) {
    if (Text* t = ref.Get<Text>()) t->SetText(text);
}

void SetActive(const ObjectRef& ref, bool active) {
    if (SceneObject* o = ref.Get()) o->SetActive(active);
}

// The base coin price r x 1000, formed exactly (the top rates pass 32 bits), then narrowed
// to single precision like every shop price.
float BasePrice(int32_t r) {
    return float(int64_t(r) * 1000);
}

}  // namespace

// --- prices --------------------------------------------------------------------------------

int32_t GarageButton::DiamondCharge(int32_t p) {
    return SaturatingInt32(3 * int64_t(p));
}

int64_t GarageButton::DiamondPrice(int32_t p) {
    return 3 * int64_t(std::max(p, 1));
}

int64_t GarageButton::CoinCharge(int32_t r, int32_t p) {
    return TruncateToInt64(std::ldexp(1.0f, p) * BasePrice(r));
}

float GarageButton::CoinPrice(int32_t r, int32_t p) {
    return std::ldexp(1.0f, p) * BasePrice(r) * float(std::max(p, 1));
}

// --- tabs ----------------------------------------------------------------------------------

void GarageButton::OnCreate() {
    ReportSceneGaps();
    coins = GetAmount(Prefs(), keys::kCoins);
    diamonds = Prefs().GetInt(keys::kDiamonds);
    collectionClicked = false;
    OnBuyClicked();
}

void GarageButton::ReportSceneGaps() const {
    // The shop runs with whatever the scene gives it; a missing part just stays as drawn (a
    // missing template or pool is also reported at the purchase). Said once, at creation.
    std::string missing;
    auto need = [&missing](bool present, const std::string& name) {
        if (!present) missing += " " + name;
    };
    need(bool(buyBtnText), "buyBtnText");
    need(bool(collectionBtnText), "collectionBtnText");
    need(bool(collectionScroll), "collectionScroll");
    need(bool(notif), "notif");
    for (int k = 1; k <= kPoolCount; ++k) {
        need(bool(buyScroll[size_t(k)]), "buyScroll" + std::to_string(k));
        for (int j = 1; j <= kPoolLevels[k]; ++j)
            need(bool(buyArea[size_t(k)][size_t(j)]),
                 "pool" + std::to_string(k) + "Lvl" + std::to_string(j) + "BuyArea");
    }
    for (int n = 1; n <= kShopLevels; ++n) {
        const std::string lvl = "lvl" + std::to_string(n);
        need(bool(lvlObj[size_t(n)]), lvl + "Obj");
        need(lvlGasBtn[size_t(n)].Get<Button>() != nullptr, lvl + "GasBtn");
        need(lvlCoinBtn[size_t(n)].Get<Button>() != nullptr, lvl + "CoinBtn");
        need(lvlGasValueText[size_t(n)].Get<Text>() != nullptr, lvl + "GasValueText");
        need(lvlValueText[size_t(n)].Get<Text>() != nullptr, lvl + "ValueText");
        need(lvlPurchasedText[size_t(n)].Get<Text>() != nullptr, lvl + "PurchasedText");
    }
    for (int n = 1; n <= kLevelCount; ++n)
        need(bool(collection[size_t(n)]), "collection" + std::to_string(n));
    if (!missing.empty()) Log::Error("GarageButton: the scene lacks" + missing);
}

void GarageButton::SetTabColors(float buyAlpha, float collectionAlpha) {
    if (Text* t = buyBtnText.Get<Text>()) t->SetColor({1, 1, 1, buyAlpha});
    if (Text* t = collectionBtnText.Get<Text>()) t->SetColor({1, 1, 1, collectionAlpha});
}

void GarageButton::OnBuyClicked() {
    SetTabColors(1, 0.5f);
    SetActive(collectionScroll, false);
    collectionClicked = false;
    BuyScrollEnabler();
}

void GarageButton::OnCollectionClicked() {
    SetTabColors(0.5f, 1);
    SetActive(collectionScroll, true);
    for (int k = 1; k <= kPoolCount; ++k) SetActive(buyScroll[size_t(k)], false);
    collectionClicked = true;
}

void GarageButton::BuyScrollEnabler() {
    if (collectionClicked) return;
    for (int k = 1; k <= kPoolCount; ++k) {
        if (!MoveBetweenPools::map[size_t(k)]) continue;
        for (int s = 1; s <= kPoolCount; ++s) SetActive(buyScroll[size_t(s)], s == k);
        return;
    }
}

// --- purchases -----------------------------------------------------------------------------

bool GarageButton::PlaceBought(int level) {
    Engine& engine = GetEngine();
    // The spot is drawn before anything is looked up, so a purchase that fails on the scene
    // still uses up its two draws and leaves the random sequence as a working one would.
    int rx = engine.Rand().Range(-4, 3);
    int ry = engine.Rand().Range(-6, 5);
    int pool = PoolOfLevel(level);
    SceneObject* original = lvlObj[size_t(level)].Get();
    SceneObject* poolObject = engine.Find(Keys().pools[size_t(pool)]);
    if (!original || !poolObject) {
        Log::Error("GarageButton: no " + std::string(original ? "pool object" : "template") +
                   " for level " + std::to_string(level) + "; nothing bought");
        return false;
    }
    // Squeezed into what the player sees, should the bars ever cover part of the drawn range.
    Vec2 base(original->Position());
    Vec2 spot = FitDrawn(base + Vec2(float(rx), float(ry)), kNextPoolRange, VisiblePlayArea(engine), base);
    Vec3 at = Vec3(spot, original->Position().z) + Vec3(PoolOffset(pool), 0, 0);
    SceneObject* copy = engine.Spawn(original, at, SpawnRotation());
    copy->SetParent(poolObject, true);
    copy->SetLocalScale(Vec3(1, 1, 1));
    // A bought object stays where it lands.
    if (auto* wander = copy->GetComponent<RandomMovement>()) wander->SetEnabled(false);
    return true;
}

void GarageButton::OnBuyClickedGas(int level) {
    if (level < 1 || level > kShopLevels) return;
    PreferenceStore& prefs = Prefs();
    const std::string& counter = Keys().purchased[size_t(level)];
    int32_t p = prefs.GetInt(counter);
    if (!Affordable(level, "diamonds", prefs.GetInt(keys::kDiamonds), DiamondCharge(p)) ||
        !PlaceBought(level))
        return;
    diamonds = SaturatingInt32(int64_t(prefs.GetInt(keys::kDiamonds)) - DiamondCharge(p));
    prefs.SetInt(counter, SaturatingInt32(int64_t(prefs.GetInt(counter)) + 1));
    prefs.SetInt(keys::kDiamonds, diamonds);
}

void GarageButton::OnBuyClickedCoin(int level) {
    if (level < 1 || level > kShopLevels) return;
    PreferenceStore& prefs = Prefs();
    const std::string& counter = Keys().purchased[size_t(level)];
    int64_t charge = CoinCharge(prefs.GetInt(Keys().cps[size_t(level)]), prefs.GetInt(counter));
    int64_t balance = GetAmount(prefs, keys::kCoins);
    if (!Affordable(level, "coins", balance, charge) || !PlaceBought(level)) return;
    coins = SaturatingSub(balance, charge);
    prefs.SetInt(counter, SaturatingInt32(int64_t(prefs.GetInt(counter)) + 1));
    SetAmount(prefs, keys::kCoins, coins);
}

// The buttons are off while a price is out of reach, but a purchase is also reached by other
// paths (a script, a tap in the frame the balance fell): it never leaves a negative balance.
bool GarageButton::Affordable(int level, const char* currency, int64_t balance,
                              int64_t charge) const {
    if (charge <= 0 || SaturatingSub(balance, charge) >= 0) return true;
    Log::Info("GarageButton: level " + std::to_string(level) + " costs " + std::to_string(charge) +
              " " + currency + " and the balance is " + std::to_string(balance) +
              "; nothing bought");
    return false;
}

// --- every frame ---------------------------------------------------------------------------

void GarageButton::OnFrame() {
    PreferenceStore& prefs = Prefs();
    const ShopKeys& k = Keys();
    opened.fill(false);

    // Reached level M: the shop offers every level up to M - 2 and the collection reveals
    // every level up to M. Nothing is ever taken back.
    int m = prefs.GetInt(keys::kMaxLevel);
    if (m >= 1 && m <= kLevelCount) {
        for (int n = 1; n <= std::min(m - 2, kShopLevels); ++n) {
            int pool = PoolOfLevel(n);
            SetActive(buyArea[size_t(pool)][size_t(n - kLevelsPerPool * (pool - 1))], true);
            opened[size_t(n)] = true;
        }
        for (int n = 1; n <= m; ++n) SetActive(collection[size_t(n)], false);
    }

    coins = GetAmount(prefs, keys::kCoins);
    diamonds = prefs.GetInt(keys::kDiamonds);

    // A crowded pool takes nothing more, whatever the balance. Nothing below changes a
    // pool's children, so the rule is known before the balance tests and each button is
    // set once, to where the balance test and then the crowding rule leave it: switching a
    // button on and off again within the frame would only reshuffle the running hooks.
    std::array<bool, kPoolCount + 1> crowded{};
    for (int pool = 1; pool <= kPoolCount; ++pool) {
        const SceneObject* poolObject = GetEngine().Find(k.pools[size_t(pool)]);
        crowded[size_t(pool)] =
            poolObject && poolObject->ChildCount() > size_t(kPoolCrowdingLimit);
    }
    auto crowdedLevel = [&crowded](int n) { return crowded[size_t(PoolOfLevel(n))]; };

    // Each level's two counters, read once (all purchase counters first, as a log line about
    // a damaged one has always come): nothing below writes the store.
    std::array<int32_t, kShopLevels + 1> bought{};
    std::array<float, kShopLevels + 1> price{};
    for (int n = 1; n <= kShopLevels; ++n) bought[size_t(n)] = prefs.GetInt(k.purchased[size_t(n)]);
    for (int n = 1; n <= kShopLevels; ++n)
        price[size_t(n)] = CoinPrice(prefs.GetInt(k.cps[size_t(n)]), bought[size_t(n)]);
    for (int n = 1; n <= kShopLevels; ++n) {
        SetBuyButton(lvlGasBtn[size_t(n)],
                     diamonds >= DiamondPrice(bought[size_t(n)]) && !crowdedLevel(n));
    }
    for (int n = 1; n <= kShopLevels; ++n) {
        bool on = opened[size_t(n)] && Covers(coins, price[size_t(n)]);
        SetBuyButton(lvlCoinBtn[size_t(n)], on && !crowdedLevel(n));
        // The notifier follows the balance alone: a crowded pool still shows it.
        if (on) SetActive(notif, true);
    }
    for (int n = 1; n <= kShopLevels; ++n) {
        Labels& l = labels[size_t(n)];
        const int32_t p = bought[size_t(n)];
        if (!l.built || l.purchased != p || !(l.price == price[size_t(n)])) {
            l.priceText = FormatCoins(TruncateToInt64(price[size_t(n)]));
            l.gasText = p < 1 ? "3" : std::to_string(3 * int64_t(p));
            l.purchasedText = std::to_string(p) + " purchased";
            l.purchased = p;
            l.price = price[size_t(n)];
            l.built = true;
        }
    }
    for (int n = 1; n <= kShopLevels; ++n) {
        SetText(lvlValueText[size_t(n)], labels[size_t(n)].priceText);
    }
    for (int n = 1; n <= kShopLevels; ++n) {
        SetText(lvlGasValueText[size_t(n)], labels[size_t(n)].gasText);
    }
    for (int n = 1; n <= kShopLevels; ++n) {
        SetText(lvlPurchasedText[size_t(n)], labels[size_t(n)].purchasedText);
    }

    BuyScrollEnabler();
}

}  // namespace evolve
