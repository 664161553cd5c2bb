/*
 * Polls the stored level each frame, so the picture follows changes without any notification.
 */
#include "scenes/LevelIcon.h"

#include "engine/SceneObject.h"
#include "engine/ui/Ui.h"
#include "platform/PreferenceStore.h"
#include "scenes/art/GameArt.h"

namespace evolve {

void LevelIcon::OnFrame() {
    // Without an Image, the store isn't read.
    if (auto* img = Object().GetComponent<Image>()) img->sprite = sprites::Level(Prefs().GetInt(key));
}

}  // namespace evolve
