// The board part of the main scene, as a scene editor would hold it: the level, bubble,
// engineer and effect templates, the top bar of the HUD with the three amounts and the timer
// indicators, the unlock popup, the sound holders and the board components.
#include <string>

#include "board/BubleTouch.h"
#include "board/CoinScript.h"
#include "board/DragAndDrop.h"
#include "board/Engineer.h"
#include "board/ObjectsInScene.h"
#include "board/RandomMovement.h"
#include "board/TimelySpawner.h"
#include "economy/CoinsPerSecond.h"
#include "economy/Levels.h"
#include "economy/UpdateValues.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/ParticleSystem.h"
#include "engine/Physics2D.h"
#include "engine/SpriteRenderer.h"
#include "scenes/BarCaptions.h"
#include "scenes/FirstStepsHint.h"
#include "scenes/MainSceneParts.h"
#include "scenes/Palette.h"
#include "scenes/SceneNames.h"
#include "scenes/UiFactory.h"

namespace evolve {
namespace {

using ui::Place;

const AudioClip kMergeClip{"merge", 0.4};
const AudioClip kBreakClip{"break", 0.3};
const AudioClip kRoboticClip{"robotic", 1.0};

constexpr Color kBubbleBlue{0.45f, 0.8f, 1, 1};
constexpr Color kEngineerOrange{1, 0.6f, 0.2f, 1};
constexpr Color kDiamondCyan{0.4f, 0.95f, 1, 1};
constexpr Color kRateGreen{0.6f, 1, 0.6f, 1};
constexpr Color kRateDim{0.6f, 0.8f, 0.65f, 1};
constexpr Color kHintWhite{1, 0.97f, 0.85f, 1};

// Draw order on the board: objects, bubbles over them, the engineer, effects on top.
constexpr int kObjectOrder = 0;
constexpr int kBubbleOrder = 1;
constexpr int kEngineerOrder = 2;
constexpr int kEffectOrder = 3;

// Left edge x, vertical centre y inside the top bar.
Place At(float x, float y, float w, float h) {
    return Place{{0, 0}, {x, y}, {w, h}, {0, 0.5f}};
}

SceneObject* Effect(Engine& engine, const std::string& name, Color color, int count, float speed,
                    float size) {
    SceneObject* t = engine.CreateTemplate(name);
    t->SetTag(names::kParticleTag);
    auto* ps = t->AddComponent<ParticleSystem>();
    ps->duration = 0.5;  // short: the coins-per-second text waits for these to end
    ps->color = color;
    ps->count = count;
    ps->speed = speed;
    ps->particleSize = size;
    auto* sr = t->AddComponent<SpriteRenderer>();
    sr->sprite = "particle";
    sr->size = Vec2(0, 0);  // the burst is drawn from the particle system
    sr->order = kEffectOrder;
    return t;
}

SceneObject* Sprite(SceneObject* o, const std::string& sprite, Vec2 size, int order) {
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sprite = sprite;
    sr->size = size;
    sr->order = order;
    return o;
}

// A horizontal bar that fills from the left, over its background.
Image* FillBar(Engine& engine, SceneObject* parent, const std::string& name,
               const std::string& background, Place place, Color color, float fill) {
    ui::Image(engine, parent, background, place, "bar_bg");
    auto* img = ui::Image(engine, parent, name, place, "bar", color)->GetComponent<Image>();
    img->fillMethod = FillMethod::Horizontal;
    img->SetFill(fill);
    return img;
}

struct Hud {
    SceneObject* coinsText;
    SceneObject* cpsText;
    SceneObject* diamondTxt;
    SceneObject* bubbleFill;
    SceneObject* engineerFill;
    SceneObject* diamondEarnIndicator;
    SceneObject* bubbleCaption;
    SceneObject* engineerCaption;
    SceneObject* diamondCaption;
};

Hud BuildTopBar(Engine& engine, SceneObject* canvas) {
    Hud hud{};
    SceneObject* bar =
        ui::Image(engine, canvas, "TopBar", {{0.5f, 0}, {0, 0}, {540, ui::kTopBarHeight}, {0.5f, 0}},
                  "panel", palette::kBar);
    // Row 1: the balance on the left with the rate under it, diamonds on the right. The
    // balance gets most of the width: "123.456 T" must not run into the rate or the diamonds.
    ui::Image(engine, bar, "CoinIcon", At(10, 50, 50, 50), "coin");
    hud.coinsText = ui::Text(engine, bar, names::kCoinsText, At(66, 32, 300, 44), "0", 32,
                             palette::kGold, TextAlign::Left);
    // The rate is a bare number that the components write, so its unit goes in front, where
    // it stays put whatever the number's width.
    ui::Text(engine, bar, "CpsLabel", At(66, 74, 80, 28), "per sec", 18, kRateDim, TextAlign::Left);
    hud.cpsText = ui::Text(engine, bar, names::kCpsText, At(146, 74, 170, 30), "0", 22, kRateGreen,
                           TextAlign::Left);
    ui::Image(engine, bar, "DiamondIcon", At(388, 50, 46, 46), "diamond");
    hud.diamondTxt = ui::Text(engine, bar, names::kDiamondTxt, At(440, 50, 92, 50), "0", 32,
                              kDiamondCyan, TextAlign::Left);

    // Row 2: the bubble timer, the engineer timer (shown once the engineer is unlocked) and
    // the merge counter's progress toward the next diamond.
    ui::Image(engine, bar, "BubbleIcon", At(10, 124, 46, 46), "bubble");
    hud.bubbleFill = &FillBar(engine, bar, names::kBubbleFill, "BubbleFillBG", At(62, 124, 150, 26),
                              kBubbleBlue, 0)
                          ->Object();
    Image* engineerFill = FillBar(engine, bar, names::kEngineerFill, names::kEngineerFillBG,
                                  At(276, 124, 116, 26), kEngineerOrange, 0);
    SceneObject* engineerBG = engine.Find(names::kEngineerFillBG);
    ui::Image(engine, engineerBG, "EngineerIcon", {{0, 0.5f}, {-26, 0}, {46, 46}}, "engineer");
    hud.engineerFill = &engineerFill->Object();
    engineerBG->SetActive(false);
    hud.engineerFill->SetActive(false);

    // The fill follows the merge counter, which outlives the scene.
    float merges = float(DragAndDrop::diamondEarnCount) * DragAndDrop::kIndicatorStep;
    Image* diamondFill = FillBar(engine, bar, names::kDiamondEarnIndicator, "DiamondEarnBG",
                                 At(444, 124, 86, 26), kDiamondCyan, merges);
    ui::Image(engine, engine.Find("DiamondEarnBG"), "DiamondEarnIcon",
              {{0, 0.5f}, {-20, 0}, {34, 34}}, "diamond");
    hud.diamondEarnIndicator = &diamondFill->Object();
    // Each bar says what it fills toward, over the fill.
    // The narrow merge bar's caption is set a size smaller, so that "20/20 merges" fits at its
    // own size: a line shrunk to fit its box blurs its letters at this size.
    auto caption = [&engine](SceneObject* fill, const std::string& name, int size) {
        float w = fill->GetComponent<UiRect>()->size.x;
        return ui::Text(engine, fill, name, {{0.5f, 0.5f}, {0, 0}, {w - 6, 26}}, "", size);
    };
    hud.bubbleCaption = caption(hud.bubbleFill, "BubbleFillCaption", 14);
    hud.engineerCaption = caption(hud.engineerFill, "EngineerFillCaption", 14);
    hud.diamondCaption = caption(hud.diamondEarnIndicator, "DiamondEarnCaption", 12);
    return hud;
}

// The first launch's two lessons, over the board and under every panel and popup.
void BuildFirstStepsHint(Engine& engine, SceneObject* canvas) {
    SceneObject* holder = ui::Fill(engine, canvas, "FirstStepsHint");
    auto* hint = holder->AddComponent<FirstStepsHint>();
    SceneObject* tap = ui::Text(engine, holder, "TapBubbleHint", {{0, 0}, {0, 0}, {300, 44}},
                                "Tap the bubble!", 30, kHintWhite);
    tap->GetComponent<Text>()->SetBold(true);
    // Low on the board, clear of the buttons on the right and of the income rising under
    // the balance.
    SceneObject* drag = ui::Text(engine, holder, "DragHint", {{0.5f, 0}, {0, 806}, {520, 40}},
                                 "Drag two equal vehicles together", 24, kHintWhite);
    drag->GetComponent<Text>()->SetBold(true);
    hint->tapHint = tap;
    hint->dragHint = drag;
    tap->SetActive(false);
    drag->SetActive(false);
}

struct Popup {
    SceneObject* menu;
    SceneObject* image;
    SceneObject* rateText;
    SceneObject* description;
};

Popup BuildUnlockPopup(Engine& engine, SceneObject* canvas) {
    Popup p{};
    // The menu itself is a translucent backdrop that takes every press: the popup is modal.
    p.menu = ui::BackdropBelowTopBar(engine, canvas, names::kUnlockedMenu);

    SceneObject* window =
        ui::Image(engine, p.menu, "UnlockedWindow", {{0.5f, 0.5f}, {0, 0}, {440, 560}}, "panel",
                  palette::kWindow, true);
    ui::Text(engine, window, "UnlockedTitle", {{0.5f, 0}, {0, 50}, {400, 56}}, "New vehicle!", 34,
             palette::kGold);
    p.image = ui::Image(engine, window, names::kUnlockedImage, {{0.5f, 0}, {0, 200}, {220, 220}},
                        "level1");
    p.description = ui::Text(engine, window, names::kUnlockedDescription,
                             {{0.5f, 0}, {0, 340}, {400, 64}}, "", 28);
    p.description->GetComponent<Text>()->SetWrap(true);
    p.rateText = ui::Text(engine, window, names::kUnlockedText, {{0.5f, 0}, {0, 400}, {400, 50}},
                          "", 30, palette::kGold);
    ObjectRef menu = p.menu;
    ui::Button(engine, window, names::kCloseUnlocked, {{0.5f, 1}, {0, -60}, {200, 72}}, "button",
               "OK", [menu] {
                   if (SceneObject* m = menu.Get()) m->SetActive(false);
               });
    p.menu->SetActive(false);
    return p;
}

}  // namespace

void BuildBoardContent(Engine& engine, MainSceneContext& ctx) {
    // Templates. Every level template sits at the origin, which lies in the first pool: a
    // merge across pools adds the next pool's offset to the result template's position.
    SceneObject* coinEffect = Effect(engine, "CoinParticles", palette::kGold, 10, 2.5f, 0.18f);
    // Warm and wide: the burst has to read on the light grounds of the first pools too.
    SceneObject* mergeEffect = Effect(engine, "MergeParticles", Color{1, 0.9f, 0.35f, 1}, 32, 8, 0.36f);
    SceneObject* breakEffect = Effect(engine, "BreakParticles", kBubbleBlue, 16, 3, 0.25f);
    ctx.particleTemplate = mergeEffect;
    for (int n = 1; n <= kLevelCount; ++n) {
        SceneObject* t = engine.CreateTemplate("Level" + std::to_string(n));
        t->SetTag(LevelTag(n));
        t->SetLocalScale(Vec3(0.6f, 0.6f, 1));
        // About 1.9 units on the board (80 pixels): big enough for a thumb and for the
        // drawing to read.
        Sprite(t, "level" + std::to_string(n), Vec2(3.1f, 3.1f), kObjectOrder);
        t->AddComponent<BoxCollider2D>()->SetSize(Vec2(2.4f, 2.4f));
        t->AddComponent<RandomMovement>();
        t->AddComponent<CoinScript>()->particleSys = coinEffect;
        ctx.levelTemplates[size_t(n)] = t;
    }
    // Bubbles live at local scale (2, 2, 0); sprite and collider are sized for about 1.6
    // world units at that scale.
    SceneObject* bubble = engine.CreateTemplate("Bubble");
    bubble->SetTag(names::kBubbleTag);
    bubble->SetLocalScale(Vec3(2, 2, 0));
    Sprite(bubble, "bubble", Vec2(0.8f, 0.8f), kBubbleOrder);
    bubble->AddComponent<BoxCollider2D>()->SetSize(Vec2(0.8f, 0.8f));
    ctx.bubbleTemplate = bubble;
    SceneObject* worker = engine.CreateTemplate("Engineer");
    worker->SetTag(names::kEngineerTag);
    Sprite(worker, "engineer", Vec2(1.6f, 1.6f), kEngineerOrder);
    worker->AddComponent<BoxCollider2D>()->SetSize(Vec2(1.2f, 1.2f));
    ctx.engineerTemplate = worker;

    ctx.soundHolder = engine.CreateObject("SoundHolder");
    ctx.soundHolder->AddComponent<AudioSource>();
    SceneObject* engineerAudio = engine.CreateObject("EngineerAudio");
    engineerAudio->AddComponent<AudioSource>()->clip = kRoboticClip;

    Hud hud = BuildTopBar(engine, ctx.hudCanvas);
    BuildFirstStepsHint(engine, ctx.hudCanvas);
    Popup popup = BuildUnlockPopup(engine, ctx.popupCanvas);

    // The engineer waits switched off until the unlocking switches it on.
    auto* engineer = ctx.gameController->AddComponent<Engineer>();
    engineer->engineer = worker;
    for (int n = 2; n <= Engineer::kTopLevel + 1; ++n) {
        engineer->lvlObj[size_t(n)] = ctx.levelTemplates[size_t(n)];
    }
    engineer->engineerImageToBeFilled = hud.engineerFill;
    engineer->diamondImageToBeFilled = hud.diamondEarnIndicator;
    engineer->audioSource = engineerAudio;
    engineer->soundHolder = ctx.soundHolder;
    engineer->merge = kMergeClip;
    engineer->roboticRepair = kRoboticClip;
    engineer->SetEnabled(false);

    // Dragging runs before the bubble press in each frame, so a press that breaks a bubble
    // has already picked up the bubble and can never grab the object that replaces it.
    SceneObject* board = engine.CreateObject("BoardController");
    auto* drag = board->AddComponent<DragAndDrop>();
    for (int n = 2; n <= kLevelCount; ++n) drag->lvlObj[size_t(n)] = ctx.levelTemplates[size_t(n)];
    drag->unlockedMenu = popup.menu;
    drag->unlockedImage = popup.image;
    drag->unlockedText = popup.rateText;
    drag->unlockedDescription = popup.description;
    drag->diamondEarnIndicator = hud.diamondEarnIndicator;
    drag->diamondTxt = hud.diamondTxt;
    drag->particleSys = mergeEffect;
    drag->soundHolder = ctx.soundHolder;
    drag->merge = kMergeClip;

    auto* breaker = board->AddComponent<BubleTouch>();
    for (int n = 1; n <= BubleTouch::kMaxBase; ++n) {
        breaker->lvlObj[size_t(n)] = ctx.levelTemplates[size_t(n)];
    }
    breaker->particleSys = breakEffect;
    breaker->soundHolder = ctx.soundHolder;
    breaker->createBreak = kBreakClip;
    breaker->unlockedMenu = popup.menu;
    breaker->unlockedImage = popup.image;
    breaker->unlockedText = popup.rateText;
    breaker->unlockedDescription = popup.description;

    auto* spawner = board->AddComponent<TimelySpawner>();
    spawner->baseSpawnObj = bubble;
    spawner->Pool1Objs = ctx.pools[1];
    spawner->bubbleImageToBeFilled = hud.bubbleFill;

    auto* captions = board->AddComponent<BarCaptions>();
    captions->bubbleFill = hud.bubbleFill;
    captions->engineerFill = hud.engineerFill;
    captions->diamondFill = hud.diamondEarnIndicator;
    captions->bubbleCaption = hud.bubbleCaption;
    captions->engineerCaption = hud.engineerCaption;
    captions->diamondCaption = hud.diamondCaption;
    captions->spawner = board;
    captions->engineer = ctx.gameController;
    captions->pool1 = ctx.pools[1];

    auto* saved = board->AddComponent<ObjectsInScene>();
    for (int n = 1; n <= kLevelCount; ++n) saved->lvlObj[size_t(n)] = ctx.levelTemplates[size_t(n)];
    saved->bubble = bubble;

    board->AddComponent<CoinsPerSecond>();
    auto* values = board->AddComponent<UpdateValues>();
    values->coinsText = hud.coinsText;
    values->cpsText = hud.cpsText;
}

}  // namespace evolve
