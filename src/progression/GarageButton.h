#pragma once

#include <array>
#include <string>
#include <cstdint>

#include "economy/Levels.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// The shop panel: sells board objects of the levels already passed for diamonds ("Gas") or
// coins, with prices that grow with each level's purchase counter, and shows the collection
// of the levels reached. Every frame it rebuilds the offers, texts and button states from the
// store; the purchases themselves test nothing, the switched-off buttons do.
class GarageButton : public Component {
    EVOLVE_COMPONENT(GarageButton)
public:
    static constexpr int kShopLevels = 28;  // levels 29 and 30 are never sold
    static constexpr int kPoolLevels[kPoolCount + 1] = {0, 6, 6, 6, 6, 4};

    ObjectRef buyBtnText;                             // the shop tab's label
    ObjectRef collectionBtnText;                      // the collection tab's label
    std::array<ObjectRef, kPoolCount + 1> buyScroll;  // [1] .. [5]
    ObjectRef collectionScroll;
    // [1] .. [28]: lvlObj[N] is the template of a board object of level N.
    std::array<ObjectRef, kShopLevels + 1> lvlObj;
    std::array<ObjectRef, kShopLevels + 1> lvlGasBtn;
    std::array<ObjectRef, kShopLevels + 1> lvlCoinBtn;
    std::array<ObjectRef, kShopLevels + 1> lvlGasValueText;
    std::array<ObjectRef, kShopLevels + 1> lvlValueText;
    std::array<ObjectRef, kShopLevels + 1> lvlPurchasedText;
    // buyArea[K][J]: the buy area of level 6 (K - 1) + J (pool 5 has four).
    std::array<std::array<ObjectRef, kLevelsPerPool + 1>, kPoolCount + 1> buyArea;
    std::array<ObjectRef, kLevelCount + 1> collection;  // [1] .. [30]: covers of the collection
    ObjectRef notif;

    void OnCreate() override;
    void OnFrame() override;

    // The tabs.
    void OnBuyClicked();
    void OnCollectionClicked();
    void BuyScrollEnabler();

    // Bound to the buy buttons of level N (1 .. 28).
    void OnBuyClickedGas(int level);
    void OnBuyClickedCoin(int level);

    // What a purchase deducts and what is shown (and must be covered), by the level's rate r
    // and its purchase counter p.
    static int32_t DiamondCharge(int32_t p);
    static int64_t DiamondPrice(int32_t p);
    static int64_t CoinCharge(int32_t r, int32_t p);
    static float CoinPrice(int32_t r, int32_t p);  // single precision, as the balance test uses

    bool Opened(int level) const { return opened[size_t(level)]; }
    bool CollectionClicked() const { return collectionClicked; }

private:
    // Spawns the bought object in its pool; false (logged) when the scene lacks a part.
    bool PlaceBought(int level);
    bool Affordable(int level, const char* currency, int64_t balance, int64_t charge) const;
    void SetTabColors(float buyAlpha, float collectionAlpha);
    void ReportSceneGaps() const;

    bool collectionClicked = false;
    std::array<bool, kShopLevels + 1> opened{};
    // The label texts of a level as last built, with what they were built from: building
    // them is most of the shop's frame, and their inputs change only with a purchase or a rate.
    struct Labels {
        bool built = false;
        int32_t purchased = 0;
        float price = 0;
        std::string priceText, gasText, purchasedText;
    };
    std::array<Labels, kShopLevels + 1> labels{};
    int64_t coins = 0;
    int32_t diamonds = 0;
};

}  // namespace evolve
