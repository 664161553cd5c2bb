#include "board/PlayArea.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/ui/Ui.h"

namespace evolve {
namespace {

// The bar's rect in canvas pixels, when it is shown.
bool BarRect(const Engine& engine, const char* name, Rect& out) {
    const SceneObject* bar = engine.Find(name);
    if (!bar) return false;
    const UiRect* rect = bar->GetComponent<UiRect>();
    if (!rect) return false;
    out = rect->ScreenRect();
    return true;
}

}  // namespace

PlayArea VisiblePlayArea(const Engine& engine) {
    const Camera* camera = engine.MainCamera();
    if (!camera) return PlayArea{};
    Vec2 screen = engine.ScreenSize();
    float halfH = camera->orthographicSize;
    float halfW = camera->HalfWidth(screen);
    float unitsPerPixel = screen.y > 0 ? 2 * halfH / screen.y : 0;
    float topInset = 0, bottomInset = 0;
    Rect r;
    if (BarRect(engine, kTopBarName, r)) topInset = std::max(0.0f, r.y + r.h);
    if (BarRect(engine, kBottomBarName, r)) bottomInset = std::max(0.0f, screen.y - r.y);
    PlayArea area;
    area.left = -halfW + kBoardObjectHalf;
    area.right = halfW - kBoardObjectHalf;
    area.top = halfH - topInset * unitsPerPixel - kBoardObjectHalf;
    area.bottom = -halfH + bottomInset * unitsPerPixel + kBoardObjectHalf;
    // A window too small for a whole object still gets one spot: the middle of what is left.
    if (area.left > area.right) area.left = area.right = 0;
    if (area.bottom > area.top) area.bottom = area.top = (area.bottom + area.top) * 0.5f;
    return area;
}

float FitDrawn(float value, float lo, float hi, float min, float max) {
    if (lo >= min && hi <= max) return value;
    float from = std::max(lo, min), to = std::min(hi, max);
    if (from > to) return std::clamp(value, min, max);
    if (hi <= lo) return std::clamp(value, from, to);
    float squeezed = from + (value - lo) * (to - from) / (hi - lo);
    // Whole units, as drawn, wherever the area holds a whole unit.
    float first = std::ceil(from), last = std::floor(to);
    if (first > last) return squeezed;
    return std::clamp(std::round(squeezed), first, last);
}

Vec2 FitDrawn(Vec2 value, const PlacementRange& range, const PlayArea& area, Vec2 base) {
    return Vec2(FitDrawn(value.x, base.x + float(range.xLo), base.x + float(range.xHi),
                         area.left, area.right),
                FitDrawn(value.y, base.y + float(range.yLo), base.y + float(range.yHi),
                         area.bottom, area.top));
}

void KeepInPlayArea(const Engine& engine, SceneObject& object) {
    const Camera* camera = engine.MainCamera();
    if (!camera) return;
    // Around the camera, where the player let it go (the camera rests at a pool's spot).
    Vec3 eye = camera->Object().Position();
    PlayArea area = VisiblePlayArea(engine);
    Vec3 p = object.Position();
    Vec3 kept(std::clamp(p.x, eye.x + area.left, eye.x + area.right),
              std::clamp(p.y, eye.y + area.bottom, eye.y + area.top), p.z);
    // Nor under a button over the board's edge: it steps out to the button's left.
    Vec2 screen = engine.ScreenSize();
    float pixelsPerUnit = screen.y > 0 ? screen.y / (2 * camera->orthographicSize) : 0;
    float half = kBoardObjectHalf * pixelsPerUnit;
    for (const char* name : kButtonsOverTheBoard) {
        Rect b;
        if (pixelsPerUnit <= 0 || !BarRect(engine, name, b)) continue;
        Vec2 at = engine.WorldToScreen(kept);
        bool under = at.x + half > b.x && at.x - half < b.x + b.w && at.y + half > b.y &&
                     at.y - half < b.y + b.h;
        if (under) kept.x -= (at.x + half - b.x) / pixelsPerUnit;
    }
    if (kept != p) object.SetPosition(kept);
}

}  // namespace evolve
