#pragma once

#include <string>

#include "engine/Art.h"

namespace evolve {

// The game's pictures and sounds: the drawings of data/art (built in, rasterised by the front
// end when first shown, at the size shown) and the shapes and sounds made in code.
void FillGameArt(ArtLibrary& art);

namespace sprites {

// Sprite names for SpriteRenderer::sprite and Image::sprite. Add, never rename.
//
//   "level1" .. "level30"   each level's vehicle on a disc of its era's colour, numbered
//   "bubble"                a see-through bubble (breaks into new vehicles)
//   "engineer"              the worker who merges pairs by himself
//   "particle"              a white twinkle; tint it (particle bursts)
//   "coin", "diamond"       the currency icons
//   "pool1" .. "pool5"      the pool backgrounds (meadow, sand, city, sunset, space), 9:16
//   "panel"                 a framed dark panel, any size (corners keep their size)
//   "button"                a green raised button, any size; "button_round" an orange disc
//   "bar", "bar_bg"         a fill bar and its trough, any size
//   "icon_upgrade", "icon_shop", "icon_map"   the HUD buttons' icons
//   "icon_settings", "icon_close", "icon_sound", "icon_music", "icon_puzzle", "icon_home",
//   "icon_video", "icon_lock"                 more round icons
//   "cover"                 a collection card of a level not reached yet
//   "bg_loading"            the loading screen's backdrop
//   "ring"                  a white circle outline (behind radial fills)
//   "icon"                  the window icon
//   "hex_slot", "hex_tile"  the puzzle's board socket and piece tile (greys: tint them)
//   "bg_puzzle"             the puzzle scene's backdrop; "tray" the frame behind the pieces
//   "sound_on", "sound_off", "music_on", "music_off"   the settings toggles (off: grey, struck)
//   "icon_timer", "icon_star"   the puzzle's stopwatch and its rating star
//   Every icon is a drawing of data/art under the sprite's own name: no emoji font is needed.
inline constexpr const char* kBubble = "bubble";
inline constexpr const char* kEngineer = "engineer";
inline constexpr const char* kParticle = "particle";
inline constexpr const char* kCoin = "coin";
inline constexpr const char* kDiamond = "diamond";
inline constexpr const char* kPanel = "panel";
inline constexpr const char* kButton = "button";
inline constexpr const char* kButtonRound = "button_round";
inline constexpr const char* kBar = "bar";
inline constexpr const char* kBarBg = "bar_bg";
inline constexpr const char* kIconUpgrade = "icon_upgrade";
inline constexpr const char* kIconShop = "icon_shop";
inline constexpr const char* kIconMap = "icon_map";
inline constexpr const char* kIconSettings = "icon_settings";
inline constexpr const char* kIconClose = "icon_close";
inline constexpr const char* kIconSound = "icon_sound";
inline constexpr const char* kIconMusic = "icon_music";
inline constexpr const char* kIconPuzzle = "icon_puzzle";
inline constexpr const char* kIconHome = "icon_home";
inline constexpr const char* kIconVideo = "icon_video";
inline constexpr const char* kIconLock = "icon_lock";
inline constexpr const char* kCover = "cover";
inline constexpr const char* kBgLoading = "bg_loading";
inline constexpr const char* kRing = "ring";
inline constexpr const char* kIcon = "icon";
inline constexpr const char* kHexSlot = "hex_slot";
inline constexpr const char* kHexTile = "hex_tile";
inline constexpr const char* kBgPuzzle = "bg_puzzle";
inline constexpr const char* kTray = "tray";
inline constexpr const char* kSoundOn = "sound_on";
inline constexpr const char* kSoundOff = "sound_off";
inline constexpr const char* kMusicOn = "music_on";
inline constexpr const char* kMusicOff = "music_off";
inline constexpr const char* kIconTimer = "icon_timer";
inline constexpr const char* kIconStar = "icon_star";
// The vehicle that stands for the game (window icon, the interstitial's picture): the coupe.
inline constexpr int kWindowIconLevel = 13;

std::string Level(int level);  // "level7" (levels outside 1..30 are clamped)
std::string Pool(int pool);    // "pool3" (pools outside 1..5 are clamped)

}  // namespace sprites
}  // namespace evolve
