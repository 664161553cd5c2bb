#pragma once

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

namespace evolve {

// Plays a puzzle level: a piece is picked up by any of its cells, follows the pointer and, on
// release, snaps onto the board when every cell lies within 4 units of a free board cell;
// otherwise it slides back to where it started at 500 units a second. When no free board cell
// is left the level is complete: the timer stops, the end-of-level panel shows the time and
// "currentLevel" moves on by one (once per scene).
class GamePlayController : public Component {
    EVOLVE_COMPONENT(GamePlayController)
public:
    static constexpr float kMatchRadius = 4.0f;
    static constexpr float kReturnSpeed = 500.0f;

    ObjectRef timer;        // Text: the running play time
    ObjectRef endLevel;     // the end-of-level panel
    ObjectRef secondsText;  // Text on the panel
    ObjectRef playNextBtn;  // the next-level button on the panel
    int32_t currentLevel = 0;

    void OnCreate() override;
    void OnFrame() override;

    Vec2 CurrentTouchPosition() const;
    bool HasInput() const;
    void FetchInitialPositions();
    void DragOrPickUp();
    void DropItem();
    void CheckIfGameCompleted();
    void ShowEndLevel();

    bool DraggingItem() const { return draggingItem; }
    const ObjectRef& DraggedObject() const { return draggedObject; }
    float Seconds() const { return seconds; }
    bool IsPlaying() const { return isPlaying; }
    bool FetchedInitials() const { return fetchedInitials; }
    int32_t LevelCount() const { return levelCount; }
    // The hidden starting copy of a piece group (null before the first frame).
    SceneObject* InitialOf(const SceneObject* piece) const;
    // The whole number nearest to s, halves to the even neighbour.
    static long long RoundSeconds(double s);

private:
    void SlideBack(double dt);

    bool draggingItem = false;
    ObjectRef draggedObject;
    Vec2 touchOffset{0, 0};
    std::vector<ObjectRef> children;
    std::vector<ObjectRef> initialPositions;
    std::vector<ObjectRef> initialSources;  // initialPositions[i] was copied from this object
    bool fetchedInitials = false;
    float seconds = 0;
    bool isPlaying = false;
    int32_t levelCount = 0;
    Color tempColor{1, 1, 1, 1};
    bool completed = false;  // this scene's level has been counted as done
    std::vector<SceneObject*> scratchFree, scratchMatched;
};

}  // namespace evolve
