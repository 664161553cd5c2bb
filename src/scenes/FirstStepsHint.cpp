/*
 * Picks one of two hints from the saved highest level and pulses its opacity, every frame. StepFor
 * makes the choice, Covered can overrule it while something lies over the board, and
 * PlaceOverBubble moves the tap label and decides whether it is visible at all. One sine wave
 * drives both the fade and the tap label's bobbing, so the two stay in step.
 */
#include "scenes/FirstStepsHint.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/ui/Ui.h"
#include "platform/PreferenceStore.h"
#include "scenes/SceneNames.h"

namespace evolve {
namespace {

constexpr float kTwoPi = 6.2831853f;

void Show(SceneObject* label, bool on) {
    if (label && label->ActiveSelf() != on) label->SetActive(on);
}

// A fade only: the text is not rasterised again for it.
void SetAlpha(SceneObject& label, float alpha) {
    if (Text* t = label.GetComponent<Text>()) {
        Color c = t->GetColor();
        c.a = alpha;
        t->SetColor(c);
    }
}

}  // namespace

// Below 1 asks for a tap, 1 and 2 for a drag, and 3 or more ends the hints.
FirstStepsHint::Step FirstStepsHint::StepFor(int maxLevel) {
    if (maxLevel < 1) return Step::Tap;
    if (maxLevel <= 2) return Step::Drag;
    return Step::Done;
}

bool FirstStepsHint::Covered() const {
    const Engine& engine = GetEngine();
    Vec2 screen = engine.ScreenSize();
    const SceneObject* hit = engine.Ui().HitTest(Vec2(screen.x * 0.5f, screen.y * 0.6f));
    const SceneObject* root = hit;
    while (root && root->Parent()) root = root->Parent();
    // Nothing under the test point leaves `root` null and counts as not covered. The strict
    // comparison below also keeps UI on the hints' own canvas from hiding them.
    const Canvas* canvas = root ? root->GetComponent<Canvas>() : nullptr;
    const SceneObject* own = &Object();
    while (own->Parent()) own = own->Parent();
    const Canvas* ownCanvas = own->GetComponent<Canvas>();
    return canvas && ownCanvas && canvas->sortOrder > ownCanvas->sortOrder;
}

void FirstStepsHint::OnFrame() {
    Step step = StepFor(Prefs().GetInt("maxLevel"));
    // The hit test only matters while a hint would show (it walks every UI object).
    if (step != Step::Done && Covered()) step = Step::Done;
    SceneObject* tap = tapHint.Get();
    SceneObject* drag = dragHint.Get();
    float period = pulsePeriod > 0 ? pulsePeriod : 1;
    float wave = 0.5f + 0.5f * std::sin(kTwoPi * float(GetEngine().Time().time) / period);
    float alpha = minAlpha + (1 - minAlpha) * wave;

    Show(drag, step == Step::Drag);
    if (drag && step == Step::Drag) SetAlpha(*drag, alpha);
    if (tap && step == Step::Tap) {
        PlaceOverBubble(*tap, wave);
        if (tap->ActiveSelf()) SetAlpha(*tap, alpha);
    } else {
        Show(tap, false);
    }
}

void FirstStepsHint::PlaceOverBubble(SceneObject& label, float wave) {
    Engine& engine = GetEngine();
    UiRect* rect = label.GetComponent<UiRect>();
    SceneObject* bubble = engine.FindFirstByTag(names::kBubbleTag);
    Vec2 screen = engine.ScreenSize();
    Vec2 at = bubble ? engine.WorldToScreen(bubble->Position()) : Vec2(-1, -1);
    // A bubble in another pool is off screen: pointing at nothing would only confuse.
    bool visible = bubble && rect && at.x >= 0 && at.x <= screen.x && at.y >= 0 && at.y <= screen.y;
    Show(&label, visible);
    if (!visible) return;

    Rect parent{0, 0, screen.x, screen.y};
    if (const SceneObject* p = label.Parent()) {
        if (const UiRect* pr = p->GetComponent<UiRect>()) parent = pr->ScreenRect();
    }
    float half = rect->size.x * 0.5f;
    // With a label 300 wide, a margin of 8 and a screen 540 wide, x stays within 158 to 382. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp does not
    // allow, when the label is wider than the screen.
    float x = std::clamp(at.x, half + screenMargin,
                         std::max(half + screenMargin, screen.x - half - screenMargin));
    // The second term keeps the label's top edge at `topLimit` or lower. A bubble at y 200 would
    // put the bottom at 152; for a label 40 high it becomes 172 + 40 = 212.
    float bottom = std::max(at.y - lift - bob * wave, topLimit + rect->size.y);
    rect->anchor = Vec2(0, 0);
    rect->pivot = Vec2(0.5f, 1);
    rect->offset = Vec2(x - parent.x, bottom - parent.y);
}

}  // namespace evolve
