#pragma once

namespace evolve {

class Runner;

// The built-in player's puzzle hand (`--autoplay`): in the puzzle scene it works out where
// every piece goes and drags them there one by one through the real input path, at a
// person's pace, then presses the next-level button (home after the last level). It never
// enters the puzzle by itself; the play button does (a script's `click PlayButton`).
void InstallPuzzleAutoplay(Runner& runner);

}  // namespace evolve
