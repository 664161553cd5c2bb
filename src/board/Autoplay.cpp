/*
 * Plays the game by pushing at most one pointer event into the engine's input before each frame.
 * When no gesture is running, it asks the planners in order and turns the first answer into press,
 * move and release steps in screen coordinates. The first step goes out at once and the others one
 * per frame; the call after the release judges the action by which of its objects are gone. Those
 * counts feed the summary printed after the game quits.
 */
#include "board/Autoplay.h"

#include <cstdio>
#include <string>

#include "economy/Levels.h"
#include "engine/Engine.h"
#include "engine/Runner.h"
#include "platform/Amount.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

// A person taps, drags or clicks at most four times a second.
constexpr double kMinActionGap = 0.25;
constexpr double kReportEvery = 60;
// A drag takes 10 frames: the press, 8 moves and the release. At 20 frames a second that is 0.5 s,
// longer than the action gap, and the next action then waits for the steps to run out.
constexpr int kDragFrames = 8;

class AutoplayDriver {
public:
    explicit AutoplayDriver(std::vector<std::unique_ptr<AutoplayPlanner>> p)
        : planners(std::move(p)) {}

    void BeforeFrame(Engine& engine);
    void Summary(const Engine& engine) const;

private:
    struct Step {
        enum Kind { Down, Move, Up } kind;
        Vec2 screen;
    };

    void Start(Engine& engine, const AutoAction& action);
    void Judge();
    std::string State(const Engine& engine) const;

    std::vector<std::unique_ptr<AutoplayPlanner>> planners;
    std::vector<Step> steps;
    size_t nextStep = 0;
    double nextActionAt = 0;
    double nextReportAt = kReportEvery;

    // What the action in progress aimed at, to tell afterwards what it did.
    bool judging = false;
    AutoAction::Kind kind = AutoAction::Kind::Tap;
    // Judge() needs two answers from these: IsNull() tells that nothing was hit, while a reference
    // that is set but tests false tells that its object has gone.
    ObjectRef first, second;
    // Noted before the press, because the tag cannot be read once the bubble is gone.
    bool firstWasBubble = false;

    long merges = 0, bubblesBroken = 0, taps = 0, clicks = 0;
};

void AutoplayDriver::BeforeFrame(Engine& engine) {
    double t = engine.Time().time;
    // A loop, so a long frame skips no report: a jump from 59 s to 185 s prints lines for 60, 120
    // and 180, all with the present state. The 1e-9 absorbs rounding in the summed frame times.
    while (t + 1e-9 >= nextReportAt) {
        std::printf("autoplay: %.0f s, %s\n", nextReportAt, State(engine).c_str());
        std::fflush(stdout);
        nextReportAt += kReportEvery;
    }
    Input& input = engine.GetInput();
    // Comes before the pause check below, so a press already made still gets its release when the
    // game pauses in mid-gesture.
    if (nextStep < steps.size()) {
        const Step& s = steps[nextStep++];
        switch (s.kind) {
            case Step::Down:
                input.PushDown(s.screen);
                break;
            case Step::Move:
                input.PushMove(s.screen);
                break;
            case Step::Up:
                input.PushUp(s.screen);
                break;
        }
        return;
    }
    if (judging) Judge();
    if (engine.Paused() || engine.HasQuit() || t + 1e-9 < nextActionAt) return;
    // A script's gesture owns the pointer until its release.
    if (input.Busy()) return;
    // Planners are asked at the same pace even when they have nothing to do.
    nextActionAt = t + kMinActionGap;
    if (!engine.Find(PoolName(1))) return;  // not on the board
    for (auto& planner : planners) {
        if (std::optional<AutoAction> action = planner->Next(engine)) {
            Start(engine, *action);
            return;
        }
    }
}

void AutoplayDriver::Start(Engine& engine, const AutoAction& action) {
    steps.clear();
    nextStep = 0;
    kind = action.kind;
    first = second = ObjectRef();
    firstWasBubble = false;
    const Physics2D& physics = engine.Physics();
    if (action.kind == AutoAction::Kind::Click) {
        const SceneObject* o = engine.Find(action.button);
        const UiRect* rect = o ? o->GetComponent<UiRect>() : nullptr;
        // With no such button the steps stay empty and nothing is judged, but the turn is spent:
        // the next try comes after the action gap.
        if (!rect) return;
        Vec2 p = rect->ScreenRect().Center();
        steps = {{Step::Down, p}, {Step::Up, p}};
    } else {
        if (SceneObject* hit = physics.PointerRay(action.from).object) {
            first = hit;
            firstWasBubble = hit->Tag() == "Bubble";
        }
        Vec2 a = engine.WorldToScreen(Vec3(action.from, 0));
        if (action.kind == AutoAction::Kind::Tap) {
            steps = {{Step::Down, a}, {Step::Up, a}};
        } else {
            second = physics.PointerRay(action.to).object;
            Vec2 b = engine.WorldToScreen(Vec3(action.to, 0));
            steps.push_back({Step::Down, a});
            for (int i = 1; i <= kDragFrames; ++i) {
                // The first move goes an eighth of the way and the eighth lands on b, so the
                // release happens where the pointer already is.
                steps.push_back({Step::Move, a + (b - a) * (float(i) / kDragFrames)});
            }
            steps.push_back({Step::Up, b});
        }
    }
    if (steps.empty()) return;
    judging = true;
    engine.GetInput().PushDown(steps[nextStep++].screen);
}

void AutoplayDriver::Judge() {
    judging = false;
    switch (kind) {
        case AutoAction::Kind::Click:
            ++clicks;
            break;
        case AutoAction::Kind::Tap:
            // A tap on a bubble that survives counts as a plain tap, and so does one that hit
            // nothing.
            if (firstWasBubble && !first) {
                ++bubblesBroken;
            } else {
                ++taps;
            }
            break;
        case AutoAction::Kind::Drag:
            // Counts only when both ends hit an object and both have gone; a drag that leaves
            // either one in place adds nothing.
            if (!first.IsNull() && !second.IsNull() && !first && !second) ++merges;
            break;
    }
}

std::string AutoplayDriver::State(const Engine& engine) const {
    const PreferenceStore& prefs = engine.Prefs();
    size_t perPool[kPoolCount + 1] = {};
    // Levels and pools count from 1, so slot 0 stays unused. The line below names pools 1 to 5 by
    // hand and must change along with kPoolCount.
    for (int level = 1; level <= kLevelCount; ++level) {
        perPool[PoolOfLevel(level)] += engine.CountByTag(LevelTag(level));
    }
    char line[160];
    std::snprintf(
        line, sizeof line, "highest level %d, coins %lld, objects per pool %zu %zu %zu %zu %zu",
        prefs.GetInt(keys::kMaxLevel), static_cast<long long>(GetAmount(prefs, keys::kCoins)),
        perPool[1], perPool[2], perPool[3], perPool[4], perPool[5]);
    return line;
}

void AutoplayDriver::Summary(const Engine& engine) const {
    std::printf(
        "autoplay summary: %.0f s, highest level %d, coins %lld, merges %ld, bubbles broken %ld, "
        "taps %ld, clicks %ld\n",
        engine.Time().time, engine.Prefs().GetInt(keys::kMaxLevel),
        static_cast<long long>(GetAmount(engine.Prefs(), keys::kCoins)), merges, bubblesBroken,
        taps, clicks);
    std::fflush(stdout);
}

}  // namespace

void InstallAutoplay(Engine& /*engine*/, Runner& runner,
                     std::vector<std::unique_ptr<AutoplayPlanner>> planners) {
    // Both callbacks share this one driver, which keeps it alive and lets the summary print the
    // counts gathered during the frames.
    auto driver = std::make_shared<AutoplayDriver>(std::move(planners));
    runner.beforeFrame.push_back([driver](Engine& e) { driver->BeforeFrame(e); });
    runner.afterQuit.push_back([driver](Engine& e) { driver->Summary(e); });
}

}  // namespace evolve
