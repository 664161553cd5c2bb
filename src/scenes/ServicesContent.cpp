// The online part of the main scene: the house ads' view, the limited-time ad button, the
// promotion panel and the components behind them.
#include <string>

#include "engine/Engine.h"
#include "engine/ui/Ui.h"
#include "scenes/HouseAdsView.h"
#include "scenes/MainSceneParts.h"
#include "scenes/Palette.h"
#include "scenes/UiFactory.h"
#include "scenes/art/GameArt.h"
#include "services/AdController.h"
#include "services/CrashReporter.h"
#include "services/SocketHandler.h"

namespace evolve {
namespace {

using ui::Place;

constexpr Color kClose{0.95f, 0.2f, 0.2f, 1};

SceneObject* FindAny(Engine& engine, const std::string& name) {
    for (SceneObject* o : engine.Objects())
        if (o->Name() == name && !o->IsDestroyed()) return o;
    return nullptr;
}

// The bottom bar's buttons count toward the interstitial: opening the upgrades or the shop and
// moving between pools. Clicks inside panels (buying, collecting) never do.
void CountClicks(Engine& engine, AdController& ads) {
    std::vector<std::string> counted = {"UpgradeButton", "ShopButton"};
    for (int k = 1; k <= kPoolCount; ++k) counted.push_back("MapButton" + std::to_string(k));
    ObjectRef holder = &ads.Object();
    for (const std::string& name : counted) {
        SceneObject* o = FindAny(engine, name);
        Button* b = o ? o->GetComponent<Button>() : nullptr;
        if (!b) continue;
        b->onClick = [own = std::move(b->onClick), holder] {
            if (own) own();
            if (auto* a = holder.Get<AdController>()) a->OnClick();
        };
    }
}

void BuildLimitedTimeButton(Engine& engine, SceneObject* hud, AdController& ads) {
    ObjectRef holder = &ads.Object();
    const float bottom = 108 + 16;  // above the bottom bar and the banner
    SceneObject* button = ui::Button(
        engine, hud, "LimitedTimeAdBtn", {{1, 1}, {-14, -bottom - 34}, {100, 100}, {1, 1}},
        sprites::kButtonRound, "",
        [holder] {
            if (auto* a = holder.Get<AdController>()) a->OnLimitedAdClicked();
        },
        palette::kGold);
    ui::Image(engine, button, "LimitedTimeAdIcon", {{0.5f, 0.5f}, {0, -12}, {54, 54}},
              sprites::kIconVideo);
    // What the video pays: three diamonds.
    ui::Image(engine, button, "LimitedTimeAdDiamond", {{0.5f, 1}, {-12, -20}, {26, 26}},
              sprites::kDiamond);
    ui::Text(engine, button, "LimitedTimeAdBonus", {{0.5f, 1}, {14, -20}, {26, 28}}, "3", 20);
    // The seconds left, in a pill under the button, with their unit.
    SceneObject* pill = ui::Image(engine, button, "LimitedTimeAdPill",
                                  {{0.5f, 1}, {0, 20}, {96, 30}}, sprites::kBarBg);
    SceneObject* counter = ui::Text(engine, pill, "Counter", {{0.5f, 0.5f}, {-16, 0}, {52, 30}},
                                    std::to_string(AdController::kLimitedOffer), 20, {},
                                    TextAlign::Right);
    ui::Text(engine, pill, "CounterUnit", {{0.5f, 0.5f}, {28, 0}, {32, 30}}, "sec", 15,
             {0.85f, 0.9f, 1, 1}, TextAlign::Left);
    button->SetActive(false);
    ads.limitedTimeAdBtn = button;
    ads.counter = counter;
}

void BuildPromotionPanel(Engine& engine, SceneObject* popupCanvas, SocketHandler& promo) {
    SceneObject* panel = ui::Fill(engine, popupCanvas, "AdContainer");
    ui::BackdropBelowTopBar(engine, panel, "AdContainerBackdrop");
    SceneObject* window = ui::Image(engine, panel, "AdWindow", {{0.5f, 0.5f}, {0, 0}, {480, 640}},
                                    sprites::kPanel, palette::kWindow, true);
    ui::Text(engine, window, "AdTitle", {{0.5f, 0}, {0, 50}, {380, 50}}, "You may also like", 32,
             palette::kGold);
    ObjectRef target = panel;
    ui::Button(
        engine, window, "CloseAdContainer", {{1, 0}, {-38, 38}, {64, 64}}, sprites::kButtonRound,
        "X",
        [target] {
            if (SceneObject* p = target.Get()) p->SetActive(false);
        },
        kClose, 30);
    // The picture sits on a plain frame, so a promotion without one still looks intended.
    SceneObject* frame = ui::Image(engine, window, "AdPictureFrame",
                                   {{0.5f, 0}, {0, 280}, {340, 340}}, sprites::kPanel,
                                   {0.1f, 0.12f, 0.2f, 1});
    SceneObject* picture = ui::Fill(engine, frame, "AdPicture");
    picture->GetComponent<UiRect>()->margins = Vec4(10, 10, 10, 10);
    picture->AddComponent<RawImage>()->raycastTarget = false;
    SceneObject* name = ui::Text(engine, window, "AdGameName", {{0.5f, 0}, {0, 490}, {420, 50}},
                                 "", 34);
    ObjectRef holder = &promo.Object();
    ui::Button(
        engine, window, "YesButton", {{0.5f, 1}, {0, -64}, {260, 84}}, sprites::kButton, "Play",
        // The game opens in the browser; coming back, the player finds the board, not the
        // offer they already took.
        [holder, target] {
            if (auto* s = holder.Get<SocketHandler>()) s->OnYesClicked();
            if (SceneObject* p = target.Get()) p->SetActive(false);
        },
        {0.3f, 0.75f, 0.35f, 1}, 32);
    promo.adContainer = panel;
    promo.adGameName = name;
    promo.imageToDisplay = picture;
    panel->SetActive(false);
}

}  // namespace

void BuildServicesContent(Engine& engine, MainSceneContext& ctx) {
    BuildHouseAdsView(engine);
    if (auto* ads = ctx.gameController->GetComponent<AdController>()) {
        BuildLimitedTimeButton(engine, ctx.hudCanvas, *ads);
        CountClicks(engine, *ads);
    }
    // The promotion channel and the crash reporter live with the main scene: its panel shows
    // the promotion, and reports of earlier runs go out once the player is in the game.
    SceneObject* online = engine.CreateObject("OnlineServices");
    auto* promo = online->AddComponent<SocketHandler>();
    online->AddComponent<CrashReporter>();
    BuildPromotionPanel(engine, ctx.popupCanvas, *promo);
}

}  // namespace evolve
