#pragma once

namespace evolve {

class Engine;
class Runner;

// Build indices: the app starts in the loading screen; the puzzle's home button goes to 0.
inline constexpr int kLoadingSceneIndex = 0;
inline constexpr int kPuzzleSceneIndex = 1;
inline constexpr int kMainSceneIndex = 2;

void BuildLoadingScene(Engine& engine);
void BuildPuzzleScene(Engine& engine);
void BuildMainScene(Engine& engine);
// Registers the three scenes under their build indices.
void RegisterScenes(Engine& engine);

struct GameOptions {
    bool autoplay = false;
};
// Hooks game-wide drivers (autoplay) into the main loop.
void InstallGame(Engine& engine, Runner& runner, const GameOptions& options);

}  // namespace evolve
