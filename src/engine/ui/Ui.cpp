/*
 * Works out where UI elements sit, tracks text changes and turns pointer input into clicks and
 * scrolling. Rects are computed on demand from the parents' rects, with no stored layout. Hit
 * testing walks the draw order backwards, so what is drawn last takes the press. A press records
 * the button and scroll view it may act on; later frames drag from that state, and the release
 * uses it to decide on a click.
 */
#include "engine/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace evolve {

// Only ever shrinks: 200 wide in a box of 150 gives 0.75. The negated comparisons make a NaN
// width, or a box without width, return 1 instead of dividing.
float TextFit(float naturalWidth, float boxWidth, bool wrap) {
    if (wrap || !(naturalWidth > boxWidth) || !(boxWidth > 0)) return 1;
    return boxWidth / naturalWidth;
}


// Recurses up the parents; one without a UiRect ends the climb, and the whole screen stands in for
// it. Example: parent x 0, width 540, anchor and pivot 0.5, size 100 gives ax 270 and a left edge
// of 220.
Rect UiRect::ScreenRect() const {
    const SceneObject* parent = Object().Parent();
    const UiRect* parentRect = parent ? parent->GetComponent<UiRect>() : nullptr;
    Rect pr;
    if (parentRect) {
        pr = parentRect->ScreenRect();
    } else {
        Vec2 s = GetEngine().ScreenSize();
        pr = Rect{0, 0, s.x, s.y};
    }
    Rect r;
    if (stretch) {
        r = Rect{pr.x + margins.x, pr.y + margins.y, pr.w - margins.x - margins.z,
                 pr.h - margins.y - margins.w};
    } else {
        float ax = pr.x + anchor.x * pr.w + offset.x;
        float ay = pr.y + anchor.y * pr.h + offset.y;
        r = Rect{ax - pivot.x * size.x, ay - pivot.y * size.y, size.x, size.y};
    }
    // Only direct children subtract the scroll. Deeper elements move because their rects build on
    // the shifted one, so subtracting there too would count it twice.
    if (parent) {
        if (const ScrollView* sv = parent->GetComponent<ScrollView>()) r.y -= sv->Scroll();
    }
    return r;
}

void Text::SetText(const char* textData, size_t length) {
    const std::string_view text(textData, length);
    if (text == text_) return;
    text_.assign(text.data(), text.size());
    ++version_;
}

void Text::SetColor(Color c) {
    if (c == color_) return;
    color_ = c;
    ++version_;
}

void Text::SetFontSize(int size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    ++version_;
}

void Text::SetAlign(TextAlign a) {
    if (a == align_) return;
    align_ = a;
    ++version_;
}

void Text::SetOutline(bool on) {
    if (on == outline_) return;
    outline_ = on;
    ++version_;
}

void Text::SetBold(bool on) {
    if (on == bold_) return;
    bold_ = on;
    ++version_;
}

void Text::SetWrap(bool on) {
    if (on == wrap_) return;
    wrap_ = on;
    ++version_;
}

bool Button::CanClick() const { return IsActiveAndEnabled() && interactable; }

void Button::Click() {
    if (!CanClick()) return;
    // Counted even when no handler is set; calling an empty std::function would throw, hence the
    // test.
    ++clickCount;
    if (onClick) onClick();
}

void ScrollView::SetScroll(float s) {
    float viewHeight = 0;
    if (const UiRect* r = Object().GetComponent<UiRect>()) viewHeight = r->ScreenRect().h;
    // The max keeps the upper bound from going below 0, which std::clamp requires. Content 1000 in
    // a view of 400 scrolls to 600 at most; shorter content stays at 0.
    float maxScroll = std::max(0.0f, contentHeight - viewHeight);
    scroll_ = std::clamp(s, 0.0f, maxScroll);
}

namespace {

// Parents come before their children, so children draw on top; an inactive object takes its whole
// subtree out.
void CollectUi(SceneObject* o, std::vector<SceneObject*>& out) {
    if (o->IsDestroyed() || !o->ActiveSelf()) return;
    out.push_back(o);
    for (SceneObject* child : o->Children()) CollectUi(child, out);
}

bool IsRaycastTarget(const SceneObject* o) {
    if (const Image* img = o->GetComponent<Image>(); img && img->Enabled() && img->raycastTarget)
        return true;
    if (const RawImage* raw = o->GetComponent<RawImage>();
        raw && raw->Enabled() && raw->raycastTarget)
        return true;
    if (const Text* t = o->GetComponent<Text>(); t && t->Enabled() && t->raycastTarget)
        return true;
    return false;
}

// Scroll views clip what lies outside them.
bool InsideClips(const SceneObject* o, Vec2 p) {
    // Starts at the parent, so a scroll view does not clip itself; nested ones must all contain
    // the point.
    for (const SceneObject* a = o->Parent(); a; a = a->Parent()) {
        if (a->GetComponent<ScrollView>()) {
            const UiRect* r = a->GetComponent<UiRect>();
            if (r && !r->ScreenRect().Contains(p)) return false;
        }
    }
    return true;
}

}  // namespace

float FadeOf(const SceneObject& object) {
    float alpha = 1;
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        if (const UiFade* f = o->GetComponent<UiFade>(); f && f->Enabled()) alpha *= f->alpha;
    }
    // Clamped after the product, so alphas 2 and 0.5 give 1.
    return alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
}

std::vector<SceneObject*> UiSystem::DrawOrder() const {
    std::vector<std::pair<int, SceneObject*>> canvases;
    for (SceneObject* o : engine_.Objects()) {
        if (o->Parent() || o->IsDestroyed() || !o->ActiveSelf()) continue;
        if (const Canvas* c = o->GetComponent<Canvas>()) canvases.push_back({c->sortOrder, o});
    }
    // Stable, so canvases with equal sortOrder keep the engine's object order.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SceneObject*> out;
    for (auto& [order, canvas] : canvases) CollectUi(canvas, out);
    return out;
}

SceneObject* UiSystem::HitTest(Vec2 p) const {
    std::vector<SceneObject*> order = DrawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        SceneObject* o = *it;
        const UiRect* r = o->GetComponent<UiRect>();
        if (!r || !IsRaycastTarget(o)) continue;
        if (r->ScreenRect().Contains(p) && InsideClips(o, p)) return o;
    }
    return nullptr;
}

void UiSystem::DecidePress() {
    Input& in = engine_.GetInput();
    Vec2 p = in.ScreenPosition();
    SceneObject* hit = HitTest(p);
    // Clears what an earlier decision in this frame left, since the new one may hit nothing.
    dragged_ = false;
    pressedButton_ = {};
    dragScroll_ = {};
    in.SetUiOwnsPress(hit != nullptr);
    if (hit) {
        if (Button* b = hit->GetComponentInParents<Button>()) pressedButton_ = &b->Object();
        if (ScrollView* sv = hit->GetComponentInParents<ScrollView>()) dragScroll_ = &sv->Object();
        pressY_ = lastDragY_ = p.y;
    }
}

void UiSystem::DecidePressAgain() {
    Input& in = engine_.GetInput();
    if (in.RawPressed()) DecidePress();
}

void UiSystem::Route() {
    Input& in = engine_.GetInput();
    Vec2 p = in.ScreenPosition();
    if (in.RawPressed()) {
        DecidePress();
    } else if (in.RawHeld() && in.UiOwnsPress()) {
        if (ScrollView* sv = dragScroll_.Get<ScrollView>()) {
            // A move from 100 to 110 is still a tap, one to 113 a drag; moving back does not undo
            // it.
            if (std::fabs(p.y - pressY_) > 12) dragged_ = true;
            if (dragged_) sv->SetScroll(sv->Scroll() - (p.y - lastDragY_));
        }
        // Updated below the threshold too, so the content does not jump when the drag starts.
        lastDragY_ = p.y;
    }
    // Not an else branch: a press and release in one frame still click.
    if (in.RawReleased() && in.UiOwnsPress()) {
        if (SceneObject* pressed = pressedButton_.Get(); pressed && !dragged_) {
            SceneObject* hit = HitTest(p);
            Button* b = hit ? hit->GetComponentInParents<Button>() : nullptr;
            if (b && &b->Object() == pressed) b->Click();
        }
        pressedButton_ = {};
        dragScroll_ = {};
    }
    if (in.Wheel() != 0) {
        if (SceneObject* hit = HitTest(p)) {
            if (ScrollView* sv = hit->GetComponentInParents<ScrollView>())
                sv->SetScroll(sv->Scroll() - in.Wheel() * sv->wheelStep);
        }
    }
}

}  // namespace evolve
