#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// The settings panel: sound and music toggles whose pictures follow the stored settings, the
// privacy-policy and more-games links, and the background music on this object's audio source
// while "music" is 1. It sits on an object that stays active while the panel is hidden, so the
// music plays for a player who never opens it.
class SettingsMenu : public Component {
    EVOLVE_COMPONENT(SettingsMenu)
public:
    // Set by the scene.
    ObjectRef soundBtn;  // its Image shows soundOn or soundOff
    ObjectRef musicBtn;  // its Image shows musicOn or musicOff
    std::string soundOn, soundOff;
    std::string musicOn, musicOff;

    // "sound" and "music" as read in the last frame: a toggle acts on these.
    int32_t soundStatus = 0;
    int32_t musicStatus = 0;

    void OnFrame() override;

    // Bound to the sound toggle: 0 -> 1, 1 -> 0, anything else stays.
    void OnSoundClick();
    // Bound to the music toggle, the same for "music".
    void OnMusicClick();
    // Bound to the privacy-policy link.
    void OnPrivacyClicked();
    // Bound to the more-games link.
    void OnAddGamesClick();

private:
    void Open(const std::string& url, const char* what);
};

}  // namespace evolve
