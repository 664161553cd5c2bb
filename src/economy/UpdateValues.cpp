/*
 * Copies the stored coin amounts into the HUD texts, and holds back the per-second text while
 * effects are playing. Both amounts are read from the preferences, so this code keeps no copy that
 * could go stale.
 */
#include "economy/UpdateValues.h"

#include <array>
#include <string>

#include "economy/CoinFormat.h"
#include "economy/Levels.h"
#include "engine/Engine.h"
#include "platform/Amount.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

const std::array<std::string, kPoolCount + 1> kAnchorNames = [] {
    std::array<std::string, kPoolCount + 1> names;
    for (int k = 1; k <= kPoolCount; ++k) names[size_t(k)] = ParticleAnchorName(k);
    return names;
}();

}  // namespace

void UpdateValues::OnFrame() {
    if (Text* text = coinsText.Get<Text>()) {
        text->SetText(FormatCoins(GetAmount(Prefs(), keys::kCoins)));
    }
}

void UpdateValues::OnFixedStep() {
    const Engine& engine = GetEngine();
    // Effects under the anchors of pools the player cannot reach yet never freeze the text.
    int stage = StageOfMaxLevel(Prefs().GetInt(keys::kMaxLevel));
    // One child under a reachable anchor is enough to leave the text alone for this step. With a
    // maximum level of 8, anchors 1 and 2 are checked; an anchor that is not found does not block
    // the update.
    for (int k = 1; k <= stage; ++k) {
        const SceneObject* anchor = engine.Find(kAnchorNames[size_t(k)]);
        if (anchor && anchor->ChildCount() > 0) return;
    }
    if (Text* text = cpsText.Get<Text>()) {
        text->SetText(FormatCoins(GetAmount(Prefs(), keys::kCps)));
    }
}

}  // namespace evolve
