#include "scenes/FirstStepsHint.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "board/PlayArea.h"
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

// The spot in [lo, hi] nearest to `want` outside every open interval in `blocked`.
std::optional<float> NearestFree(float want, float lo, float hi,
                                 const std::vector<std::pair<float, float>>& blocked) {
    if (lo > hi) return std::nullopt;
    std::vector<float> tries = {std::clamp(want, lo, hi)};
    for (const auto& [from, to] : blocked) {
        tries.push_back(from);
        tries.push_back(to);
    }
    std::optional<float> best;
    for (float t : tries) {
        if (t < lo || t > hi) continue;
        bool free = std::none_of(blocked.begin(), blocked.end(),
                                 [t](const auto& b) { return t > b.first && t < b.second; });
        if (free && (!best || std::fabs(t - want) < std::fabs(*best - want))) best = t;
    }
    return best;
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
        PlaceNextToBubble(*tap, wave);
        if (tap->ActiveSelf()) SetAlpha(*tap, alpha);
    } else {
        Show(tap, false);
    }
}

void FirstStepsHint::PlaceNextToBubble(SceneObject& label, float wave) {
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
    // Between the bars, off the buttons (with what they carry: the puzzle button's caption
    // under it), so the label never hides what the player may want to press next.
    Rect room{0, 0, screen.x, screen.y};
    float roomBottom = screen.y;
    if (const SceneObject* bar = engine.Find(kTopBarName)) {
        if (const UiRect* r = bar->GetComponent<UiRect>())
            room.y = r->ScreenRect().y + r->ScreenRect().h;
    }
    if (const SceneObject* bar = engine.Find(kBottomBarName)) {
        if (const UiRect* r = bar->GetComponent<UiRect>()) roomBottom = r->ScreenRect().y;
    }
    room.h = roomBottom - room.y;
    std::vector<Rect> keepClear;
    for (const SceneObject* o : engine.Ui().DrawOrder()) {
        const UiRect* r = o->GetComponent<UiRect>();
        if (r && o->GetComponentInParents<Button>()) keepClear.push_back(r->ScreenRect());
    }

    TapLabelSpot spot = PlaceTapLabel(at, rect->size, room, keepClear);
    // The bob moves the label away from the bubble and back, on whichever side it sits.
    Vec2 centre = spot.centre + spot.away * (bob * wave);
    rect->anchor = Vec2(0, 0);
    rect->pivot = Vec2(0.5f, 0.5f);
    rect->offset = Vec2(centre.x - parent.x, centre.y - parent.y);
}

FirstStepsHint::TapLabelSpot FirstStepsHint::PlaceTapLabel(
    Vec2 bubble, Vec2 labelSize, const Rect& room, const std::vector<Rect>& keepClear) const {
    const Vec2 half = labelSize * 0.5f;
    const float gap = screenMargin;
    // One side: the label's centre lies `reach` from the bubble along one axis (sign gives
    // the side) and slides along the other. The whole bob sweep must fit.
    auto place = [&](bool vertical, float sign, bool level) -> std::optional<TapLabelSpot> {
        const int along = vertical ? 0 : 1;  // the axis the label slides on
        const int out = 1 - along;
        const float reach = lift + half[out];
        const float nearEdge = bubble[out] + sign * lift;
        const float farEdge = bubble[out] + sign * (lift + bob + labelSize[out]);
        const float sweepLo = std::min(nearEdge, farEdge), sweepHi = std::max(nearEdge, farEdge);
        const float roomLo[2] = {room.x + gap, room.y + gap};
        const float roomHi[2] = {room.x + room.w - gap, room.y + room.h - gap};
        if (sweepLo < roomLo[out] || sweepHi > roomHi[out]) return std::nullopt;
        std::vector<std::pair<float, float>> blocked;
        for (const Rect& r : keepClear) {
            const float rLo[2] = {r.x, r.y}, rHi[2] = {r.x + r.w, r.y + r.h};
            if (rHi[out] + gap <= sweepLo || rLo[out] - gap >= sweepHi) continue;
            blocked.push_back({rLo[along] - gap - half[along], rHi[along] + gap + half[along]});
        }
        // Level with the bubble: the label still spans it along the sliding axis.
        float lo = roomLo[along] + half[along], hi = roomHi[along] - half[along];
        if (level) {
            lo = std::max(lo, bubble[along] - half[along]);
            hi = std::min(hi, bubble[along] + half[along]);
        }
        std::optional<float> slid = NearestFree(bubble[along], lo, hi, blocked);
        if (!slid) return std::nullopt;
        TapLabelSpot spot{Vec2(0, 0), Vec2(0, 0)};
        spot.centre[along] = *slid;
        spot.centre[out] = bubble[out] + sign * reach;
        spot.away[out] = sign;
        return spot;
    };
    const float besideFirst = bubble.x > room.x + room.w * 0.5f ? -1.0f : 1.0f;
    const std::pair<bool, float> sides[] = {
        {true, -1.0f}, {true, 1.0f}, {false, besideFirst}, {false, -besideFirst}};
    for (auto [vertical, sign] : sides) {
        if (std::optional<TapLabelSpot> spot = place(vertical, sign, true)) return *spot;
    }
    // A bubble half under a button (the video button sits low over the board's corner) may
    // leave no clear spot level with it: then the clear spot nearest to it, on any side.
    std::optional<TapLabelSpot> nearest;
    float nearestGap = 0;
    for (auto [vertical, sign] : sides) {
        std::optional<TapLabelSpot> spot = place(vertical, sign, false);
        if (!spot) continue;
        const float gapX = std::max(std::fabs(spot->centre.x - bubble.x) - half.x, 0.0f);
        const float gapY = std::max(std::fabs(spot->centre.y - bubble.y) - half.y, 0.0f);
        if (!nearest || gapX + gapY < nearestGap) {
            nearest = spot;
            nearestGap = gapX + gapY;
        }
    }
    if (nearest) return *nearest;
    // Nowhere clear (a window squeezed small): over the bubble, inside the room as far as
    // it goes.
    const float x = std::clamp(bubble.x, room.x + gap + half.x,
                               std::max(room.x + gap + half.x, room.x + room.w - gap - half.x));
    const float y = std::max(bubble.y - lift - half.y, room.y + gap + bob + half.y);
    return {Vec2(x, y), Vec2(0, -1)};
}

}  // namespace evolve
