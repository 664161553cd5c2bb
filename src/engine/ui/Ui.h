#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace evolve {

class Engine;
class SceneObject;

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // top left corner and size, in canvas pixels
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Vec2 Center() const { return Vec2(x + w * 0.5f, y + h * 0.5f); }
};

// The root of a UI tree: its rect is the whole reference canvas (540x960), which the front
// end scales uniformly into the letterboxed window.
class Canvas : public Component {
    EVOLVE_COMPONENT(Canvas)
public:
    int sortOrder = 0;
};

// Layout of a UI element inside its parent's rect. anchor: where in the parent (0..1, y down)
// the element's pivot sits; pivot: which point of the element (0..1) that is; offset in
// pixels; size in pixels. stretch: fill the parent, inset by margins (left, top, right, bottom).
class UiRect : public Component {
    EVOLVE_COMPONENT(UiRect)
public:
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset{0, 0};
    Vec2 size{100, 100};
    bool stretch = false;
    Vec4 margins{0, 0, 0, 0};

    Rect ScreenRect() const;
};

enum class TextAlign { Left, Center, Right };

// A text. Setting the same content or style again changes nothing, so nothing is rasterised
// again: the version only moves on a real change.
class Text : public Component {
    EVOLVE_COMPONENT(Text)
public:
    const std::string& GetText() const { return text_; }
    // Pointer and length across the call (see Engine::Find): texts are set every frame.
    void SetText(std::string_view text) { SetText(text.data(), text.size()); }
    Color GetColor() const { return color_; }
    void SetColor(Color c);
    int FontSize() const { return fontSize_; }
    void SetFontSize(int size);
    TextAlign Align() const { return align_; }
    void SetAlign(TextAlign a);
    bool Outline() const { return outline_; }
    void SetOutline(bool on);
    bool Bold() const { return bold_; }
    void SetBold(bool on);
    bool Wrap() const { return wrap_; }
    void SetWrap(bool on);
    uint64_t Version() const { return version_; }
    bool raycastTarget = false;

private:
    void SetText(const char* text, size_t length);
    std::string text_;
    Color color_{1, 1, 1, 1};
    int fontSize_ = 28;
    TextAlign align_ = TextAlign::Center;
    bool outline_ = true;
    bool bold_ = false;
    bool wrap_ = false;
    uint64_t version_ = 1;
};

// The scale a front end draws a text at so that it stays inside its box: 1 when the line fits
// (or wraps inside the box), else box / natural width. Front ends share this rule.
float TextFit(float naturalWidth, float boxWidth, bool wrap);

enum class FillMethod { None, Horizontal, Vertical, Radial };

// An image: a sprite (by name), a colour tint and a fill amount clamped to 0..1.
class Image : public Component {
    EVOLVE_COMPONENT(Image)
public:
    std::string sprite;
    Color color{1, 1, 1, 1};
    FillMethod fillMethod = FillMethod::None;
    bool raycastTarget = true;
    bool preserveAspect = false;

    float Fill() const { return fill_; }
    // NaN (an empty bar's 0 / 0) reads as empty.
    void SetFill(float amount) { fill_ = !(amount > 0) ? 0 : (amount > 1 ? 1 : amount); }

private:
    float fill_ = 1;
};

// A picture that arrived as pixels (a downloaded texture), by the front end's texture key.
class RawImage : public Component {
    EVOLVE_COMPONENT(RawImage)
public:
    std::string texture;
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
};

// Multiplies the opacity of everything drawn in its tree (its own object included); several
// on one branch multiply. A faded-out tree still takes presses: this is a look, not a switch.
class UiFade : public Component {
    EVOLVE_COMPONENT(UiFade)
public:
    float alpha = 1;
};

// The product of the UiFade alphas on the object and its parents, clamped to 0..1.
float FadeOf(const SceneObject& object);

// A button. enabled false or interactable false: taps do nothing. onClick runs on release
// over the same button that took the press.
class Button : public Component {
    EVOLVE_COMPONENT(Button)
public:
    bool interactable = true;
    std::function<void()> onClick;
    int clickCount = 0;

    bool CanClick() const;
    // What a real tap does once the press and release landed on this button.
    void Click();
};

// Scrolls its first child vertically by dragging inside it or by the mouse wheel.
class ScrollView : public Component {
    EVOLVE_COMPONENT(ScrollView)
public:
    float contentHeight = 0;  // pixels; the view scrolls between 0 and contentHeight - height
    float wheelStep = 60;
    float Scroll() const { return scroll_; }
    void SetScroll(float s);

private:
    friend class UiSystem;
    float scroll_ = 0;
};

// Routes the pointer to the UI: hit tests, press ownership, clicks, scrolling.
class UiSystem {
public:
    explicit UiSystem(Engine& engine) : engine_(engine) {}
    // Engine frame step 3.
    void Route();
    // A press that began this frame, decided again after the creation hooks of this frame
    // ran: a new scene's hooks hide the panels that were up when the press was sampled, and
    // a press on what is gone belongs to the world.
    void DecidePressAgain();
    // The topmost raycast target under the point (nullptr: none).
    SceneObject* HitTest(Vec2 screen) const;
    // UI objects in draw order (back to front), active ones only.
    std::vector<SceneObject*> DrawOrder() const;

private:
    void DecidePress();

    Engine& engine_;
    ObjectRef pressedButton_;
    ObjectRef dragScroll_;
    float lastDragY_ = 0;
    float pressY_ = 0;
    bool dragged_ = false;
};

}  // namespace evolve
