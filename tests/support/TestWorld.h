#pragma once

#include <string>

#include "engine/Engine.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"

namespace evolve::test {

// A small world for tests: an in-memory store, a pinned wall clock, a seeded random, a fixed
// frame time and a scripted pointer that goes through the real input path.
class TestWorld {
public:
    explicit TestWorld(uint64_t seed = 1);
    ~TestWorld();

    PreferenceStore prefs;
    WallClock clock;
    Engine engine;
    double frameTime = 1.0 / 60.0;

    void Frame() { engine.RunFrame(frameTime); }
    void Frames(int n);
    // Runs frames until this much frame time has passed.
    void Seconds(double s);

    // The pointer, in world units through the main camera (screen pixels without one).
    void Press(Vec2 world);
    void MoveTo(Vec2 world);
    void Release();
    // Press, one frame, release, one frame.
    void Tap(Vec2 world);
    // Press, move over n frames, release, one frame.
    void Drag(Vec2 from, Vec2 to, int n = 10);
    // A tap on the centre of a UI element (through the UI routing); false if it has no rect.
    bool Click(const std::string& name);

    SceneObject* Find(const std::string& name) const { return engine.Find(name); }
    // Registers the game's scenes and loads one (the game's own build indices).
    void LoadGameScene(int buildIndex);
};

}  // namespace evolve::test
