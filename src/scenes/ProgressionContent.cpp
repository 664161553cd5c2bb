// The progression part of the main scene, as a scene editor would hold it: the bottom bar with
// the upgrades, shop and map buttons, the upgrades and shop panels, the offline-earnings popup,
// and the components that run them.
#include <array>
#include <functional>
#include <string>

#include "engine/Engine.h"
#include "engine/ui/Ui.h"
#include "progression/GarageButton.h"
#include "progression/Manager.h"
#include "progression/MapAndUpgradesOpener.h"
#include "progression/MoveBetweenPools.h"
#include "progression/Upgrades.h"
#include "scenes/BoardFeedback.h"
#include "scenes/EmptyPoolHint.h"
#include "scenes/FloatingGains.h"
#include "scenes/LevelIcon.h"
#include "scenes/HouseAdsView.h"
#include "scenes/MainSceneParts.h"
#include "scenes/MapRowLayout.h"
#include "scenes/Palette.h"
#include "scenes/SceneNames.h"
#include "scenes/ShopEmptyNote.h"
#include "scenes/StageWords.h"
#include "scenes/UiFactory.h"
#include "scenes/art/GameArt.h"
#include "scenes/art/GameSounds.h"
#include "services/AdController.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

using ui::Place;

constexpr Color kEntry{0.26f, 0.29f, 0.42f, 1};
// The camera's smoothing time between pools: the farthest glide (pool 1 to 5) arrives in
// about a third of that pool 1 to 2 takes in a second.
constexpr float kPoolGlideSeconds = 0.08f;
constexpr Color kBadge{0.95f, 0.2f, 0.2f, 1};
constexpr Color kInvisible{1, 1, 1, 0};

std::string Numbered(const char* prefix, int n, const char* suffix = "") {
    return prefix + std::to_string(n) + suffix;
}

// Names a component looks for may belong to objects that start hidden: search them all.
SceneObject* FindAny(Engine& engine, const std::string& name) {
    for (SceneObject* o : engine.Objects()) {
        if (o->Name() == name && !o->IsDestroyed()) return o;
    }
    return nullptr;
}

// A button whose label is its own named text (components colour or rewrite it); returns the
// label.
SceneObject* LabelledButton(Engine& engine, SceneObject* parent, const std::string& name,
                            Place place, const std::string& sprite, const std::string& labelName,
                            const std::string& label, std::function<void()> onClick,
                            int fontSize = 24, Color color = {}) {
    SceneObject* b = ui::Button(engine, parent, name, place, sprite, "", std::move(onClick), color);
    SceneObject* l = ui::Fill(engine, b, labelName);
    auto* t = l->AddComponent<Text>();
    t->SetText(label);
    t->SetFontSize(fontSize);
    return l;
}

// A close button in the top right corner of a window.
void CloseButton(Engine& engine, SceneObject* window, const std::string& name, SceneObject* panel) {
    ObjectRef target = panel;
    ui::Button(
        engine, window, name, {{1, 0}, {-38, 38}, {64, 64}}, "button_round", "X",
        [target] {
            if (SceneObject* p = target.Get()) p->SetActive(false);
        },
        kBadge, 30);
}

// A small red badge in the corner of a bottom-bar button.
SceneObject* Badge(Engine& engine, SceneObject* button, const std::string& name) {
    SceneObject* b =
        ui::Image(engine, button, name, {{1, 0}, {-10, 10}, {34, 34}}, "button_round", kBadge);
    ui::Text(engine, b, name + "Mark", {{0.5f, 0.5f}, {0, 0}, {34, 34}}, "!", 24);
    b->SetActive(false);
    return b;
}

template <class T>
std::function<void()> Call(SceneObject* holder, void (T::*op)()) {
    ObjectRef ref = holder;
    return [ref, op] {
        if (T* c = ref.Get<T>()) (c->*op)();
    };
}

template <class T>
std::function<void()> Call(SceneObject* holder, void (T::*op)(int), int arg) {
    ObjectRef ref = holder;
    return [ref, op, arg] {
        if (T* c = ref.Get<T>()) (c->*op)(arg);
    };
}

// --- bottom bar ------------------------------------------------------------------------------

struct BottomBar {
    SceneObject* upgradeButton;
    SceneObject* notifier;
    SceneObject* shopButton;
    SceneObject* notif;
    std::array<SceneObject*, kPoolCount + 1> mapButtons{};
    std::array<SceneObject*, kPoolCount> mapBGs{};
};

// Everything the thumb uses sits in the bottom bar. The bar and the ad banner's strip under it
// take the lowest 108 pixels together: the board's lowest row of vehicles wanders just above
// them and presses on the bar never reach the board. The banner never covers a button, and
// every button in the bar is still over a thumb's width.
constexpr float kBottomReserve = 108;
constexpr float kBottomBarHeight = kBottomReserve - HouseAdsView::kBannerHeight;
constexpr float kRoundButton = 68;
constexpr float kMapButton = 64;
constexpr float kMapStep = 66;

BottomBar BuildBottomBar(Engine& engine, SceneObject* hud, SceneObject* camera,
                         SceneObject* upgradesPanel, SceneObject* shopPanel) {
    BottomBar bar{};
    SceneObject* root =
        ui::Image(engine, hud, "BottomBar",
                  {{0.5f, 1}, {0, -HouseAdsView::kBannerHeight}, {540, kBottomBarHeight}, {0.5f, 1}},
                  "panel", palette::kBar, true);

    ObjectRef upgrades = upgradesPanel;
    ObjectRef shop = shopPanel;
    const Vec2 round{kRoundButton, kRoundButton};
    const float roundCentre = 8 + kRoundButton / 2;
    bar.upgradeButton =
        ui::Button(engine, root, "UpgradeButton", {{0, 0.5f}, {roundCentre, 0}, round},
                   "button_round", "", {}, palette::kGold);
    ui::Image(engine, bar.upgradeButton, "UpgradeButtonIcon", {{0.5f, 0.5f}, {0, 0}, {56, 56}},
              "icon_upgrade");
    bar.notifier = Badge(engine, bar.upgradeButton, "Notifier");
    ObjectRef notifier = bar.notifier;
    bar.upgradeButton->GetComponent<Button>()->onClick = [upgrades, notifier] {
        if (SceneObject* n = notifier.Get()) n->SetActive(false);
        if (SceneObject* p = upgrades.Get()) p->SetActive(true);
    };
    bar.upgradeButton->SetActive(false);

    bar.shopButton = ui::Button(engine, root, "ShopButton", {{1, 0.5f}, {-roundCentre, 0}, round},
                                "button_round", "", {}, palette::kGold);
    ui::Image(engine, bar.shopButton, "ShopButtonIcon", {{0.5f, 0.5f}, {0, 0}, {56, 56}},
              "icon_shop");
    bar.notif = Badge(engine, bar.shopButton, "Notif");
    ObjectRef notif = bar.notif;
    bar.shopButton->GetComponent<Button>()->onClick = [shop, notif] {
        if (SceneObject* n = notif.Get()) n->SetActive(false);
        if (SceneObject* p = shop.Get()) p->SetActive(true);
    };

    // The map: pool buttons in a row between the two round buttons, on a background that
    // grows with the number of buttons shown; the row's layout keeps it centred.
    SceneObject* map = ui::Group(engine, root, "Map", {{0.5f, 0.5f}, {0, 0}, {0, kMapButton}});
    auto* layout = map->AddComponent<MapRowLayout>();
    layout->step = kMapStep;
    for (int b = 1; b <= 4; ++b) {
        float width = kMapStep * float(b + 1) + layout->padding;
        bar.mapBGs[size_t(b)] = ui::Image(engine, map, Numbered("MapBG", b),
                                          {{0, 0.5f}, {0, 0}, {width, kMapButton + 10}, {0, 0.5f}},
                                          "bar_bg", {1, 1, 1, 0.9f});
        bar.mapBGs[size_t(b)]->SetActive(false);
    }
    SceneObject* selection = ui::Image(
        engine, map, "MapSelection", {{0, 0.5f}, {0, 0}, {kMapButton + 6, kMapButton + 20}}, "bar");
    selection->SetActive(false);
    layout->selection = selection;
    auto* mover = camera->GetComponent<MoveBetweenPools>();
    for (int k = 1; k <= kPoolCount; ++k) {
        float centre = layout->padding / 2 + kMapStep * float(k - 1) + kMapStep / 2;
        SceneObject* button =
            ui::Button(engine, map, Numbered("MapButton", k),
                       {{0, 0.5f}, {centre, 0}, {kMapButton, kMapButton}}, Numbered("pool", k),
                       std::to_string(k), Call(camera, &MoveBetweenPools::ToPool, k), {}, 30);
        button->SetActive(false);
        bar.mapButtons[size_t(k)] = button;
        mover->havuzBtn[size_t(k)] = button;
        layout->buttons[size_t(k)] = button;
    }
    return bar;
}

// A caption in the middle of an opened pool that holds no vehicle yet.
void BuildEmptyPoolHint(Engine& engine, SceneObject* hud) {
    SceneObject* holder = ui::Fill(engine, hud, "EmptyPoolHintHolder");
    auto* hint = holder->AddComponent<EmptyPoolHint>();
    SceneObject* group =
        ui::Group(engine, holder, "EmptyPoolHint", {{0.5f, 0.5f}, {0, -40}, {520, 110}});
    hint->hint = group;
    hint->title = ui::Text(engine, group, "EmptyPoolTitle", {{0.5f, 0}, {0, 24}, {500, 44}}, "", 28,
                           {1, 1, 1, 0.9f});
    hint->title->GetComponent<Text>()->SetBold(true);
    hint->details = ui::Text(engine, group, "EmptyPoolDetails", {{0.5f, 0}, {0, 74}, {520, 56}}, "",
                             20, {1, 1, 1, 0.85f});
    hint->details->GetComponent<Text>()->SetWrap(true);
    group->SetActive(false);
}

// --- upgrades panel ------------------------------------------------------------------------

struct EntryLook {
    const char* caption;
    const char* icon;
};
constexpr EntryLook kEntryLooks[6] = {{"", ""},
                                      {"Bubble timer", "bubble"},
                                      {"Bubble level", "level1"},
                                      {"Engineer timer", "engineer"},
                                      {"Offline earnings", "coin"},
                                      {"More soon", "icon_map"}};

void BuildUpgradesPanel(Engine& engine, SceneObject* panel, Upgrades& upgrades,
                        MapAndUpgradesOpener& opener) {
    ui::BackdropBelowTopBar(engine, panel, "UpgradesBackdrop");
    SceneObject* window =
        ui::Image(engine, panel, "UpgradesWindow", {{0.5f, 0.5f}, {0, 29}, {500, 680}}, "panel",
                  palette::kWindow, true);
    ui::Text(engine, window, "UpgradesTitle", {{0.5f, 0}, {0, 40}, {400, 50}}, "Upgrades", 36,
             palette::kGold);
    CloseButton(engine, window, "CloseUpgrades", panel);

    // Entries open one by one as levels are reached; until then the window would look
    // unfinished without a word on why.
    ui::Text(engine, window, "UpgradesFooter", {{0.5f, 1}, {0, -50}, {440, 60}},
             StageWords::kMoreToCome, 20, {0.7f, 0.75f, 0.9f, 1})
        ->GetComponent<Text>()
        ->SetWrap(true);

    SceneObject* holder = &upgrades.Object();
    for (int e = 1; e <= 5; ++e) {
        SceneObject* entry =
            ui::Image(engine, window, Numbered("Upgrade", e),
                      {{0.5f, 0}, {0, 142 + 118 * float(e - 1)}, {460, 108}}, "panel", kEntry);
        SceneObject* icon = ui::Image(engine, entry, Numbered("Upgrade", e, "Icon"),
                                      {{0, 0.5f}, {50, 0}, {72, 72}}, kEntryLooks[e].icon);
        // The bubble level's row shows the vehicle that bubbles hold now.
        if (e == 2) icon->AddComponent<LevelIcon>()->key = keys::kCurrentBase;
        ui::Text(engine, entry, Numbered("Upgrade", e, "Caption"),
                 {{0, 0}, {100, 14}, {200, 34}, {0, 0}}, kEntryLooks[e].caption, 22,
                 {0.8f, 0.85f, 1, 1}, TextAlign::Left);
        SceneObject* label = ui::Text(engine, entry, Numbered("Upgrade", e, "Txt"),
                                      {{0, 1}, {100, -14}, {200, 44}, {0, 1}},
                                      e == 5 ? "Coming soon" : "", 30, {}, TextAlign::Left);
        upgrades.UpgradeTxt[size_t(e)] = label;
        SceneObject* button = ui::Button(
            engine, entry, Numbered("Upgrade", e, "Btn"), {{1, 0.5f}, {-80, 0}, {140, 70}},
            "button", "", Call(holder, &Upgrades::UpgradeClick, e), {0.3f, 0.75f, 0.35f, 1});
        ui::Image(engine, button, Numbered("Upgrade", e, "Coin"), {{0, 0.5f}, {22, 0}, {30, 30}},
                  "coin");
        SceneObject* price = ui::Text(engine, button, Numbered("Upgrade", e, "PriceTxt"),
                                      {{0.5f, 0.5f}, {18, 0}, {96, 60}}, e == 5 ? "-" : "", 26);
        if (e <= Upgrades::kEntries) {
            upgrades.UpgradePriceTxt[size_t(e)] = price;
            upgrades.UpgradeBtn[size_t(e)] = button;
        }
        if (e == 3) {
            // The engineer entry's own marks (a wrench badge, an underline) open with the
            // engineer.
            opener.Upgrade3Img[1] =
                ui::Image(engine, entry, "Upgrade3Img1", {{0, 0.5f}, {78, -28}, {30, 30}},
                          "icon_upgrade", palette::kGold);
            opener.Upgrade3Img[2] = ui::Image(engine, entry, "Upgrade3Img2",
                                              {{0, 1}, {50, -10}, {64, 10}}, "bar", palette::kGold);
            opener.Upgrade3Img[1]->SetActive(false);
            opener.Upgrade3Img[2]->SetActive(false);
        }
        opener.Upgrade[size_t(e)] = entry;
        entry->SetActive(false);
    }
}

// --- offline-earnings popup ----------------------------------------------------------------

void BuildManagerPopup(Engine& engine, SceneObject* popupCanvas, Manager& manager) {
    // The background lives inside the popup, so collecting (which hides the popup) also
    // takes the dimming away.
    SceneObject* menu = ui::Fill(engine, popupCanvas, "ManagerMenu");
    SceneObject* background = ui::BackdropBelowTopBar(engine, menu, "ManagerBGTrans");
    SceneObject* window =
        ui::Image(engine, menu, "ManagerWindow", {{0.5f, 0.5f}, {0, 0}, {460, 400}}, "panel",
                  palette::kWindow, true);
    ui::Text(engine, window, "ManagerTitle", {{0.5f, 0}, {0, 50}, {420, 50}}, "Welcome back!", 36,
             palette::kGold);
    ui::Text(engine, window, "ManagerSubtitle", {{0.5f, 0}, {0, 110}, {400, 60}},
             "While you were away your vehicles earned", 22)
        ->GetComponent<Text>()
        ->SetWrap(true);
    ui::Image(engine, window, "EarnedCoin", {{0.5f, 0}, {-110, 175}, {56, 56}}, "coin");
    SceneObject* earned = ui::Text(engine, window, "EarnedText", {{0.5f, 0}, {40, 175}, {220, 60}},
                                   "0", 40, palette::kGold);
    // Only the capped hours pay: say so, with the time away.
    manager.awayText = ui::Text(engine, window, "AwayText", {{0.5f, 0}, {0, 228}, {420, 34}}, "",
                                22, Color{0.85f, 0.9f, 1, 1});
    SceneObject* holder = &manager.Object();
    ui::Button(engine, window, "CollectButton", {{0.5f, 1}, {-105, -72}, {190, 80}}, "button",
               "Collect", Call(holder, &Manager::RegularCollectClick), {0.3f, 0.75f, 0.35f, 1}, 28);
    SceneObject* video =
        ui::Button(engine, window, "DoubleBtn", {{0.5f, 1}, {105, -72}, {190, 80}}, "button",
                   "Collect with video", Call(holder, &Manager::DoubleCollectClick),
                   {0.35f, 0.5f, 0.9f, 1}, 22);
    // Two short lines read better than one that touches the button's edges.
    for (SceneObject* child : video->Children()) {
        if (Text* t = child->GetComponent<Text>()) t->SetWrap(true);
        if (UiRect* r = child->GetComponent<UiRect>()) r->margins = Vec4(16, 4, 16, 4);
    }
    manager.videoNote = ui::Text(engine, window, "VideoNote", {{0.5f, 1}, {105, -14}, {200, 24}},
                                 Manager::kNoVideoNote, 16, Color{1, 0.8f, 0.7f, 1});
    manager.videoNote->SetActive(false);
    manager.managerMenu = menu;
    manager.managerBGTrans = background;
    manager.earnedText = earned;
    manager.doubleBtn = video;
    background->SetActive(false);
    menu->SetActive(false);
}

// --- shop panel ----------------------------------------------------------------------------

constexpr float kAreaStep = 110;
// Under the tabs and the line that says why the buy buttons are off.
constexpr float kListTop = 160;
constexpr float kCellStep = 160;

void BuildBuyArea(Engine& engine, SceneObject* content, GarageButton& shop, int pool, int j) {
    int n = kLevelsPerPool * (pool - 1) + j;
    SceneObject* area = ui::Image(
        engine, content, "Pool" + std::to_string(pool) + "Lvl" + std::to_string(j) + "BuyArea",
        {{0.5f, 0}, {0, kAreaStep * float(j - 1) + 3}, {480, 104}, {0.5f, 0}}, "panel", kEntry,
        true);
    ui::Image(engine, area, Numbered("Lvl", n, "Picture"), {{0, 0.5f}, {50, 0}, {84, 84}},
              Numbered("level", n));
    ui::Text(engine, area, Numbered("Lvl", n, "Name"), {{0, 0}, {100, 8}, {134, 30}, {0, 0}},
             "Lvl " + std::to_string(n), 22, {}, TextAlign::Left);
    ui::Text(engine, area, Numbered("Lvl", n, "Vehicle"),
             {{0, 0.5f}, {100, 0}, {134, 26}, {0, 0.5f}}, Level(n).vehicle, 17, {0.8f, 0.85f, 1, 1},
             TextAlign::Left);
    shop.lvlPurchasedText[size_t(n)] = ui::Text(
        engine, area, Numbered("Lvl", n, "PurchasedText"), {{0, 1}, {100, -8}, {134, 28}, {0, 1}},
        "0 purchased", 17, {0.8f, 0.85f, 1, 1}, TextAlign::Left);

    SceneObject* holder = &shop.Object();
    // Each price lies beside its icon, never on it; the coin button takes the room the
    // longest late-game prices need ("2703.360 T").
    SceneObject* gas =
        ui::Button(engine, area, Numbered("Lvl", n, "GasBtn"), {{1, 0.5f}, {-194, 0}, {92, 66}},
                   "button", "", Call(holder, &GarageButton::OnBuyClickedGas, n));
    ui::Image(engine, gas, Numbered("Lvl", n, "GasIcon"), {{0, 0.5f}, {20, 0}, {26, 26}},
              "diamond");
    shop.lvlGasValueText[size_t(n)] = ui::Text(engine, gas, Numbered("Lvl", n, "GasValueText"),
                                               {{0.5f, 0.5f}, {16, 0}, {54, 50}}, "3", 22);
    shop.lvlGasBtn[size_t(n)] = gas;

    SceneObject* coin =
        ui::Button(engine, area, Numbered("Lvl", n, "CoinBtn"), {{1, 0.5f}, {-74, 0}, {132, 66}},
                   "button", "", Call(holder, &GarageButton::OnBuyClickedCoin, n));
    ui::Image(engine, coin, Numbered("Lvl", n, "CoinIcon"), {{0, 0.5f}, {24, 0}, {24, 24}}, "coin");
    shop.lvlValueText[size_t(n)] = ui::Text(engine, coin, Numbered("Lvl", n, "ValueText"),
                                            {{0.5f, 0.5f}, {20, 0}, {88, 50}}, "", 18);
    shop.lvlCoinBtn[size_t(n)] = coin;

    shop.buyArea[size_t(pool)][size_t(j)] = area;
    area->SetActive(false);
}

// A vertical list that scrolls by dragging and by the wheel: the view takes the presses (an
// invisible image), its one child holds the rows.
SceneObject* ScrollList(Engine& engine, SceneObject* window, const std::string& name,
                        float contentHeight, SceneObject*& content) {
    SceneObject* view =
        ui::Image(engine, window, name, {{0.5f, 0}, {0, kListTop}, {490, 665 - kListTop}, {0.5f, 0}}, "panel",
                  kInvisible, true);
    view->AddComponent<ScrollView>()->contentHeight = contentHeight;
    content = ui::Group(engine, view, name + "Content",
                        {{0.5f, 0}, {0, 0}, {490, contentHeight}, {0.5f, 0}});
    return view;
}

void BuildShopPanel(Engine& engine, SceneObject* panel, GarageButton& shop,
                    const MainSceneContext& ctx) {
    ui::BackdropBelowTopBar(engine, panel, "ShopBackdrop");
    // Between the top bar and the bottom bar, so that neither peeks in at its edges.
    SceneObject* window = ui::Image(engine, panel, "ShopWindow", {{0.5f, 0.5f}, {0, 29}, {520, 680}},
                                    "panel", palette::kWindow, true);
    ui::Text(engine, window, "ShopTitle", {{0.5f, 0}, {0, 38}, {300, 50}}, "Shop", 36,
             palette::kGold);
    CloseButton(engine, window, "CloseShop", panel);

    SceneObject* holder = &shop.Object();
    shop.buyBtnText = LabelledButton(
        engine, window, "BuyTab", {{0.5f, 0}, {-120, 100}, {220, 64}}, "button", "BuyBtnText",
        "Buy", Call(holder, &GarageButton::OnBuyClicked), 26, {0.35f, 0.5f, 0.9f, 1});
    shop.collectionBtnText = LabelledButton(
        engine, window, "CollectionTab", {{0.5f, 0}, {120, 100}, {220, 64}}, "button",
        "CollectionBtnText", "Collection", Call(holder, &GarageButton::OnCollectionClicked), 26,
        {0.35f, 0.5f, 0.9f, 1});

    for (int pool = 1; pool <= kPoolCount; ++pool) {
        int areas = GarageButton::kPoolLevels[pool];
        SceneObject* content = nullptr;
        shop.buyScroll[size_t(pool)] = ScrollList(engine, window, Numbered("BuyScroll", pool),
                                                  kAreaStep * float(areas) + 6, content);
        for (int j = 1; j <= areas; ++j) BuildBuyArea(engine, content, shop, pool, j);
    }
    for (int n = 1; n <= GarageButton::kShopLevels; ++n)
        shop.lvlObj[size_t(n)] = ctx.levelTemplates[size_t(n)];

    auto* empty = window->AddComponent<ShopEmptyNote>();
    for (int pool = 1; pool <= kPoolCount; ++pool)
        empty->buyScroll[size_t(pool)] = shop.buyScroll[size_t(pool)];
    SceneObject* note =
        ui::Group(engine, window, "ShopEmptyNote", {{0.5f, 0}, {0, 300}, {440, 160}});
    ui::Text(engine, note, "ShopEmptyTitle", {{0.5f, 0}, {0, 30}, {440, 44}},
             "Nothing for sale here yet", 28, palette::kGold);
    ui::Text(engine, note, "ShopEmptyDetails", {{0.5f, 0}, {0, 100}, {420, 70}},
             "A vehicle goes on sale once you have reached two levels past it", 22,
             {0.8f, 0.85f, 1, 1})
        ->GetComponent<Text>()
        ->SetWrap(true);
    note->SetActive(false);
    empty->note = note;
    // Between the tabs and the list, where the eye goes from a dim button.
    SceneObject* full = ui::Text(engine, window, "ShopFullNote", {{0.5f, 0}, {0, 146}, {480, 24}},
                                 ShopEmptyNote::kFullText, 17, {1, 0.62f, 0.5f, 1});
    full->SetActive(false);
    empty->fullNote = full;
    // Under at most three rows, which end near y 495.
    SceneObject* few = ui::Text(engine, window, "ShopFewNote", {{0.5f, 0}, {0, 550}, {440, 80}},
                                "More go on sale as you reach higher levels; each pool's shop "
                                "sells its own vehicles (switch pools on the map)",
                                20, {0.8f, 0.85f, 1, 1});
    few->GetComponent<Text>()->SetWrap(true);
    few->SetActive(false);
    empty->fewNote = few;

    SceneObject* content = nullptr;
    SceneObject* collection =
        ScrollList(engine, window, "CollectionScroll", kCellStep * 10 + 10, content);
    for (int n = 1; n <= kLevelCount; ++n) {
        int col = (n - 1) % 3;
        int row = (n - 1) / 3;
        SceneObject* cell = ui::Image(engine, content, Numbered("CollectionCell", n),
                                      {{0.5f, 0},
                                       {kCellStep * float(col - 1), kCellStep * float(row) + 5},
                                       {150, 150},
                                       {0.5f, 0}},
                                      "panel", kEntry, true);
        ui::Image(engine, cell, Numbered("CollectionPicture", n),
                  {{0.5f, 0.5f}, {0, -12}, {100, 100}}, Numbered("level", n));
        // The picture carries the level number; the caption names the vehicle.
        ui::Text(engine, cell, Numbered("CollectionName", n), {{0.5f, 1}, {0, -18}, {150, 30}},
                 Level(n).vehicle, 19);
        // The cover hides an undiscovered level; the shop takes it away once reached.
        // The cover's picture carries its own question mark.
        SceneObject* cover = ui::Image(engine, cell, Numbered("Collection", n),
                                       {{0.5f, 0.5f}, {0, 0}, {150, 150}}, "cover");
        shop.collection[size_t(n)] = cover;
    }
    shop.collectionScroll = collection;
    collection->SetActive(false);
}

}  // namespace

// The lifted vehicle and its glowing partners, the best vehicle on each map tile, and the
// notice of a vehicle that went to another pool.
void BuildBoardFeedback(Engine& engine, MainSceneContext& ctx, const BottomBar& bar) {
    // Created after the board's controller, so it looks after DragAndDrop in each frame: a
    // drop puts the vehicle down in the same frame. A scene without the board has no lifting.
    auto* feedback = engine.CreateObject("BoardFeedback")->AddComponent<BoardFeedback>();
    if (SceneObject* board = engine.Find("BoardController")) feedback->board = board;
    feedback->engineer = ctx.gameController;
    for (SceneObject* o : ctx.popupCanvas->Children()) {
        if (o->Name() != names::kUnlockedMenu) continue;
        feedback->unlockedMenu = o;
        o->AddComponent<UiFade>();
    }
    for (int k = 1; k <= kPoolCount; ++k) {
        SceneObject* tile = bar.mapButtons[size_t(k)];
        feedback->tiles[size_t(k)] = tile;
        SceneObject* vehicle = ui::Image(engine, tile, Numbered("MapTileVehicle", k),
                                         {{1, 1}, {10, 8}, {38, 38}, {1, 1}}, sprites::Level(1));
        vehicle->SetActive(false);
        feedback->tileVehicles[size_t(k)] = vehicle;
    }
    // Under the puzzle button and its caption, across the board.
    SceneObject* holder = ui::Image(engine, ctx.hudCanvas, "PoolNotice",
                                    {{0.5f, 0}, {0, 388}, {500, 48}, {0.5f, 0}}, "bar_bg",
                                    {1, 1, 1, 0.95f});
    feedback->notice = ui::Text(engine, holder, "PoolNoticeText", {{0.5f, 0.5f}, {0, 0}, {480, 40}},
                                "", 24, palette::kGold);
    feedback->noticeHolder = holder;
    holder->SetActive(false);

    // Over panels and popups too: a purchase in the shop shows what it cost.
    SceneObject* gains = ui::Fill(engine, ctx.popupCanvas, "FloatingGains");
    auto* floating = gains->AddComponent<FloatingGains>();
    floating->soundHolder = ctx.soundHolder;
    floating->coin = sounds::Clip(sounds::kCoin);
    for (size_t i = 0; i < floating->labels.size(); ++i) {
        SceneObject* label = ui::Text(engine, gains, Numbered("GainLabel", int(i) + 1),
                                      {{0, 0}, {0, 0}, {220, 40}}, "", 26, palette::kGold);
        label->GetComponent<Text>()->SetBold(true);
        floating->labels[i] = label;
    }
}

void BuildProgressionContent(Engine& engine, MainSceneContext& ctx) {
    auto* mover = ctx.camera->AddComponent<MoveBetweenPools>();
    mover->mainCam = ctx.camera;
    // A tap on the map should feel like a cut with a glide: any pool within a quarter second.
    mover->smoothTime = kPoolGlideSeconds;

    // The game controller holds the engineer (board content), the manager, the unlocking,
    // the upgrades and the ads controller the manager asks for videos.
    SceneObject* controller = ctx.gameController;
    controller->AddComponent<AdController>();
    auto* manager = controller->AddComponent<Manager>();
    manager->adCnt = controller;
    manager->SetEnabled(false);  // the unlocking switches it on from level 11
    auto* opener = controller->AddComponent<MapAndUpgradesOpener>();
    auto* upgrades = controller->AddComponent<Upgrades>();

    SceneObject* upgradesPanel = ui::Fill(engine, ctx.panelCanvas, "UpgradesPanel");
    BuildUpgradesPanel(engine, upgradesPanel, *upgrades, *opener);
    upgradesPanel->SetActive(false);

    SceneObject* shopPanel = ui::Fill(engine, ctx.panelCanvas, "ShopPanel");
    auto* shop = shopPanel->AddComponent<GarageButton>();
    BuildShopPanel(engine, shopPanel, *shop, ctx);
    shopPanel->SetActive(false);

    BuildEmptyPoolHint(engine, ctx.hudCanvas);
    BottomBar bar = BuildBottomBar(engine, ctx.hudCanvas, ctx.camera, upgradesPanel, shopPanel);
    for (int k = 1; k <= kPoolCount; ++k) opener->MapButton[size_t(k)] = bar.mapButtons[size_t(k)];
    for (int b = 1; b <= 4; ++b) opener->mapBG[size_t(b)] = bar.mapBGs[size_t(b)];
    opener->Notifier = bar.notifier;
    opener->upgradeButton = bar.upgradeButton;
    opener->engineerFill = FindAny(engine, names::kEngineerFill);
    opener->engineerFillBG = FindAny(engine, names::kEngineerFillBG);
    shop->notif = bar.notif;

    BuildManagerPopup(engine, ctx.popupCanvas, *manager);
    BuildBoardFeedback(engine, ctx, bar);

    auto* words = engine.CreateObject("StageWords")->AddComponent<StageWords>();
    for (int e = 1; e <= 4; ++e) words->upgradeEntries[size_t(e)] = opener->Upgrade[size_t(e)];
    words->footer = FindAny(engine, "UpgradesFooter");
    words->unlockedImage = FindAny(engine, names::kUnlockedImage);
    words->unlockedTitle = FindAny(engine, "UnlockedTitle");
}

}  // namespace evolve
