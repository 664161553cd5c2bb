/*
 * Plays the puzzle scene by pushing pointer input from a hook on the runner. A frame does at most
 * one thing: send the next queued step, wait, answer an end or note screen, or begin the next
 * planned drag. Drags and clicks are both laid out as a list of steps, the first pushed at once
 * and the others one per frame. The solver's answer becomes a list of moves that is worked through
 * in order. Plan and queue start afresh with each new scene, while the totals run on until the
 * summary.
 */
#include "puzzle/PuzzleAutoplay.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Runner.h"
#include "platform/Log.h"
#include "puzzle/GamePlayController.h"
#include "puzzle/PuzzleSolver.h"
#include "puzzle/PuzzleTags.h"

namespace evolve {
namespace {

constexpr int kPuzzleScene = 1;
constexpr int kDragFrames = 24;          // about 0.4 s a drag
constexpr double kPauseAfterDrag = 0.5;  // and a look before the next one
constexpr double kLookAtNewLevel = 1.0;
constexpr double kLookAtResult = 1.5;

class PuzzleAutoplay {
public:
    void BeforeFrame(Engine& engine);
    void Summary() const;

private:
    struct Step {
        enum Kind { Down, Move, Up } kind;
        Vec2 screen;
    };
    struct Move {
        ObjectRef piece;
        Vec2 from, to;  // world: a cell of the piece, and where that cell goes
    };

    bool Plan(Engine& engine);
    void Drag(Engine& engine, const Move& m);
    void Click(Engine& engine, const char* button);

    int sceneId = -1;
    std::vector<Step> steps;
    size_t nextStep = 0;
    std::vector<Move> plan;
    size_t nextMove = 0;
    bool planned = false;
    bool reported = false;
    double nextActionAt = 0;
    int solved = 0, drags = 0;
};

void PuzzleAutoplay::BeforeFrame(Engine& engine) {
    if (engine.ActiveScene().buildIndex != kPuzzleScene) {
        // Forgetting the id makes the next visit count as new, so stale steps and moves are
        // cleared then.
        sceneId = -1;
        return;
    }
    double t = engine.Time().time;
    // The build index is the same for every puzzle scene, so the id is what tells one level from
    // the next.
    if (engine.ActiveScene().id != sceneId) {
        sceneId = engine.ActiveScene().id;
        steps.clear();
        nextStep = 0;
        plan.clear();
        nextMove = 0;
        planned = reported = false;
        nextActionAt = t + kLookAtNewLevel;
    }
    Input& input = engine.GetInput();
    // Queued input goes out ahead of the pause and wait checks below, so a press that has begun
    // still gets its release if the game pauses meanwhile.
    if (nextStep < steps.size()) {
        const Step& s = steps[nextStep++];
        if (s.kind == Step::Down) input.PushDown(s.screen);
        if (s.kind == Step::Move) input.PushMove(s.screen);
        if (s.kind == Step::Up) input.PushUp(s.screen);
        if (nextStep == steps.size()) nextActionAt = t + kPauseAfterDrag;
        return;
    }
    // The tiny margin lets an action through when rounding leaves the clock just short of the due
    // time.
    if (engine.Paused() || engine.HasQuit() || t + 1e-9 < nextActionAt) return;
    SceneObject* controller = engine.Find("PuzzleController");
    auto* play = controller ? controller->GetComponent<GamePlayController>() : nullptr;
    if (!play || !play->FetchedInitials()) return;

    if (engine.Find("EndLevel")) {
        // The first pass counts and prints the win, then waits; a later pass presses the button.
        // The flag keeps that later pass from counting the same win again.
        if (!reported) {
            ++solved;
            reported = true;
            std::printf("autoplay: puzzle %d solved in %lld seconds\n", play->currentLevel + 1,
                        GamePlayController::RoundSeconds(play->Seconds()));
            std::fflush(stdout);
            nextActionAt = t + kLookAtResult;
            return;
        }
        Click(engine, engine.Find("PlayNextBtn") ? "PlayNextBtn" : "HomeButton");
        return;
    }
    if (engine.Find("PuzzleNote")) {
        Click(engine, "HomeButton");
        return;
    }
    if (!planned && !Plan(engine)) {
        Log::Warn("autoplay: the puzzle in view cannot be solved from here; going home");
        Click(engine, "HomeButton");
        return;
    }
    // A piece that is gone or no longer holdable is passed over within the same frame. The index
    // advances before the drag, so each move is tried once.
    while (nextMove < plan.size()) {
        const Move& m = plan[nextMove++];
        SceneObject* piece = m.piece.Get();
        if (!piece || piece->Tag() != puzzletags::kHoldable) continue;
        Drag(engine, m);
        return;
    }
}

bool PuzzleAutoplay::Plan(Engine& engine) {
    // Set before the search, so a board without a solution is not searched again on every frame.
    planned = true;
    std::vector<Vec2> free;
    for (SceneObject* b : engine.FindAllByTag(puzzletags::kEmpty)) free.push_back(Vec2(b->Position()));
    // Both lists grow in step, so index p means the same piece here, in pieces and in the solver's
    // answer.
    std::vector<SceneObject*> groups;
    std::vector<std::vector<Vec2>> pieces;
    for (SceneObject* o : engine.FindAllByTag(puzzletags::kHoldable)) {
        if (o->Parent() || o->ChildCount() == 0) continue;  // cells, not groups
        groups.push_back(o);
        pieces.emplace_back();
        for (SceneObject* c : o->Children()) pieces.back().push_back(Vec2(c->Position()));
    }
    std::optional<PieceMoves> moves = SolvePuzzle(free, pieces);
    if (!moves) return false;
    for (size_t p = 0; p < groups.size(); ++p) {
        if (!(*moves)[p]) continue;
        // One cell can stand for the whole piece because all its cells shift alike: a first cell
        // at (10, -60) with translation (5, 80) goes to (15, 20). It exists, since groups without
        // children were left out above.
        Vec2 from = pieces[p][0];
        plan.push_back({groups[p]->Ref(), from, from + *(*moves)[p]});
    }
    return true;
}

void PuzzleAutoplay::Drag(Engine& engine, const Move& m) {
    // The piece may have slid since the plan was made: aim at where its cell is now.
    Vec2 from = m.from;
    if (SceneObject* piece = m.piece.Get(); piece && piece->ChildCount() > 0)
        from = Vec2(piece->Children()[0]->Position());
    Vec2 a = engine.WorldToScreen(Vec3(from, 0));
    Vec2 b = engine.WorldToScreen(Vec3(m.to, 0));
    steps.clear();
    nextStep = 0;
    steps.push_back({Step::Down, a});
    // Starts at 1 because the press is already at a: step 6 is a quarter of the way and step 24
    // lands on b. With the press, the held frame and the release, a drag is 27 steps.
    for (int i = 1; i <= kDragFrames; ++i)
        steps.push_back({Step::Move, a + (b - a) * (float(i) / kDragFrames)});
    steps.push_back({Step::Move, b});  // one held frame on the target
    steps.push_back({Step::Up, b});
    ++drags;
    engine.GetInput().PushDown(steps[nextStep++].screen);
}

void PuzzleAutoplay::Click(Engine& engine, const char* button) {
    const SceneObject* o = engine.Find(button);
    const UiRect* rect = o ? o->GetComponent<UiRect>() : nullptr;
    // Without the button nothing is queued and the wait is left as it was.
    if (!rect) return;
    Vec2 p = rect->ScreenRect().Center();
    steps = {{Step::Down, p}, {Step::Up, p}};
    nextStep = 0;
    engine.GetInput().PushDown(steps[nextStep++].screen);
    nextActionAt = engine.Time().time + kLookAtResult;
}

void PuzzleAutoplay::Summary() const {
    if (solved == 0 && drags == 0) return;
    std::printf("autoplay puzzle summary: %d puzzles solved, %d drags\n", solved, drags);
    std::fflush(stdout);
}

}  // namespace

void InstallPuzzleAutoplay(Runner& runner) {
    // Both hooks own the same driver, so the totals gathered during play are the ones printed
    // after quitting.
    auto driver = std::make_shared<PuzzleAutoplay>();
    runner.beforeFrame.push_back([driver](Engine& e) { driver->BeforeFrame(e); });
    runner.afterQuit.push_back([driver](Engine&) { driver->Summary(); });
}

}  // namespace evolve
