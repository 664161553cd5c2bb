#pragma once

#include <string_view>

#include "engine/Art.h"
#include "engine/Audio.h"

namespace evolve {

namespace sounds {
// Sound names for AudioClip::name. Add, never rename.
inline constexpr const char* kMerge = "merge";      // two vehicles become one
inline constexpr const char* kBreak = "break";      // a bubble pops
inline constexpr const char* kCoin = "coin";        // coins paid
inline constexpr const char* kRobotic = "robotic";  // the engineer at work
inline constexpr const char* kMusic = "music";      // the background loop

inline constexpr double kMergeSeconds = 0.45;
inline constexpr double kBreakSeconds = 0.25;
inline constexpr double kCoinSeconds = 0.35;
inline constexpr double kRoboticSeconds = 0.9;
inline constexpr double kMusicSeconds = 16.0;

// A clip of one of the sounds above with its real length (unknown names: 0.3 s).
AudioClip Clip(std::string_view name);
}  // namespace sounds

// Adds the sounds above to the library, each made when first needed.
void FillGameSounds(ArtLibrary& art);

}  // namespace evolve
