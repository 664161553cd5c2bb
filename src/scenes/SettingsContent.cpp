// The settings part of the main scene, as a scene editor would hold it: the gear button under
// the top bar, the settings panel with the sound and music toggles and the two links, and the
// object that runs them and plays the background music.
#include <string>

#include "app/SettingsMenu.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "platform/Settings.h"
#include "scenes/MainSceneParts.h"
#include "scenes/Palette.h"
#include "scenes/UiFactory.h"
#include "scenes/art/GameArt.h"
#include "scenes/art/GameSounds.h"

namespace evolve {
namespace {

constexpr Color kClose{0.95f, 0.2f, 0.2f, 1};
constexpr Color kLink{0.35f, 0.5f, 0.9f, 1};
constexpr Color kCaption{0.8f, 0.85f, 1, 1};

std::function<void()> Call(SceneObject* holder, void (SettingsMenu::*op)()) {
    ObjectRef ref = holder;
    return [ref, op] {
        if (SettingsMenu* c = ref.Get<SettingsMenu>()) (c->*op)();
    };
}

std::function<void()> Show(SceneObject* panel, bool shown) {
    ObjectRef ref = panel;
    return [ref, shown] {
        if (SceneObject* p = ref.Get()) p->SetActive(shown);
    };
}

// A toggle with its caption beside it; returns the toggle.
SceneObject* Toggle(Engine& engine, SceneObject* window, const std::string& name, float y,
                    const std::string& sprite, const std::string& caption,
                    std::function<void()> onClick) {
    SceneObject* row = ui::Image(engine, window, name + "Row", {{0.5f, 0}, {0, y}, {380, 120}},
                                 "panel", Color{0.26f, 0.29f, 0.42f, 1});
    ui::Text(engine, row, name + "Caption", {{0, 0.5f}, {30, 0}, {200, 50}, {0, 0.5f}}, caption,
             30, kCaption, TextAlign::Left);
    return ui::Button(engine, row, name, {{1, 0.5f}, {-66, 0}, {100, 100}}, sprite, "",
                      std::move(onClick));
}

}  // namespace

void BuildSettingsContent(Engine& engine, MainSceneContext& ctx) {
    // The holder stays active while the panel is hidden: the music follows "music" from the
    // first frame on, whether or not the panel is ever opened.
    SceneObject* holder = ui::Fill(engine, ctx.panelCanvas, "Settings");
    auto* menu = holder->AddComponent<SettingsMenu>();
    auto* music = holder->AddComponent<AudioSource>();
    music->clip = sounds::Clip(sounds::kMusic);
    music->loop = true;
    music->music = true;
    menu->soundOn = sprites::kSoundOn;
    menu->soundOff = sprites::kSoundOff;
    menu->musicOn = sprites::kMusicOn;
    menu->musicOff = sprites::kMusicOff;

    SceneObject* panel = ui::Fill(engine, holder, "SettingsPanel");
    ui::BackdropBelowTopBar(engine, panel, "SettingsBackdrop");
    SceneObject* window =
        ui::Image(engine, panel, "SettingsWindow", {{0.5f, 0.5f}, {0, 0}, {460, 600}}, "panel",
                  palette::kWindow, true);
    ui::Text(engine, window, "SettingsTitle", {{0.5f, 0}, {0, 44}, {300, 50}}, "Settings", 36,
             palette::kGold);
    ui::Button(engine, window, "CloseSettings", {{1, 0}, {-38, 38}, {64, 64}}, "button_round", "X",
               Show(panel, false), kClose, 30);

    // Title, the two toggle rows and the two links, evenly down the window: the first row
    // starts clear of the title and the close button.
    menu->soundBtn = Toggle(engine, window, "SoundBtn", 165, sprites::kSoundOn, "Sound",
                            Call(holder, &SettingsMenu::OnSoundClick));
    menu->musicBtn = Toggle(engine, window, "MusicBtn", 305, sprites::kMusicOn, "Music",
                            Call(holder, &SettingsMenu::OnMusicClick));
    if (const Settings* cfg = engine.Service<Settings>(); cfg && !cfg->remindersNote.empty())
        ui::Text(engine, window, "RemindersNote", {{0.5f, 0}, {0, 395}, {420, 40}},
                 cfg->remindersNote, 18, kCaption);
    ui::Button(engine, window, "PrivacyLink", {{0.5f, 1}, {0, -150}, {320, 70}}, "button",
               "Privacy policy", Call(holder, &SettingsMenu::OnPrivacyClicked), kLink, 26);
    ui::Button(engine, window, "MoreGamesLink", {{0.5f, 1}, {0, -66}, {320, 70}}, "button",
               "More games", Call(holder, &SettingsMenu::OnAddGamesClick), kLink, 26);
    panel->SetActive(false);

    // Under the top bar's right end, clear of the amounts and of the bottom bar's buttons. Its
    // own canvas sorts below the HUD: the first steps' hints follow the bubbles and may pass
    // over the gear, and they stay readable when they do.
    SceneObject* gearCanvas = ui::Canvas(engine, "SettingsButtonCanvas", -1);
    SceneObject* button =
        ui::Button(engine, gearCanvas, "SettingsButton", {{1, 0}, {-44, 209}, {68, 68}},
                   "button_round", "", Show(panel, true), palette::kGold);
    ui::Image(engine, button, "SettingsButtonIcon", {{0.5f, 0.5f}, {0, 0}, {50, 50}},
              sprites::kIconSettings);
}

}  // namespace evolve
