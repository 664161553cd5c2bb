// The progression part of the built-in player: close the popups, collect the offline earnings,
// buy the upgrades and shop items worth their price (going to the pool whose shop sells them),
// and shut every panel again so the board stays reachable. All of it through button clicks
// (and a drag where a buy list has to scroll), like a person. Visiting the pools that need
// merging is the board planner's part.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/Autoplay.h"
#include "economy/Levels.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "platform/Amount.h"
#include "platform/PreferenceStore.h"
#include "progression/GarageButton.h"
#include "progression/MapAndUpgradesOpener.h"
#include "progression/SaturatingMath.h"
#include "progression/Upgrades.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

// Purchases are weighed by what they add to the board, in level-1 objects: a bought object
// of level N is 2^(N-1) of them at once; a faster or richer bubble adds its share over the
// coming kHorizon seconds. The engineer saves actions, so it gets spare coins only; the
// offline cap pays only for absences, and this player is never away.
constexpr double kHorizon = 1800;
constexpr int64_t kSpareShare = 10;
// A purchase that gives less than this share of what the best one within reach would give is
// not worth spending on: the player saves up instead.
constexpr double kSaveFor = 0.5;
constexpr double kReach = 3;  // "within reach": at most this many times the balance
// The first pool also takes the bubbles and every pool the merges from below: shopping stops
// well before a pool is crowded.
constexpr size_t kShopRoom = 10;
// A panel shut with nothing bought stays shut a while, and a trip to another pool's shop is
// not repeated at once when the board calls the camera back.
constexpr double kPanelCooldown = 10;
constexpr double kTripCooldown = 20;

AutoAction ClickOn(const std::string& name) {
    AutoAction a;
    a.kind = AutoAction::Kind::Click;
    a.button = name;
    return a;
}

bool Clickable(const Engine& engine, const std::string& name) {
    const SceneObject* o = engine.Find(name);
    const Button* b = o ? o->GetComponent<Button>() : nullptr;
    return b && b->CanClick();
}

bool IsOpen(const Engine& engine, const char* name) {
    return engine.Find(name) != nullptr;
}

// One thing to buy: an upgrade entry, or a shop level for diamonds or coins.
struct Purchase {
    enum class Kind { Upgrade, Gas, Coin } kind = Kind::Upgrade;
    int index = 0;      // the entry or the level
    int64_t price = 0;  // coins that must be there (the shown price)
    double value = 0;   // level-1 objects gained per coin (diamond purchases: per diamond)
};

class ProgressionPlanner : public AutoplayPlanner {
public:
    std::optional<AutoAction> Next(Engine& engine) override;

private:
    // The purchase worth making now, if any.
    std::optional<Purchase> Choose(const Engine& engine) const;
    std::optional<AutoAction> InShop(Engine& engine);
    // A drag that brings the button into its scroll view, if it lies outside.
    std::optional<AutoAction> ScrollTo(Engine& engine, const std::string& button) const;
    int PoolInView(const Engine& engine) const;

    double nextUpgradesAt = 0;
    double nextShopAt = 0;
    double nextTripAt = 0;
};

int ProgressionPlanner::PoolInView(const Engine& engine) const {
    const Camera* cam = engine.MainCamera();
    if (!cam) return 1;
    float x = cam->Object().Position().x;
    return std::clamp(int(std::lround(x / kPoolSpacing)) + 1, 1, kPoolCount);
}

std::optional<Purchase> ProgressionPlanner::Choose(const Engine& engine) const {
    const PreferenceStore& prefs = engine.Prefs();
    int maxLevel = prefs.GetInt(keys::kMaxLevel);
    int64_t coins = GetAmount(prefs, keys::kCoins);
    int32_t diamonds = prefs.GetInt(keys::kDiamonds);
    std::vector<Purchase> options;

    // A store can hold any integer here: below level 3 nothing is on sale.
    int top = maxLevel < 3 ? 0 : std::min(maxLevel - 2, GarageButton::kShopLevels);

    int band = MapAndUpgradesOpener::BandOf(maxLevel);
    int entries = std::min(band, 4);
    int32_t spawn = prefs.GetInt(keys::kBaseSpawnTime);
    int32_t base = prefs.GetInt(keys::kCurrentBase);
    double perBubble = std::ldexp(1.0, std::clamp(base, 1, 6) - 1);
    for (int e = 1; e <= entries; ++e) {
        std::optional<UpgradeStep> step = Upgrades::StepFor(e, prefs.GetInt(Upgrades::KeyOf(e)));
        if (!step || step->last || step->price <= 0) continue;
        double gain = 0;
        if (e == 1 && spawn > 0 && step->newValue > 0)
            gain = perBubble * (1.0 / step->newValue - 1.0 / spawn) * kHorizon;
        else if (e == 2 && spawn > 0)
            gain = perBubble / spawn * kHorizon;
        else if (e == 4 || step->price * kSpareShare > coins)
            continue;
        options.push_back({Purchase::Kind::Upgrade, e, step->price, gain / double(step->price)});
    }

    if (top >= 1 && maxLevel <= kLevelCount) {
        // Diamonds buy nothing else: the most per diamond goes first, and a level's first
        // purchase costs none at all.
        std::optional<Purchase> gas;
        for (int n = top; n >= 1; --n) {
            const SceneObject* pool = engine.Find(PoolName(PoolOfLevel(n)));
            if (!pool || pool->ChildCount() > kShopRoom) continue;
            int32_t p = prefs.GetInt(keys::Purchased(n));
            double gain = std::ldexp(1.0, n - 1);
            if (diamonds >= GarageButton::DiamondPrice(p)) {
                double value = gain / std::max(1.0, double(GarageButton::DiamondCharge(p)));
                if (GarageButton::DiamondCharge(p) <= 0) value *= 1000;  // free: always first
                if (!gas || value > gas->value) gas = Purchase{Purchase::Kind::Gas, n, 0, value};
            }
            float shown = GarageButton::CoinPrice(prefs.GetInt(keys::Cps(n)), p);
            int64_t charge = GarageButton::CoinCharge(prefs.GetInt(keys::Cps(n)), p);
            if (charge <= 0 || !std::isfinite(shown)) continue;
            options.push_back(
                {Purchase::Kind::Coin, n, TruncateToInt64(shown), gain / double(charge)});
        }
        if (gas) return gas;
    }

    // The best within reach sets the bar; the best affordable one is bought if it clears it.
    double bar = 0;
    for (const Purchase& o : options) {
        if (double(o.price) <= kReach * double(coins)) bar = std::max(bar, o.value);
    }
    std::optional<Purchase> best;
    for (const Purchase& o : options) {
        if (o.price > coins || o.value < kSaveFor * bar) continue;
        if (!best || o.value > best->value) best = o;
    }
    return best;
}

std::optional<AutoAction> ProgressionPlanner::ScrollTo(Engine& engine,
                                                       const std::string& button) const {
    const SceneObject* o = engine.Find(button);
    if (!o) return std::nullopt;
    const SceneObject* view = o;
    while (view && !view->GetComponent<ScrollView>()) view = view->Parent();
    if (!view) return std::nullopt;
    Rect viewRect = view->GetComponent<UiRect>()->ScreenRect();
    Rect r = o->GetComponent<UiRect>()->ScreenRect();
    float below = r.y + r.h - (viewRect.y + viewRect.h);
    float above = viewRect.y - r.y;
    if (below <= 0 && above <= 0) return std::nullopt;
    // Dragging up scrolls down; the content follows the pointer one to one.
    float by = below > 0 ? -(below + 20) : above + 20;
    Vec2 from = viewRect.Center();
    Vec2 to = from + Vec2(0, std::clamp(by, -viewRect.h / 2 + 10, viewRect.h / 2 - 10));
    AutoAction drag;
    drag.kind = AutoAction::Kind::Drag;
    drag.from = engine.ScreenToWorld(from);
    drag.to = engine.ScreenToWorld(to);
    return drag;
}

std::optional<AutoAction> ProgressionPlanner::InShop(Engine& engine) {
    std::optional<Purchase> choice = Choose(engine);
    if (choice && choice->kind != Purchase::Kind::Upgrade &&
        PoolOfLevel(choice->index) == PoolInView(engine)) {
        if (IsOpen(engine, "CollectionScroll")) return ClickOn("BuyTab");
        std::string button = "Lvl" + std::to_string(choice->index) +
                             (choice->kind == Purchase::Kind::Gas ? "GasBtn" : "CoinBtn");
        if (Clickable(engine, button)) {
            if (auto drag = ScrollTo(engine, button)) return drag;
            return ClickOn(button);
        }
    }
    nextShopAt = engine.Time().time + kPanelCooldown;
    return ClickOn("CloseShop");
}

std::optional<AutoAction> ProgressionPlanner::Next(Engine& engine) {
    double now = engine.Time().time;
    if (IsOpen(engine, "ManagerMenu") && Clickable(engine, "CollectButton"))
        return ClickOn("CollectButton");

    std::optional<Purchase> choice;
    if (IsOpen(engine, "UpgradesPanel")) {
        choice = Choose(engine);
        if (choice && choice->kind == Purchase::Kind::Upgrade) {
            std::string button = "Upgrade" + std::to_string(choice->index) + "Btn";
            if (Clickable(engine, button)) return ClickOn(button);
        }
        nextUpgradesAt = now + kPanelCooldown;
        return ClickOn("CloseUpgrades");
    }
    if (IsOpen(engine, "ShopPanel")) return InShop(engine);

    // The unlock popup covers everything else.
    if (IsOpen(engine, "UnlockedMenu")) {
        if (Clickable(engine, "CloseUnlocked")) return ClickOn("CloseUnlocked");
        return std::nullopt;
    }
    choice = Choose(engine);
    if (!choice) return std::nullopt;
    if (choice->kind == Purchase::Kind::Upgrade) {
        if (now >= nextUpgradesAt && Clickable(engine, "UpgradeButton"))
            return ClickOn("UpgradeButton");
        return std::nullopt;
    }
    if (now < nextShopAt) return std::nullopt;
    // Only from a standstill: a pool button pressed during a glide queues a second move, and
    // the shop shows the pool the camera is going to.
    int here = PoolInView(engine);
    const Camera* cam = engine.MainCamera();
    if (cam && cam->Object().Position().x != PoolOffset(here)) return std::nullopt;
    int pool = PoolOfLevel(choice->index);
    if (pool != here) {
        if (now < nextTripAt) return std::nullopt;
        nextTripAt = now + kTripCooldown;
        std::string map = "MapButton" + std::to_string(pool);
        if (Clickable(engine, map)) return ClickOn(map);
        return std::nullopt;
    }
    if (Clickable(engine, "ShopButton")) return ClickOn("ShopButton");
    return std::nullopt;
}

}  // namespace

std::unique_ptr<AutoplayPlanner> MakeProgressionPlanner() {
    return std::make_unique<ProgressionPlanner>();
}

}  // namespace evolve
