// What the README's pictures show, checked as a player would look at them: every screenshot
// script of docs/shots runs in-process, and at each of its screenshots no text lies on another
// text or on a button, nothing lies on an open panel except what belongs to it, and no vehicle
// sits under a button. Texts are measured with the real font, as they are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Frontend.h"
#include "engine/Script.h"
#include "engine/SpriteRenderer.h"
#include "engine/sdl/TextRaster.h"
#include "engine/ui/Ui.h"
#include "economy/Levels.h"
#include "scenes/Scenes.h"
#include "support/MainSceneWorld.h"

namespace evolve::test {
namespace {

constexpr float kSlack = 1;  // pixels two edges may share

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool IsInside(const SceneObject* o, const SceneObject* root) {
    for (const SceneObject* p = o; p; p = p->Parent())
        if (p == root) return true;
    return false;
}

struct Element {
    const SceneObject* object;
    Rect rect;  // as drawn: a text's own extent, a button's box
    bool text;
    size_t order;  // in the UI's draw order
};

// The panels a player opens, each with the window that is the panel.
const std::pair<const char*, const char*> kPanels[] = {
    {"UpgradesPanel", "UpgradesWindow"}, {"ShopPanel", "ShopWindow"},
    {"ManagerMenu", "ManagerWindow"},    {"UnlockedMenu", "UnlockedWindow"},
    {"SettingsPanel", "SettingsWindow"}, {"AdContainer", "AdWindow"}};

class LayoutLook {
public:
    explicit LayoutLook(TextRaster& raster) : raster_(raster) {}

    // The faults of the frame in view, one line each.
    std::vector<std::string> Faults(Engine& engine) {
        std::vector<std::string> faults;
        std::vector<SceneObject*> order = engine.Ui().DrawOrder();
        std::vector<Element> elements;
        for (size_t i = 0; i < order.size(); ++i) {
            if (auto e = Visible(order[i], i)) elements.push_back(*e);
        }
        // What an open window covers is out of sight (the windows are opaque).
        const std::vector<OpenWindow> windows = OpenWindows(engine, order);
        for (const OpenWindow& w : windows) {
            std::erase_if(elements, [&](const Element& e) {
                return e.order < w.order && !IsInside(e.object, w.panel) &&
                       w.rect.Contains(e.rect.Center());
            });
        }
        auto name = [](const Element& e) {
            std::string n = e.object->Name();
            if (const Text* t = e.object->GetComponent<Text>()) n += " \"" + t->GetText() + "\"";
            return n;
        };
        for (size_t i = 0; i < elements.size(); ++i) {
            for (size_t j = i + 1; j < elements.size(); ++j) {
                const Element& a = elements[i];
                const Element& b = elements[j];
                if (!a.text && !b.text) continue;  // two buttons: the button test's business
                if (!Overlap(a.rect, b.rect, kSlack)) continue;
                // A button's own label, icon text or badge lies on it by design.
                if (!a.text && IsInside(b.object, a.object)) continue;
                if (!b.text && IsInside(a.object, b.object)) continue;
                if (IsInside(b.object, a.object) || IsInside(a.object, b.object)) continue;
                faults.push_back(name(a) + " and " + name(b) + " overlap");
            }
        }
        // Over an open panel's window only what belongs to the panel is drawn.
        for (const OpenWindow& w : windows) {
            for (const Element& e : elements) {
                if (e.order > w.order && !IsInside(e.object, w.panel) && Overlap(e.rect, w.rect, kSlack))
                    faults.push_back(name(e) + " lies over the open " + w.panel->Name());
            }
        }
        // Vehicles on the board never sit under a button of the HUD (a panel's buttons lie
        // over the dimmed board by design).
        bool panelOpen = !windows.empty();
        for (SceneObject* o : engine.Objects()) {
            if (panelOpen || !o->ActiveInHierarchy() || LevelFromTag(o->Tag()) == 0) continue;
            const auto* sr = o->GetComponent<SpriteRenderer>();
            if (!sr || !sr->Enabled()) continue;
            Vec2 c = engine.WorldToScreen(o->Position());
            Vec2 edge = engine.WorldToScreen(o->Position() + Vec3(sr->size.x * o->LossyScale().x / 2, 0, 0));
            float half = std::abs(edge.x - c.x) * 0.8f;  // the drawing's disc, not its corners
            Rect v{c.x - half, c.y - half, 2 * half, 2 * half};
            if (v.x + v.w < 0 || v.x > 540) continue;  // another pool
            for (const Element& e : elements) {
                if (!e.text && Overlap(v, e.rect, kSlack))
                    faults.push_back("a level " + o->Tag() + " vehicle lies under " + name(e));
            }
        }
        return faults;
    }

private:
    struct OpenWindow {
        const SceneObject* panel;
        Rect rect;
        size_t order;  // the window's place in the draw order
    };
    static std::vector<OpenWindow> OpenWindows(Engine& engine, const std::vector<SceneObject*>& order) {
        std::vector<OpenWindow> out;
        for (const auto& [panelName, windowName] : kPanels) {
            const SceneObject* panel = FindActive(engine, panelName);
            const SceneObject* window = FindActive(engine, windowName);
            if (!panel || !window) continue;
            size_t at = size_t(std::find(order.begin(), order.end(), window) - order.begin());
            out.push_back({panel, window->GetComponent<UiRect>()->ScreenRect(), at});
        }
        return out;
    }
    static SceneObject* FindActive(Engine& engine, const std::string& name) {
        for (SceneObject* o : engine.Objects())
            if (o->Name() == name && !o->IsDestroyed() && o->ActiveInHierarchy()) return o;
        return nullptr;
    }

    // An element as drawn, clipped by the scroll views it lies in; nothing when unseen.
    std::optional<Element> Visible(const SceneObject* o, size_t order) {
        const UiRect* r = o->GetComponent<UiRect>();
        if (!r || FadeOf(*o) < 0.05f) return std::nullopt;
        Rect box = r->ScreenRect();
        Element e{o, box, false, order};
        if (const Text* t = o->GetComponent<Text>(); t && t->Enabled() && !t->GetText().empty()) {
            if (t->GetColor().a < 0.05f) return std::nullopt;
            e.text = true;
            e.rect = Drawn(*t, box);
        } else if (!o->GetComponent<Button>()) {
            // A plate a text sits on (a notice's strip) counts as that text.
            const Image* image = o->GetComponent<Image>();
            int texts = 0;
            for (const SceneObject* c : o->Children())
                texts += c->ActiveInHierarchy() && c->GetComponent<Text>() ? 1 : 0;
            bool plate = texts == 1;  // a bar holding several figures is a place, not a plate
            for (const auto& p : kPanels) plate = plate && o->Name() != p.second;  // a window
            if (!image || !plate || image->color.a < 0.05f) return std::nullopt;
            e.text = true;
        }
        for (const SceneObject* p = o->Parent(); p; p = p->Parent()) {
            if (!p->GetComponent<ScrollView>()) continue;
            e.rect = Intersect(e.rect, p->GetComponent<UiRect>()->ScreenRect());
        }
        if (e.rect.w <= kSlack || e.rect.h <= kSlack) return std::nullopt;
        return e;
    }

    // Where the front end puts the text's pixels inside its box.
    Rect Drawn(const Text& t, const Rect& box) {
        TextStyle style;
        style.pixelSize = t.FontSize();
        style.bold = t.Bold();
        style.outline = t.Outline();
        style.wrapWidth = t.Wrap() ? int(box.w) : 0;
        PixelBuffer px = raster_.Render(t.GetText(), style);
        float fit = TextFit(float(px.width), box.w, t.Wrap());
        float w = float(px.width) * fit, h = float(px.height) * fit;
        float x = t.Align() == TextAlign::Left    ? box.x
                  : t.Align() == TextAlign::Right ? box.x + box.w - w
                                                  : box.x + (box.w - w) / 2;
        // The font's line box holds empty room above and below the letters: a quarter of it
        // may meet a neighbour's.
        float inset = h * 0.2f;
        return Rect{x, box.y + (box.h - h) / 2 + inset, w, h - 2 * inset};
    }

    TextRaster& raster_;
};

// Runs the checks where the script takes its pictures.
class LookingFrontend : public Frontend {
public:
    LookingFrontend(LayoutLook& look, std::vector<std::string>& faults)
        : look_(look), faults_(faults) {}
    bool Screenshot(Engine& engine, const std::string& path, std::string&) override {
        ++shots;
        for (const std::string& f : look_.Faults(engine)) faults_.push_back(path + ": " + f);
        return true;
    }
    int shots = 0;

private:
    LayoutLook& look_;
    std::vector<std::string>& faults_;
};

uint64_t SeedOf(const std::string& text) {
    std::smatch m;
    if (std::regex_search(text, m, std::regex(R"((^|\n)# seed (\d+))"))) return std::stoull(m[2]);
    if (std::regex_search(text, m, std::regex(R"(--seed (\d+))"))) return std::stoull(m[1]);
    return 3;
}

TEST(ScreenshotLayout, NoTextOverTextOrAButtonAndNothingOverAnOpenPanelInAnyPicture) {
    TextRaster raster;
    ASSERT_TRUE(raster.HasTextFont());
    LayoutLook look(raster);
    std::vector<std::filesystem::path> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(EVOLVE_SOURCE_DIR "/docs/shots"))
        if (entry.path().extension() == ".txt") scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    ASSERT_GE(scripts.size(), 9u);
    for (const auto& path : scripts) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        Script script;
        std::string error;
        ASSERT_TRUE(script.Parse(text.str(), error)) << error;
        TestWorld w(SeedOf(text.str()));
        std::vector<std::string> faults;
        LookingFrontend frontend(look, faults);
        w.LoadGameScene(kLoadingSceneIndex);
        Script::Status status = Script::Status::Running;
        for (int frame = 0; frame < 60 * 120 && status == Script::Status::Running; ++frame) {
            status = script.BeforeFrame(w.engine, frontend, w.clock, w.frameTime);
            if (status == Script::Status::Running) w.Frame();
        }
        ASSERT_EQ(status, Script::Status::Finished) << script.Error();
        EXPECT_GT(frontend.shots, 0);
        for (const std::string& f : faults) ADD_FAILURE() << f;
    }
}

}  // namespace
}  // namespace evolve::test
