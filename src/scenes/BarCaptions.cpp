#include "scenes/BarCaptions.h"

#include <cmath>

#include "board/DragAndDrop.h"
#include "board/Engineer.h"
#include "board/TimelySpawner.h"
#include "economy/Levels.h"
#include "engine/SceneObject.h"
#include "engine/ui/Ui.h"

namespace evolve {
namespace {

// Seconds until a bar of this fill, filling over the period, is full.
double Left(const ObjectRef& fill, int32_t period) {
    const Image* image = fill.Get<Image>();
    if (!image || period <= 0) return 0;
    return double(1 - image->Fill()) * double(period);
}

void Say(const ObjectRef& caption, const std::string& words) {
    if (Text* t = caption.Get<Text>()) t->SetText(words);
}

}  // namespace

std::string BarCaptions::Clock(double seconds) {
    long whole = seconds > 0 ? long(std::ceil(seconds - 1e-6)) : 0;
    whole = std::min(whole, 5999L);
    long s = whole % 60;
    return std::to_string(whole / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

void BarCaptions::OnFrame() {
    if (const auto* s = spawner.Get<TimelySpawner>()) {
        const SceneObject* pool = pool1.Get();
        bool crowded = pool && pool->ChildCount() > size_t(kPoolCrowdingLimit);
        Say(bubbleCaption, crowded ? "pool 1 full" : "next bubble " + Clock(Left(bubbleFill, s->period)));
    }
    if (const auto* e = engineer.Get<Engineer>()) {
        Say(engineerCaption, "merges in " + Clock(Left(engineerFill, e->period)));
    }
    const int perDiamond = int(std::lround(1 / DragAndDrop::kIndicatorStep));
    int merges = std::clamp(int(DragAndDrop::DiamondEarnCount()), 0, perDiamond);
    Say(diamondCaption, std::to_string(merges) + "/" + std::to_string(perDiamond) + " merges");
}

}  // namespace evolve
