#include "economy/UpdateValues.h"

#include <array>
#include <string>

#include "economy/CoinFormat.h"
#include "economy/Levels.h"
#include "engine/Engine.h"
#include "engine/FindMemo.h"
#include "platform/Amount.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

// Looked up at every fixed step: each remembers its index list rather than hashing the name.
const std::array<FindMemo, kPoolCount + 1> kAnchors = [] {
    std::array<FindMemo, kPoolCount + 1> anchors;
    for (int k = 1; k <= kPoolCount; ++k)
        anchors[size_t(k)] = FindMemo(FindMemo::Index::Name, ParticleAnchorName(k));
    return anchors;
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
    for (int k = 1; k <= stage; ++k) {
        const SceneObject* anchor = kAnchors[size_t(k)].First(engine);
        if (anchor && anchor->ChildCount() > 0) return;
    }
    if (Text* text = cpsText.Get<Text>()) {
        text->SetText(FormatCoins(GetAmount(Prefs(), keys::kCps)));
    }
}

}  // namespace evolve
