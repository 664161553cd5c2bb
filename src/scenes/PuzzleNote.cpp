/*
 * Picks once, at creation, between the note and the hint, from the stored level count and
 * position.
 */
#include "scenes/PuzzleNote.h"

#include "engine/SceneObject.h"
#include "engine/ui/Ui.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {

void PuzzleNote::OnCreate() {
    int32_t count = Prefs().GetInt(keys::kLevelCount);
    int32_t current = Prefs().GetInt(keys::kCurrentLevel);
    const char* says = nullptr;
    if (count <= 0) {
        // With 5 levels, positions 0 to 4 are playable, while 5 or -1 gives the solved text.
        says = kNoLevels;
    } else if (current >= count || current < 0) {
        says = kAllSolved;
    }
    if (auto* text = noteText.Get<Text>(); text && says) text->SetText(says);
    if (SceneObject* n = note.Get()) n->SetActive(says != nullptr);
    if (SceneObject* h = hint.Get()) h->SetActive(says == nullptr);
}

}  // namespace evolve
