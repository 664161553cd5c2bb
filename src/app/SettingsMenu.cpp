/*
 * Polls the two stored switches each frame and makes the button pictures and the background music
 * follow them. A click only writes the store; picture and music change when the next frame reads
 * the new value. The two link handlers share one path, with the address taken from the Settings
 * service or, without one, from a default-constructed Settings.
 */
#include "app/SettingsMenu.h"

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/ui/Ui.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Settings.h"
#include "platform/UrlOpener.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

// A reference that does not resolve, or an object without an Image, is skipped.
void ShowSprite(const ObjectRef& button, const std::string& sprite) {
    if (SceneObject* o = button.Get()) {
        if (Image* img = o->GetComponent<Image>()) img->sprite = sprite;
    }
}

// 0 becomes 1 and 1 becomes 0; a value the game never writes is left for the player to see.
void Toggle(PreferenceStore& prefs, const char* key, int32_t lastRead) {
    if (lastRead == 0)
        prefs.SetInt(key, 1);
    else if (lastRead == 1)
        prefs.SetInt(key, 0);
}

}  // namespace

void SettingsMenu::OnFrame() {
    PreferenceStore& prefs = Prefs();
    soundStatus = prefs.GetInt(keys::kSound);
    ShowSprite(soundBtn, soundStatus == 1 ? soundOn : soundOff);

    musicStatus = prefs.GetInt(keys::kMusic);
    AudioSource* music = Object().GetComponent<AudioSource>();
    if (musicStatus == 1) {
        ShowSprite(musicBtn, musicOn);
        // Runs every frame, so the IsPlaying test keeps a running track from being told to play
        // again.
        if (music && !music->IsPlaying()) music->Play();
    } else {
        ShowSprite(musicBtn, musicOff);
        if (music && music->IsPlaying()) music->Stop();
    }
}

// Works on the value cached by OnFrame: with 1 cached, two clicks before the next frame both write
// 0.
void SettingsMenu::OnSoundClick() {
    Toggle(Prefs(), keys::kSound, soundStatus);
}

void SettingsMenu::OnMusicClick() {
    Toggle(Prefs(), keys::kMusic, musicStatus);
}

void SettingsMenu::OnPrivacyClicked() {
    const Settings* s = GetEngine().Service<Settings>();
    Open(s ? s->privacyUrl : Settings{}.privacyUrl, "privacy policy");
}

void SettingsMenu::OnAddGamesClick() {
    const Settings* s = GetEngine().Service<Settings>();
    Open(s ? s->moreGamesUrl : Settings{}.moreGamesUrl, "more games");
}

void SettingsMenu::Open(const std::string& url, const char* what) {
    UrlOpener* opener = GetEngine().Service<UrlOpener>();
    if (!opener) {
        Log::Warn(std::string("Settings: no URL opener here; the ") + what + " page stays closed");
        return;
    }
    // The opener refuses what is not http(s) and logs that itself.
    opener->Open(url);
}

}  // namespace evolve
