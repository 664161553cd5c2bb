/*
 * Holds object names and tags as shared constants, so the code that builds an object and the code
 * that looks it up use the same spelling.
 */
#pragma once

namespace evolve::names {

// Scene objects that components, tests and scripts reach by name. Add, never rename.
inline constexpr const char* kMainCamera = "Main Camera";
// The puzzle scene gives its canvas this name.
inline constexpr const char* kCanvas = "Canvas";
inline constexpr const char* kLoadingText = "LoadingText";
inline constexpr const char* kCpsText = "CpsText";
inline constexpr const char* kCoinsText = "CoinsText";
inline constexpr const char* kDiamondTxt = "DiamondTxt";
inline constexpr const char* kUnlockedMenu = "UnlockedMenu";
inline constexpr const char* kUnlockedImage = "UnlockedImage";
inline constexpr const char* kUnlockedText = "UnlockedText";
inline constexpr const char* kUnlockedDescription = "UnlockedDescription";
inline constexpr const char* kCloseUnlocked = "CloseUnlocked";
inline constexpr const char* kBubbleFill = "BubbleFill";
inline constexpr const char* kEngineerFill = "EngineerFill";
// The name above is the beginning of this one, so a lookup has to compare whole names, not
// prefixes.
inline constexpr const char* kEngineerFillBG = "EngineerFillBG";
inline constexpr const char* kDiamondEarnIndicator = "DiamondEarnIndicator";

// Tags.
inline constexpr const char* kMainCameraTag = "MainCamera";
inline constexpr const char* kBubbleTag = "Bubble";
inline constexpr const char* kParticleTag = "particle";
inline constexpr const char* kEngineerTag = "engineer";

}  // namespace evolve::names
