#include <algorithm>
#include <functional>
#include <string>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/SpriteRenderer.h"
#include "platform/PreferenceStore.h"
#include "puzzle/CanvasButtonHandler.h"
#include "puzzle/GamePlayController.h"
#include "puzzle/HexGrid.h"
#include "puzzle/LevelFeed.h"
#include "puzzle/LevelReader.h"
#include "puzzle/PieceLift.h"
#include "puzzle/PuzzleTags.h"
#include "scenes/Palette.h"
#include "scenes/PuzzleNote.h"
#include "scenes/PuzzleView.h"
#include "scenes/SceneNames.h"
#include "scenes/Scenes.h"
#include "scenes/UiFactory.h"
#include "scenes/art/GameArt.h"
#include "state/PrefKeys.h"

namespace evolve {

namespace {

// Board and piece cells share one size and one collider and differ only in sprite and layer, so a
// piece cell covers a board cell exactly.
SceneObject* CellTemplate(Engine& engine, const char* name, const char* sprite, int layer) {
    SceneObject* t = engine.CreateTemplate(name);
    auto* sr = t->AddComponent<SpriteRenderer>();
    sr->sprite = sprite;
    sr->size = Vec2(hex::kCellWidth, hex::kCellHeight);
    sr->sortingLayer = layer;
    // Inside the hexagon, so a press between two cells never takes the neighbour.
    t->AddComponent<BoxCollider2D>()->SetSize(Vec2(8.0f, 7.0f));
    return t;
}

// A button's operation, looked up through a checked reference at every click.
std::function<void()> Bind(CanvasButtonHandler* handler, void (CanvasButtonHandler::*op)()) {
    ObjectRef ref = &handler->Object();
    // The lambda keeps the reference and not the raw pointer, so a click that comes after the
    // handler is gone does nothing.
    return [ref, op] {
        if (auto* c = ref.Get<CanvasButtonHandler>()) (c->*op)();
    };
}

// The middle of the level's drawn cells, where the camera stands. Odd rows shift half a column
// left, so a board built from column 0 leans left of x = 0 (most shipped boards by 3.75 or 7.5
// units); standing over the cells' own outline keeps every board in the middle of the view
// without moving a cell, so the pieces still cover the cells they list from the world origin.
float BoardMiddleX(const PreferenceStore& prefs) {
    int32_t current = prefs.GetInt(keys::kCurrentLevel);
    if (current < 0 || current >= prefs.GetInt(keys::kLevelCount)) return 0;
    Level level = ReadStoredLevel(prefs, current);
    const std::vector<indices>& cells = level.puzzleIndices.indices;
    if (cells.empty()) return 0;
    float lo = hex::X(cells.front().row, cells.front().column), hi = lo;
    for (const indices& c : cells) {
        lo = std::min(lo, hex::X(c.row, c.column));
        hi = std::max(hi, hex::X(c.row, c.column));
    }
    return (lo + hi) * 0.5f;  // every cell is as wide, so the outline's middle is the centres'
}

void WorldBackdrop(Engine& engine, float cameraX) {
    SceneObject* bg = engine.CreateObject("PuzzleBackground");
    bg->SetLocalPosition(Vec3(cameraX, puzzleview::kCameraY, 5));
    auto* sr = bg->AddComponent<SpriteRenderer>();
    sr->sprite = sprites::kBgPuzzle;
    sr->size = Vec2(2 * puzzleview::kHalfWidth + 2, 2 * puzzleview::kOrthographicSize + 2);
    sr->sortingLayer = -100;

    SceneObject* tray = engine.CreateObject("PieceTray");
    tray->SetLocalPosition(Vec3(cameraX, puzzleview::kTrayCentreY, 4));
    auto* ts = tray->AddComponent<SpriteRenderer>();
    ts->sprite = sprites::kTray;
    ts->size = Vec2(2 * puzzleview::kHalfWidth - 2, puzzleview::kTrayHeight);
    ts->sortingLayer = -50;
}

struct Hud {
    SceneObject* title;
    SceneObject* timer;
    SceneObject* hint;
};

Hud TopBar(Engine& engine, SceneObject* canvas, CanvasButtonHandler* buttons) {
    const Color gold = palette::kGold, sky{0.78f, 0.86f, 1, 1};
    ui::Image(engine, canvas, "PuzzleTopBar", {{0.5f, 0}, {0, 0}, {540, 112}, {0.5f, 0}}, "panel",
              {1, 1, 1, 0.9f});
    ui::Button(engine, canvas, "HomeButton", {{0, 0}, {52, 52}, {76, 76}}, sprites::kIconHome, "",
               Bind(buttons, &CanvasButtonHandler::OnHomeClick));
    Hud hud{};
    // Between the home button and the timer; titles of 22 letters still fit.
    hud.title = ui::Text(engine, canvas, "CurrentLevelText", {{0.5f, 0}, {-4, 38}, {320, 50}},
                         "Puzzle", 24, gold);
    hud.title->GetComponent<Text>()->SetBold(true);
    hud.hint = ui::Text(engine, canvas, "PuzzleHint", {{0.5f, 0}, {0, 82}, {340, 32}},
                        "Drag every piece onto the red cells", 20, sky);
    SceneObject* pill =
        ui::Image(engine, canvas, "TimerBG", {{1, 0}, {-62, 52}, {100, 56}}, "bar_bg");
    ui::Image(engine, pill, "TimerIcon", {{0, 0.5f}, {22, 0}, {30, 30}}, sprites::kIconTimer);
    hud.timer = ui::Text(engine, pill, "Timer", {{0.5f, 0.5f}, {12, 0}, {64, 44}}, "0", 30);
    hud.timer->GetComponent<Text>()->SetBold(true);
    return hud;
}

struct EndPanel {
    SceneObject* panel;
    SceneObject* seconds;
    SceneObject* next;
};

EndPanel EndLevelPanel(Engine& engine, SceneObject* canvas, CanvasButtonHandler* buttons) {
    EndPanel p{};
    p.panel = ui::Fill(engine, canvas, "EndLevel");
    // Over the emptied tray, so the solved board stays in view; presses stay on the panel.
    // A light shade edge to edge: the top bar, built after the panel, stays bright above it.
    SceneObject* backdrop = ui::Backdrop(engine, p.panel, "EndLevelBackdrop");
    for (SceneObject* shade : backdrop->Children()) {
        if (auto* image = shade->GetComponent<Image>()) image->color = Color{0, 0, 0, 0.2f};
        if (auto* rect = shade->GetComponent<UiRect>()) rect->margins = {};
    }
    SceneObject* window =
        ui::Image(engine, p.panel, "EndLevelWindow", {{0.5f, 0.5f}, {0, 236}, {440, 380}},
                  "panel", {1, 1, 1, 1}, true);
    SceneObject* title = ui::Text(engine, window, "EndLevelTitle", {{0.5f, 0}, {0, 56}, {400, 60}},
                                  "Puzzle solved!", 42, palette::kGold);
    title->GetComponent<Text>()->SetBold(true);
    SceneObject* stars =
        ui::Group(engine, window, "EndLevelStars", {{0.5f, 0}, {0, 118}, {300, 56}});
    for (int i = 0; i < 3; ++i)
        ui::Image(engine, stars, "EndLevelStar" + std::to_string(i + 1),
                  {{0.5f, 0.5f}, {70.0f * float(i - 1), 0}, {52, 52}}, sprites::kIconStar);
    p.seconds = ui::Text(engine, window, "SecondsText", {{0.5f, 0}, {0, 172}, {400, 46}},
                         "in 0 seconds", 30, {0.85f, 0.9f, 1, 1});
    p.next = ui::Button(engine, window, "PlayNextBtn", {{0.5f, 1}, {0, -124}, {300, 72}}, "button",
                        "Next puzzle", Bind(buttons, &CanvasButtonHandler::OnPlayClick), {}, 30);
    ui::Button(engine, window, "RestartButton", {{0.5f, 1}, {0, -46}, {300, 60}}, "button",
               "Play again", Bind(buttons, &CanvasButtonHandler::OnRestartClick), {0.6f, 0.8f, 1, 1}, 26);
    return p;
}

void NoteWindow(Engine& engine, SceneObject* canvas, PuzzleNote* note, SceneObject* hint) {
    SceneObject* window = ui::Image(engine, canvas, "PuzzleNote",
                                    {{0.5f, 0.5f}, {0, -40}, {460, 240}}, "panel");
    ui::Image(engine, window, "PuzzleNoteIcon", {{0.5f, 0}, {0, 60}, {70, 70}}, sprites::kIconPuzzle);
    SceneObject* text =
        ui::Text(engine, window, "PuzzleNoteText", {{0.5f, 0}, {0, 160}, {400, 110}}, "", 28);
    text->GetComponent<Text>()->SetWrap(true);
    note->note = window;
    note->noteText = text;
    note->hint = hint;
}

}  // namespace

void BuildPuzzleScene(Engine& engine) {
    SceneObject* cam = engine.CreateObject(names::kMainCamera);
    cam->SetTag(names::kMainCameraTag);
    // Placed before LevelReader lines the pieces up, since they step from the view's right edge.
    const float cameraX = BoardMiddleX(engine.Prefs());
    cam->SetLocalPosition(Vec3(cameraX, puzzleview::kCameraY, -10));
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographicSize = puzzleview::kOrthographicSize;
    camera->background = Color{0.08f, 0.09f, 0.2f, 1};
    WorldBackdrop(engine, cameraX);

    engine.CreateObject(puzzletags::kBoardParent);
    SceneObject* boardCell = CellTemplate(engine, "baseHexBoard", sprites::kHexSlot, 0);
    SceneObject* pieceCell =
        CellTemplate(engine, "baseHexPiece", sprites::kHexTile, PieceLift::kRestingLayer);

    SceneObject* canvas = ui::Canvas(engine, names::kCanvas);
    SceneObject* buttonsObject = engine.CreateObject("CanvasButtonHandler");
    auto* buttons = buttonsObject->AddComponent<CanvasButtonHandler>();
    // The panel first, so the top bar lies above its backdrop: home stays within reach after
    // the last level, whose panel has no next button.
    EndPanel end = EndLevelPanel(engine, canvas, buttons);
    Hud hud = TopBar(engine, canvas, buttons);

    SceneObject* controller = engine.CreateObject("PuzzleController");
    auto* reader = controller->AddComponent<LevelReader>();
    reader->baseHexBoard = boardCell;
    reader->baseHexPiece = pieceCell;
    reader->currentLevelText = hud.title;
    auto* play = controller->AddComponent<GamePlayController>();
    play->timer = hud.timer;
    play->endLevel = end.panel;
    play->secondsText = end.seconds;
    play->playNextBtn = end.next;
    controller->AddComponent<PieceLift>();
    NoteWindow(engine, canvas, controller->AddComponent<PuzzleNote>(), hud.hint);
}

}  // namespace evolve
