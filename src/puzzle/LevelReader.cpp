/*
 * Turns one stored level into scene objects, reading the preference store rather than the network.
 * The level index is loaded on creation; the board pass then runs and hands on to the piece pass,
 * which also sets the title, even when no board could be built. Each pass reads the level count
 * and the level for itself, so neither relies on data left by the other beyond currentLevel. No
 * list of the built objects is kept here: their names, tags and positions are what other code has
 * to find them by.
 */
#include "puzzle/LevelReader.h"

#include <string>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SpriteRenderer.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "puzzle/HexGrid.h"
#include "puzzle/LevelFeed.h"
#include "puzzle/PuzzleTags.h"
#include "state/PrefKeys.h"

namespace evolve {

namespace {

std::string CellName(int32_t row, int32_t column) {
    return std::to_string(row) + "," + std::to_string(column);
}

void Colour(SceneObject* o, Color c) {
    if (auto* sr = o->GetComponent<SpriteRenderer>()) sr->color = c;
}

}  // namespace

void LevelReader::OnCreate() {
    currentLevel = Prefs().GetInt(keys::kCurrentLevel);
    DrawBoard();
}

void LevelReader::DrawBoard() {
    Engine& engine = GetEngine();
    const PreferenceStore& prefs = Prefs();
    int32_t count = prefs.GetInt(keys::kLevelCount);
    // The index is zero-based: with a count of 5, indices 0 to 4 build a board and 5 builds none.
    // DrawPieces repeats the test because it is reached either way.
    if (currentLevel >= 0 && currentLevel < count) {
        const SceneObject* original = baseHexBoard.Get();
        SceneObject* boardParent = engine.Find(puzzletags::kBoardParent);
        if (!original || !boardParent) {
            Log::Error("LevelReader: no board cell template or no boardParent; no board built");
        } else {
            Level level = ReadStoredLevel(prefs, currentLevel);
            for (const indices& cell : level.puzzleIndices.indices) {
                Vec2 at = hex::Offset(cell.row, cell.column);
                SceneObject* b = engine.Spawn(original, Vec3(at, 0), Quat(1, 0, 0, 0));
                b->SetName(CellName(cell.row, cell.column));
                b->SetParent(boardParent, true);
                Colour(b, Color{1, 0, 0, 1});
                b->SetTag(puzzletags::kEmpty);
            }
        }
    }
    DrawPieces();
}

void LevelReader::DrawPieces() {
    Engine& engine = GetEngine();
    const PreferenceStore& prefs = Prefs();
    int32_t count = prefs.GetInt(keys::kLevelCount);
    if (count <= 0 || currentLevel < 0 || currentLevel >= count) return;
    Level level = ReadStoredLevel(prefs, currentLevel);

    std::string title = level.id;
    // The level's number is compared with the count itself, not with count - 1: in a feed of 5,
    // the level numbered 5 gets the suffix.
    if (level.level == count) title += " (Final)";
    if (auto* text = currentLevelText.Get<Text>()) text->SetText(title);

    int n = int(level.piecesIndices.size());
    // The title is already set, so a level without pieces still shows it. Leaving here also keeps
    // n from being a zero divisor below.
    if (n <= 0) return;
    float r = 0;
    if (const Camera* cam = engine.MainCamera()) {
        r = cam->ViewportToWorld(Vec2(1, 1), engine.ScreenSize()).x;
    } else {
        Log::Error("LevelReader: no main camera; the pieces line up at x = 0");
    }
    const SceneObject* original = baseHexPiece.Get();
    if (!original) {
        Log::Error("LevelReader: no piece cell template; no pieces built");
        return;
    }
    Random& random = engine.Rand();
    for (int j = 0; j < n; ++j) {
        SceneObject* group = engine.CreateObject("piece" + std::to_string(j));
        // Slots are r / n apart and piece 0 starts one slot left of the centre: with r = 90 and n
        // = 3 the groups stand at x = -30, 0 and 30.
        group->SetPosition(Vec3(float(j - 1) * r / float(n), kPieceRowY, -1));
        group->SetTag(puzzletags::kHoldable);
        // Drawn in this order: red, green, blue.
        float red = random.Value();
        float green = random.Value();
        float blue = random.Value();
        Color colour{red, green, blue, 1};
        for (const indices& cell : level.piecesIndices[size_t(j)].indices) {
            SceneObject* c =
                engine.Spawn(original, Vec3(hex::Offset(cell.row, cell.column), -1), Quat(1, 0, 0, 0));
            c->SetParent(group, false);
            Colour(c, colour);
            c->SetName(CellName(cell.row, cell.column));
            c->SetTag(puzzletags::kHoldable);
        }
    }
}

}  // namespace evolve
