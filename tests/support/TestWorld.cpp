/*
 * Steps the engine by hand so that tests control time and the pointer. Press, MoveTo and Release
 * push pointer input and run no frame, so the caller has to run one. Tap, Drag and Click put a
 * frame after each push, which keeps press and release in separate frames.
 */
#include "support/TestWorld.h"

#include "platform/Log.h"
#include "engine/ui/Ui.h"
#include "scenes/Scenes.h"

namespace evolve::test {

TestWorld::TestWorld(uint64_t seed) : engine(prefs, seed) {
    clock.Pin(1766448000);  // 2025-12-23 00:00:00 UTC
    engine.SetService(&clock);
    Log::SetQuiet(true);
}

TestWorld::~TestWorld() {
    engine.Shutdown();
    Log::SetQuiet(false);
}

void TestWorld::Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
}

void TestWorld::Seconds(double s) {
    double t = 0;
    // The small slack absorbs rounding in the sum: for Seconds(1.0) at 1/60, sixty additions can
    // end a hair below 1.0, and without it a 61st frame would run.
    while (t + 1e-9 < s) {
        Frame();
        t += frameTime;
    }
}

void TestWorld::Press(Vec2 world) {
    engine.GetInput().PushDown(engine.WorldToScreen(Vec3(world, 0)));
}

void TestWorld::MoveTo(Vec2 world) {
    engine.GetInput().PushMove(engine.WorldToScreen(Vec3(world, 0)));
}

void TestWorld::Release() { engine.GetInput().PushUp(engine.GetInput().ScreenPosition()); }

void TestWorld::Tap(Vec2 world) {
    Press(world);
    Frame();
    Release();
    Frame();
}

void TestWorld::Drag(Vec2 from, Vec2 to, int n) {
    Press(from);
    Frame();
    for (int i = 1; i <= n; ++i) {
        MoveTo(from + (to - from) * (float(i) / float(n)));
        Frame();
    }
    Release();
    Frame();
}

bool TestWorld::Click(const std::string& name) {
    SceneObject* o = engine.Find(name);
    const UiRect* r = o ? o->GetComponent<UiRect>() : nullptr;
    if (!r) return false;
    Vec2 p = r->ScreenRect().Center();
    engine.GetInput().PushDown(p);
    Frame();
    engine.GetInput().PushUp(p);
    Frame();
    return true;
}

void TestWorld::LoadGameScene(int buildIndex) {
    RegisterScenes(engine);
    engine.LoadScene(buildIndex);
}

}  // namespace evolve::test
