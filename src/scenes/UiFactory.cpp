/*
 * Builds UI objects in code. Each function creates a scene object, attaches its rect and whatever
 * else it needs, and returns it so the caller can nest more inside. Widgets with a position get
 * their rect through Group, while those that cover their parent go through Fill, so later changes
 * to placement belong in those two.
 */
#include "scenes/UiFactory.h"

#include <algorithm>

#include "engine/Engine.h"
#include "scenes/Palette.h"

namespace evolve::ui {

namespace {
// Sets only the four placement values; stretch and margins stay at the component's defaults.
UiRect* AddRect(SceneObject* o, const Place& p) {
    auto* r = o->AddComponent<UiRect>();
    r->anchor = p.anchor;
    r->offset = p.offset;
    r->size = p.size;
    r->pivot = p.pivot;
    return r;
}
}  // namespace

SceneObject* Canvas(Engine& engine, const std::string& name, int sortOrder) {
    SceneObject* o = engine.CreateObject(name);
    // The evolve:: prefix is needed: inside this namespace the plain name means the function, not
    // the component.
    o->AddComponent<evolve::Canvas>()->sortOrder = sortOrder;
    o->AddComponent<UiRect>()->stretch = true;
    return o;
}

SceneObject* Group(Engine& engine, SceneObject* parent, const std::string& name, Place place) {
    SceneObject* o = engine.CreateObject(name, parent);
    AddRect(o, place);
    return o;
}

SceneObject* Fill(Engine& engine, SceneObject* parent, const std::string& name) {
    SceneObject* o = engine.CreateObject(name, parent);
    o->AddComponent<UiRect>()->stretch = true;
    return o;
}

SceneObject* Image(Engine& engine, SceneObject* parent, const std::string& name, Place place,
                   const std::string& sprite, Color color, bool raycast) {
    SceneObject* o = Group(engine, parent, name, place);
    auto* img = o->AddComponent<evolve::Image>();
    img->sprite = sprite;
    img->color = color;
    img->raycastTarget = raycast;
    return o;
}

SceneObject* Text(Engine& engine, SceneObject* parent, const std::string& name, Place place,
                  const std::string& text, int fontSize, Color color, TextAlign align) {
    SceneObject* o = Group(engine, parent, name, place);
    auto* t = o->AddComponent<evolve::Text>();
    t->SetText(text);
    t->SetFontSize(fontSize);
    t->SetColor(color);
    t->SetAlign(align);
    return o;
}

SceneObject* Backdrop(Engine& engine, SceneObject* parent, const std::string& name) {
    SceneObject* o = Fill(engine, parent, name);
    auto* img = o->AddComponent<evolve::Image>();
    img->color = palette::kBackdrop;  // no sprite: a plain colour edge to edge
    img->raycastTarget = true;
    return o;
}

SceneObject* BackdropBelowTopBar(Engine& engine, SceneObject* parent, const std::string& name) {
    SceneObject* o = Fill(engine, parent, name);
    auto* img = o->AddComponent<evolve::Image>();
    // Alpha 0 draws nothing visible, yet the image still takes presses over the whole area, top
    // bar included.
    img->color = Color{0, 0, 0, 0};
    img->raycastTarget = true;
    // Dimmed below the top bar of the screen, wherever the parent sits.
    SceneObject* dim = Fill(engine, o, name + "Dim");
    // The margin is worked out once, from where the parent sits now. With top at 0 it is 165, at
    // 100 it is 65, and at 200 the negative result is held at 0.
    float top = o->GetComponent<UiRect>()->ScreenRect().y;
    dim->GetComponent<UiRect>()->margins.y = std::max(0.0f, kTopBarHeight - top);
    auto* shade = dim->AddComponent<evolve::Image>();
    shade->color = palette::kBackdrop;  // no sprite: a plain colour edge to edge
    shade->raycastTarget = false;
    return o;
}

SceneObject* Button(Engine& engine, SceneObject* parent, const std::string& name, Place place,
                    const std::string& sprite, const std::string& label,
                    std::function<void()> onClick, Color color, int fontSize) {
    SceneObject* o = Image(engine, parent, name, place, sprite, color, true);
    auto* b = o->AddComponent<evolve::Button>();
    b->onClick = std::move(onClick);
    // An empty label makes no child at all, so code looking for name + "Label" must expect none.
    if (!label.empty()) {
        SceneObject* l = Fill(engine, o, name + "Label");
        auto* t = l->AddComponent<evolve::Text>();
        t->SetText(label);
        t->SetFontSize(fontSize);
    }
    return o;
}

}  // namespace evolve::ui
