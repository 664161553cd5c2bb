#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SpriteRenderer.h"
#include "puzzle/LevelFeed.h"
#include "scenes/Scenes.h"
#include "support/TestWorld.h"

namespace evolve::test {

// The real puzzle scene over a feed given as JSON text.
struct PuzzleWorld : TestWorld {
    void Store(const std::string& feed, int currentLevel = 0) {
        std::string error;
        auto levels = ParseLevelFeed(feed, error);
        ASSERT_TRUE(levels) << error;
        StoreLevelFeed(prefs, *levels);
        prefs.SetInt("currentLevel", currentLevel);
    }
    // Opens the scene and runs its first frame (the starting copies).
    void Open() {
        LoadGameScene(kPuzzleSceneIndex);
        Frame();
    }
    Vec3 At(const std::string& name) const {
        SceneObject* o = Find(name);
        return o ? o->Position() : Vec3(1e9f);
    }
    // The world position of cell `index` (child order) of piece group `piece`.
    Vec2 CellOf(const std::string& piece, size_t index = 0) const {
        SceneObject* g = Find(piece);
        return g && index < g->ChildCount() ? Vec2(g->Children()[index]->Position()) : Vec2(1e9f);
    }
    static Color ColourOf(const SceneObject* o) {
        auto* sr = o->GetComponent<SpriteRenderer>();
        return sr ? sr->color : Color{-1, -1, -1, -1};
    }
};

// Builds a one-level feed from board and piece cell lists: "r,c r,c" per list.
std::string OneLevel(const std::string& board, const std::vector<std::string>& pieces,
                     int number = 1, const std::string& id = "Test");

}  // namespace evolve::test
