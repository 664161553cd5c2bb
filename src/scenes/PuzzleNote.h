#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace evolve {

// An empty puzzle scene would look broken: when there is no level to build (none downloaded
// yet, or every one solved) a note says so in words instead.
class PuzzleNote : public Component {
    EVOLVE_COMPONENT(PuzzleNote)
public:
    static constexpr const char* kNoLevels =
        "No puzzles yet: start the level server and open the game again";
    static constexpr const char* kAllSolved =
        "You have solved every puzzle! New ones come with the next level feed.";

    ObjectRef note;      // the note's group, shown only when there is nothing to play
    ObjectRef noteText;  // UI text
    ObjectRef hint;      // the "how to play" line, hidden with nothing to play

    void OnCreate() override;
};

}  // namespace evolve
