#pragma once

#include <string>
#include <vector>

#include "engine/Engine.h"

namespace evolve::test {

// Writes what the world saw of the pointer each frame: P(ressed) H(eld) R(eleased), '-' for
// nothing, with the screen position and its world point through the main camera.
class PointerLog : public Component {
    EVOLVE_COMPONENT(PointerLog)
public:
    std::vector<std::string> frames;
    std::vector<Vec2> screen;
    std::vector<Vec2> world;
    void OnFrame() override {
        const Input& in = GetEngine().GetInput();
        std::string s;
        if (in.Pressed()) s += "P";
        if (in.Held()) s += "H";
        if (in.Released()) s += "R";
        frames.push_back(s.empty() ? "-" : s);
        screen.push_back(in.ScreenPosition());
        world.push_back(GetEngine().ScreenToWorld(in.ScreenPosition()));
    }
};

}  // namespace evolve::test
