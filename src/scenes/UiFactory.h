#pragma once

#include <functional>
#include <string>

#include "engine/Math.h"
#include "engine/ui/Ui.h"

namespace evolve {

class Engine;
class SceneObject;

// Small helpers that lay out UI objects the way a scene editor would.
namespace ui {

struct Place {
    Vec2 anchor{0.5f, 0.5f};  // where in the parent (0..1, y down)
    Vec2 offset{0, 0};        // pixels from the anchor
    Vec2 size{100, 100};      // pixels
    Vec2 pivot{0.5f, 0.5f};
};

SceneObject* Canvas(Engine& engine, const std::string& name, int sortOrder = 0);
// A UI object with only a rect (a group).
SceneObject* Group(Engine& engine, SceneObject* parent, const std::string& name, Place place);
// A rect that fills its parent.
SceneObject* Fill(Engine& engine, SceneObject* parent, const std::string& name);
SceneObject* Image(Engine& engine, SceneObject* parent, const std::string& name, Place place,
                   const std::string& sprite, Color color = {}, bool raycast = false);
SceneObject* Text(Engine& engine, SceneObject* parent, const std::string& name, Place place,
                  const std::string& text, int fontSize = 28, Color color = {},
                  TextAlign align = TextAlign::Center);
// The HUD's top bar: the balances stay in view (and undimmed) while a panel is open.
inline constexpr float kTopBarHeight = 165;

// A full-screen translucent plain colour that takes every press, so nothing reaches the board
// while a panel or popup above it is open.
SceneObject* Backdrop(Engine& engine, SceneObject* parent, const std::string& name);
// The main scene's kind: a full-screen plane that takes every press but dims only what lies
// below the top bar (its child name + "Dim"), so the balances stay readable behind a panel.
SceneObject* BackdropBelowTopBar(Engine& engine, SceneObject* parent, const std::string& name);
// A button: an image that takes presses, with an optional label child named name + "Label".
SceneObject* Button(Engine& engine, SceneObject* parent, const std::string& name, Place place,
                    const std::string& sprite, const std::string& label,
                    std::function<void()> onClick, Color color = {}, int fontSize = 28);

}  // namespace ui
}  // namespace evolve
