/*
 * Rewrites two texts each frame from what the scene holds: the footer from which upgrade entries
 * are active, the popup's title from its picture's sprite name while that picture is visible.
 */
#include "scenes/StageWords.h"

#include <charconv>

#include "economy/Levels.h"
#include "engine/SceneObject.h"
#include "engine/ui/Ui.h"

namespace evolve {

std::string StageWords::UnlockTitle(const std::string& sprite) {
    constexpr std::string_view prefix = "level";
    int level = 0;
    if (sprite.rfind(prefix, 0) == 0) {
        const char* first = sprite.data() + prefix.size();
        const char* last = sprite.data() + sprite.size();
        auto [end, error] = std::from_chars(first, last, level);
        // The digits must run to the end: "level7" gives 7, while "level", "level7x" or a number
        // too big for int gives 0 and so the plain title.
        if (error != std::errc() || end != last) level = 0;
    }
    if (level < 1 || level > kLevelCount) return "New vehicle!";
    std::string name = Level(level).vehicle;
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 'a' + 'A');
    return "New: " + name;
}

void StageWords::OnFrame() {
    if (Text* text = footer.Get<Text>()) {
        bool allOpen = true;
        for (size_t e = 1; e < upgradeEntries.size(); ++e) {
            const SceneObject* entry = upgradeEntries[e].Get();
            // An entry whose reference is empty counts as still closed.
            allOpen = allOpen && entry && entry->ActiveSelf();
        }
        text->SetText(allOpen ? kAllOpen : kMoreToCome);
    }
    const Image* image = unlockedImage.Get<Image>();
    Text* title = unlockedTitle.Get<Text>();
    if (image && title && image->Object().ActiveInHierarchy()) title->SetText(UnlockTitle(image->sprite));
}

}  // namespace evolve
