/*
 * Runs a round frame by frame: draggingItem decides whether a held pointer moves a piece or looks
 * for one, and whether a release drops it. The outcome is kept in tags: an accepted drop marks the
 * piece placed and gathers its board cells, now filled, under a slot object, and lifting that
 * piece frees them again. A rejected piece is tagged holdable, which lets it glide home. A drop
 * ends with the completion check, which looks for a board cell still tagged empty.
 */
#include "puzzle/GamePlayController.h"

#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/SpriteRenderer.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "puzzle/PuzzleTags.h"
#include "state/PrefKeys.h"

namespace evolve {

namespace {

Vec2 SpriteCentre(const SceneObject* o) {
    return Vec2(o->Position());
}

void Colour(SceneObject* o, Color c) {
    if (auto* sr = o->GetComponent<SpriteRenderer>()) sr->color = c;
}

// Compares squares, so no root is needed. The bound is exclusive: an offset of (2, 3) gives 13 <
// 16 and matches, while (4, 0) gives 16 and does not.
bool Within(Vec2 a, Vec2 b) {
    Vec2 d = a - b;
    return d.x * d.x + d.y * d.y < GamePlayController::kMatchRadius * GamePlayController::kMatchRadius;
}

}  // namespace

void GamePlayController::OnCreate() {
    PreferenceStore& prefs = Prefs();
    currentLevel = prefs.GetInt(keys::kCurrentLevel);
    levelCount = prefs.GetInt(keys::kLevelCount);
    isPlaying = true;
    if (SceneObject* panel = endLevel.Get()) panel->SetActive(false);
}

void GamePlayController::OnFrame() {
    // The first frame runs after every creation hook, so the pieces exist by now.
    if (!fetchedInitials) {
        FetchInitialPositions();
        return;
    }
    if (HasInput()) {
        DragOrPickUp();
    } else if (draggingItem) {
        DropItem();
    }
    double dt = GetEngine().Time().deltaTime;
    // This comes after the drop, so a rejected piece starts its glide in the same frame. A drop
    // that completes the level has cleared isPlaying by now, so this frame adds nothing to the
    // time.
    if (!draggingItem) SlideBack(dt);
    if (isPlaying) {
        seconds += float(dt);
        if (auto* text = timer.Get<Text>()) text->SetText(std::to_string(RoundSeconds(seconds)));
    }
}

long long GamePlayController::RoundSeconds(double s) {
    // For 2.4 the floor of 2.9 is already right. For 2.5 it gives 3, which is exactly half too
    // high and odd, so the next line takes it back to 2.
    double r = std::floor(s + 0.5);
    if (r - s == 0.5 && std::fmod(r, 2.0) != 0) r -= 1;  // 2.5 shows 2, 3.5 shows 4
    return static_cast<long long>(r);
}

Vec2 GamePlayController::CurrentTouchPosition() const {
    const Engine& engine = GetEngine();
    return engine.ScreenToWorld(engine.GetInput().ScreenPosition());
}

bool GamePlayController::HasInput() const {
    return GetEngine().GetInput().Held();
}

void GamePlayController::FetchInitialPositions() {
    Engine& engine = GetEngine();
    // Both lists grow together, because InitialOf uses the index of the source to find its copy.
    // The copy stays inactive and serves only as a record of the starting place.
    for (SceneObject* o : engine.FindAllByTag(puzzletags::kHoldable)) {
        SceneObject* copy = engine.Spawn(o, o->Position(), o->Rotation());
        copy->SetActive(false);
        initialPositions.push_back(copy->Ref());
        initialSources.push_back(o->Ref());
    }
    fetchedInitials = true;
}

SceneObject* GamePlayController::InitialOf(const SceneObject* piece) const {
    for (size_t i = 0; i < initialSources.size(); ++i) {
        if (initialSources[i].Get() == piece) return initialPositions[i].Get();
    }
    return nullptr;
}

void GamePlayController::DragOrPickUp() {
    Engine& engine = GetEngine();
    Vec2 p = CurrentTouchPosition();
    if (draggingItem) {
        if (SceneObject* g = draggedObject.Get()) g->SetPosition(Vec3(p + touchOffset, 0));
        // The whole piece is white while it is dragged; DropItem puts tempColor back on release.
        for (const ObjectRef& ref : children) {
            if (SceneObject* c = ref.Get()) Colour(c, Color{1, 1, 1, 1});
        }
        return;
    }
    RaycastHit hit = engine.Physics().PointerRay(p);
    SceneObject* cell = hit.object;
    if (!cell) return;
    if (cell->Tag() == puzzletags::kEmpty || cell->Tag() == puzzletags::kFilled) return;
    SceneObject* group = cell->Parent();
    if (!group) return;  // a loose cell is no piece
    // One colour is kept for the piece: that of the touched cell, which DropItem gives to all the
    // piece's cells.
    if (auto* sr = cell->GetComponent<SpriteRenderer>()) tempColor = sr->color;

    // Lifting a placed piece gives its board cells back. The slot is found by the piece's name
    // plus a suffix, so the name must stay the same between drop and pick-up, and pieces need
    // distinct names.
    if (group->Tag() == puzzletags::kPlaced) {
        if (SceneObject* slot = engine.Find(group->Name() + puzzletags::kSlotSuffix)) {
            SceneObject* boardParent = engine.Find(puzzletags::kBoardParent);
            // The children are copied into a list first, since moving a cell to another parent
            // changes the slot's own children. The cells leave the slot before it is destroyed.
            std::vector<SceneObject*> covered = slot->Children();
            for (SceneObject* b : covered) {
                b->SetTag(puzzletags::kEmpty);
                b->SetParent(boardParent, true);
            }
            engine.Destroy(slot);
        }
    }
    draggingItem = true;
    draggedObject = group->Ref();
    // Keeps the grabbed point under the pointer: a group at (100, 50) touched at (104, 47) gets
    // (-4, 3), and a pointer at (110, 47) then puts it at (106, 50).
    touchOffset = Vec2(group->Position()) - p;
    children.clear();
    for (SceneObject* c : group->Children()) children.push_back(c->Ref());
}

void GamePlayController::DropItem() {
    draggingItem = false;
    Engine& engine = GetEngine();
    SceneObject* group = draggedObject.Get();
    if (group) {
        std::vector<SceneObject*>& free = scratchFree;
        std::vector<SceneObject*>& matched = scratchMatched;
        free = engine.FindAllByTag(puzzletags::kEmpty);
        matched.clear();
        bool fits = true;
        for (const ObjectRef& ref : children) {
            SceneObject* c = ref.Get();
            if (!c) continue;
            Colour(c, tempColor);
            Vec2 at = SpriteCentre(c);
            SceneObject* found = nullptr;
            // The first match is enough. On the HexGrid layout, with rows from 0 up, the closest
            // cells are 8.5 apart, more than twice the radius, so two of them cannot both match.
            for (SceneObject* b : free) {
                if (Within(Vec2(b->Position()), at)) {
                    found = b;
                    break;
                }
            }
            if (found) {
                matched.push_back(found);
            } else {
                // The loop goes on after a miss because the remaining cells still need their
                // colour back.
                fits = false;
            }
        }
        if (!fits) {
            // A piece lifted from the board still carries the placed tag, so this is also what
            // lets SlideBack move it.
            group->SetTag(puzzletags::kHoldable);
        } else {
            group->SetTag(puzzletags::kPlaced);
            // The slot sits at the origin, and the group is moved onto it below. Equal local
            // positions under the two parents then mean equal places, which is how each piece cell
            // lands exactly on its board cell.
            SceneObject* slot = engine.CreateObject(group->Name() + puzzletags::kSlotSuffix);
            slot->SetPosition(Vec3(0, 0, 0));
            for (SceneObject* b : matched) {
                b->SetParent(slot, true);
                b->SetTag(puzzletags::kFilled);
                for (const ObjectRef& ref : children) {
                    SceneObject* c = ref.Get();
                    if (c && Within(Vec2(b->Position()), SpriteCentre(c))) {
                        c->SetLocalPosition(b->LocalPosition());
                        break;
                    }
                }
            }
            group->SetPosition(slot->Position());
        }
    }
    CheckIfGameCompleted();
}

void GamePlayController::SlideBack(double dt) {
    SceneObject* group = draggedObject.Get();
    if (!group || group->Tag() != puzzletags::kHoldable) return;
    const SceneObject* home = InitialOf(group);
    if (!home) return;
    Vec3 from = group->Position(), to = home->Position();
    Vec3 d = to - from;
    float distance = glm::length(d);
    float step = kReturnSpeed * float(dt);
    // At 0.02 s the step is 10 units: from 40 away the piece covers a quarter of the way, from 6
    // away it lands exactly. A distance of 0 takes the first branch too, so nothing is divided by
    // zero.
    group->SetPosition(distance <= step ? to : from + d * (step / distance));
}

void GamePlayController::CheckIfGameCompleted() {
    Engine& engine = GetEngine();
    if (engine.FindFirstByTag(puzzletags::kEmpty)) return;
    // A level counts once per scene: later drops here must not move "currentLevel" again.
    if (completed) return;
    completed = true;
    PreferenceStore& prefs = Prefs();
    currentLevel = prefs.GetInt(keys::kCurrentLevel);
    isPlaying = false;
    // The panel comes before the store is moved on, because ShowEndLevel reads the level again and
    // must see the one just finished.
    ShowEndLevel();
    prefs.SetInt(keys::kCurrentLevel, currentLevel + 1);
}

void GamePlayController::ShowEndLevel() {
    currentLevel = Prefs().GetInt(keys::kCurrentLevel);
    if (auto* text = secondsText.Get<Text>())
        text->SetText("in " + std::to_string(RoundSeconds(seconds)) + " seconds");
    Log::Info("current:" + std::to_string(currentLevel));
    Log::Info("count:" + std::to_string(levelCount));
    if (SceneObject* panel = endLevel.Get()) panel->SetActive(true);
    // Levels count from 0, so with 10 levels finishing level 9 gives 10 and hides the button.
    if (SceneObject* next = playNextBtn.Get()) next->SetActive(currentLevel + 1 != levelCount);
}

}  // namespace evolve
