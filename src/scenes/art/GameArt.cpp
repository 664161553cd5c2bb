/*
 * Builds the recipes for the game's sprites and puts them into an ArtLibrary under the names of
 * the sprites namespace. FillGameArt is the entry point: it runs one Add function per group of
 * sprites and then has the sounds added. Shape, Frame, Backdrop and RoundIcon make the base
 * recipe, a coloured shape, and Drawing attaches the built-in SVG text of the same picture where
 * there is one. A lookup that fails leaves the SVG text empty, so the recipe still holds a usable
 * shape.
 */
#include "scenes/art/GameArt.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "economy/Levels.h"
#include "scenes/art/GameSounds.h"
#include "scenes/art/SvgSources.h"
#include "platform/Log.h"

namespace evolve {

namespace {

// Declared ahead of its definition because RoundIcon calls it first.
std::string Drawing(std::string_view name);

// Turns hue in degrees, saturation and value into RGB. The hue circle is cut into six sectors of
// 60 degrees: i is the sector, f the position inside it. Hue 157.5 with s 0.35 and v 1 gives
// 2.625, so sector 2 with f 0.625, p 0.65 and t about 0.87: a pale green. Hues past 360 wrap, but
// fmod keeps the sign, so h must not be negative; s and v belong in 0..1.
Color Hsv(float h, float s, float v, float a = 1) {
    h = std::fmod(h, 360.0f) / 60.0f;
    int i = int(h);
    float f = h - float(i), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p, a};
        case 1:
            return {q, v, p, a};
        case 2:
            return {p, v, t, a};
        case 3:
            return {p, q, v, a};
        case 4:
            return {t, p, v, a};
        // Sector 5, hues from 300 up to 360; the fmod above keeps i from reaching 6.
        default:
            return {v, p, q, a};
    }
}

// The common base of the recipes. The default outline has zero alpha, so callers that leave it out
// get no visible outline even though the width stays at 4.
SpriteArt Shape(ArtShape shape, Color top, Color bottom, Color outline = {0, 0, 0, 0},
                float outlineWidth = 4) {
    SpriteArt a;
    a.shape = shape;
    a.fill = top;
    a.fill2 = bottom;
    a.outline = outline;
    a.outlineWidth = outlineWidth;
    return a;
}

// A round icon: our own drawing (data/art), so no emoji font is needed; the disc of the
// base colour stands in when the drawing is missing.
SpriteArt RoundIcon(Color base, std::string_view drawing) {
    // The top colour is the base lightened by 0.25 per channel and capped at 1: the shop's {0.9,
    // 0.45, 0.1} becomes {1, 0.7, 0.35}.
    Color top{std::min(1.0f, base.r + 0.25f), std::min(1.0f, base.g + 0.25f),
              std::min(1.0f, base.b + 0.25f), 1};
    SpriteArt a = Shape(ArtShape::Circle, top, base, Color{1, 1, 1, 0.95f}, 6);
    a.svg = Drawing(drawing);
    return a;
}

// For panels, buttons and bars that are stretched to different sizes: fixedBorder goes with the
// corner radius so that the corners keep their size.
SpriteArt Frame(Color top, Color bottom, Color outline, float outlineWidth, float corner) {
    SpriteArt a = Shape(ArtShape::Rounded, top, bottom, outline, outlineWidth);
    a.corner = corner;
    a.fixedBorder = true;
    return a;
}

SpriteArt Backdrop(Color top, Color bottom, ArtPattern pattern, Color patternColor) {
    SpriteArt a = Shape(ArtShape::Backdrop, top, bottom);
    a.pattern = pattern;
    a.patternColor = patternColor;
    a.width = 540;
    a.height = 960;
    return a;
}

// The drawing's document; a missing one is logged and the recipe's shape is drawn instead.
std::string Drawing(std::string_view name) {
    // FindSvg's empty view covers both an unknown name and a drawing without text, so both are
    // logged. The caller gets its own copy of the text, or an empty string.
    std::string_view svg = FindSvg(name);
    if (svg.empty()) Log::Error("Art: no drawing " + std::string(name) + ".svg; a shape stands in");
    return std::string(svg);
}

// Drawing names are padded to two digits, sprite names are not: level 7 is drawn from "level07"
// but registered as "level7" by sprites::Level. Swapping the two functions breaks the lookup for
// levels 1 to 9. This one does not clamp.
std::string LevelDrawingName(int level) {
    return (level < 10 ? "level0" : "level") + std::to_string(level);
}

void AddLevels(ArtLibrary& art) {
    for (int level = 1; level <= kLevelCount; ++level) {
        // Golden-angle hues: neighbouring levels never share a colour (the disc and badge of
        // the stand-in shape when a drawing is missing).
        float hue = std::fmod(20.0f + 137.5f * float(level - 1), 360.0f);
        // The hue steps run 20, 157.5, 295, then 432.5 wrapped to 72.5. One hue serves the whole
        // sprite: pale at the top, stronger at the bottom, and dark for the badge so the number
        // stands out.
        SpriteArt a = Shape(ArtShape::Circle, Hsv(hue, 0.35f, 1.0f), Hsv(hue, 0.7f, 0.82f),
                            Color{1, 1, 1, 0.95f}, 5);
        a.svg = Drawing(LevelDrawingName(level));
        a.fallback = ArtShape::Vehicle;
        a.label = std::to_string(level);
        a.badgeColor = Hsv(hue, 0.85f, 0.45f, 0.95f);
        art.AddSprite(sprites::Level(level), a);
    }
}

void AddPools(ArtLibrary& art) {
    const std::array<SpriteArt, kPoolCount> standIns{
        Backdrop({0.62f, 0.86f, 0.52f, 1}, {0.34f, 0.62f, 0.3f, 1}, ArtPattern::Hills,
                 {0.2f, 0.45f, 0.18f, 0.35f}),
        Backdrop({1.0f, 0.88f, 0.6f, 1}, {0.92f, 0.64f, 0.36f, 1}, ArtPattern::Dots,
                 {1, 1, 1, 0.16f}),
        Backdrop({0.66f, 0.78f, 0.92f, 1}, {0.36f, 0.46f, 0.64f, 1}, ArtPattern::Stripes,
                 {1, 1, 1, 0.07f}),
        Backdrop({0.9f, 0.6f, 0.78f, 1}, {0.45f, 0.28f, 0.6f, 1}, ArtPattern::Dots,
                 {1, 0.9f, 0.7f, 0.14f}),
        Backdrop({0.12f, 0.14f, 0.34f, 1}, {0.02f, 0.02f, 0.1f, 1}, ArtPattern::Stars,
                 {1, 1, 1, 0.9f}),
    };
    for (int k = 1; k <= kPoolCount; ++k) {
        SpriteArt a = standIns[size_t(k - 1)];
        // Unlike the levels, a pool's drawing and its sprite share one unpadded name.
        a.svg = Drawing(sprites::Pool(k));
        art.AddSprite(sprites::Pool(k), a);
    }
}

void AddThings(ArtLibrary& art) {
    SpriteArt bubble = Shape(ArtShape::Bubble, {0.7f, 0.9f, 1, 0.7f}, {1, 0.75f, 0.95f, 0.7f},
                             {1, 1, 1, 0.85f}, 3);
    bubble.svg = Drawing(sprites::kBubble);
    art.AddSprite(sprites::kBubble, bubble);

    SpriteArt engineer =
        Shape(ArtShape::None, {0.95f, 0.5f, 0.1f, 1}, {0.95f, 0.5f, 0.1f, 1}, {0, 0, 0, 1}, 3);
    engineer.shape = ArtShape::Figure;
    engineer.svg = Drawing(sprites::kEngineer);
    art.AddSprite(sprites::kEngineer, engineer);

    // The particle, like the ring below, is made from its shape alone and looks up no drawing.
    // Both are plain white, so a tint shows as its own colour.
    art.AddSprite(sprites::kParticle, Shape(ArtShape::Spark, {1, 1, 1, 1}, {1, 1, 1, 1}));

    SpriteArt coin = Shape(ArtShape::Coin, {1, 0.9f, 0.4f, 1}, {0.93f, 0.62f, 0.12f, 1},
                           {0.7f, 0.42f, 0.04f, 1}, 8);
    coin.label = "$";
    coin.labelPlace = LabelPlace::Center;
    coin.labelColor = {0.72f, 0.44f, 0.04f, 1};
    coin.svg = Drawing(sprites::kCoin);
    // The drawing has its own star: the stand-in's "$" only goes on the shape.
    if (!coin.svg.empty()) coin.label.clear();
    art.AddSprite(sprites::kCoin, coin);
    SpriteArt diamond = Shape(ArtShape::Diamond, {0.65f, 0.97f, 1, 1}, {0.2f, 0.58f, 0.96f, 1},
                              {0.08f, 0.3f, 0.65f, 1}, 4);
    diamond.svg = Drawing(sprites::kDiamond);
    art.AddSprite(sprites::kDiamond, diamond);
    SpriteArt ring = Shape(ArtShape::Ring, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 10);
    art.AddSprite(sprites::kRing, ring);
}

void AddFrames(ArtLibrary& art) {
    // Opaque inside, so windows cover what lies under them with plain copies; the bars
    // that let the board show through say so in their own colour.
    art.AddSprite(sprites::kPanel, Frame({0.18f, 0.22f, 0.36f, 1}, {0.1f, 0.12f, 0.23f, 1},
                                         {0.98f, 0.82f, 0.36f, 1}, 3, 22));
    art.AddSprite(sprites::kButton, Frame({0.5f, 0.88f, 0.4f, 1}, {0.2f, 0.6f, 0.22f, 1},
                                          {0.08f, 0.28f, 0.1f, 0.9f}, 2.5f, 16));
    art.AddSprite(sprites::kButtonRound,
                  Shape(ArtShape::Circle, {1, 0.78f, 0.32f, 1}, {0.95f, 0.5f, 0.1f, 1},
                        {0.45f, 0.22f, 0.02f, 1}, 5));
    art.AddSprite(sprites::kBar,
                  Frame({1, 0.88f, 0.35f, 1}, {0.98f, 0.58f, 0.1f, 1}, {0, 0, 0, 0}, 0, 10));
    art.AddSprite(sprites::kBarBg, Frame({0.04f, 0.05f, 0.1f, 0.72f}, {0.08f, 0.09f, 0.16f, 0.72f},
                                         {1, 1, 1, 0.4f}, 2, 12));
    SpriteArt cover =
        Frame({0.34f, 0.36f, 0.46f, 1}, {0.18f, 0.2f, 0.28f, 1}, {0.8f, 0.82f, 0.9f, 0.9f}, 3, 14);
    cover.label = "?";
    cover.labelPlace = LabelPlace::Center;
    cover.labelColor = {0.85f, 0.87f, 0.95f, 1};
    art.AddSprite(sprites::kCover, cover);
    art.AddSprite(sprites::kBgLoading, Backdrop({0.16f, 0.24f, 0.48f, 1}, {0.05f, 0.07f, 0.17f, 1},
                                                ArtPattern::Dots, {0.6f, 0.8f, 1, 0.08f}));
}

void AddIcons(ArtLibrary& art) {
    // Each name is both the sprite's name and the drawing's, so a new row needs a drawing of
    // exactly that name. The "off" toggles are built separately below because they carry a badge.
    const struct {
        const char* name;
        Color base;
    } icons[] = {
        {sprites::kIconUpgrade, {0.15f, 0.45f, 0.9f, 1}}, {sprites::kIconShop, {0.9f, 0.45f, 0.1f, 1}},
        {sprites::kIconMap, {0.2f, 0.65f, 0.3f, 1}},      {sprites::kIconSettings, {0.4f, 0.42f, 0.5f, 1}},
        {sprites::kIconClose, {0.85f, 0.2f, 0.2f, 1}},    {sprites::kIconSound, {0.3f, 0.5f, 0.85f, 1}},
        {sprites::kIconMusic, {0.6f, 0.3f, 0.8f, 1}},     {sprites::kIconPuzzle, {0.85f, 0.3f, 0.55f, 1}},
        {sprites::kIconHome, {0.25f, 0.6f, 0.75f, 1}},    {sprites::kIconVideo, {0.8f, 0.25f, 0.35f, 1}},
        {sprites::kIconLock, {0.35f, 0.37f, 0.45f, 1}},   {sprites::kIconTimer, {0.3f, 0.5f, 0.85f, 1}},
        {sprites::kSoundOn, {0.3f, 0.5f, 0.85f, 1}},      {sprites::kMusicOn, {0.6f, 0.3f, 0.8f, 1}},
    };
    for (const auto& icon : icons) art.AddSprite(icon.name, RoundIcon(icon.base, icon.name));

    // A gold star of the end-of-level rating; the stand-in is a gold disc.
    SpriteArt star = Shape(ArtShape::Circle, {1, 0.92f, 0.5f, 1}, {0.95f, 0.65f, 0.12f, 1});
    star.svg = Drawing(sprites::kIconStar);
    art.AddSprite(sprites::kIconStar, star);

    // The window icon is one of the vehicles, the coupe, without its level badge.
    SpriteArt windowIcon = RoundIcon({0.95f, 0.5f, 0.1f, 1}, LevelDrawingName(sprites::kWindowIconLevel));
    // Here the sprite name and the drawing name differ: "icon" shows the drawing "level13".
    art.AddSprite(sprites::kIcon, windowIcon);

    // The settings toggles: "on" in colour, "off" greyed with a red cross badge, so the two
    // states differ by more than colour alone.
    const Color offGrey{0.36f, 0.37f, 0.42f, 1};
    SpriteArt soundOff = RoundIcon(offGrey, sprites::kSoundOff);
    SpriteArt musicOff = RoundIcon(offGrey, sprites::kMusicOff);
    // The loop goes over pointers so that the changes reach the two recipes themselves and not
    // copies; it has to run before they are added.
    for (SpriteArt* off : {&soundOff, &musicOff}) {
        off->label = "×";
        off->badgeColor = {0.85f, 0.18f, 0.18f, 0.95f};
        off->tint = {0.85f, 0.85f, 0.85f, 1};
    }
    art.AddSprite(sprites::kSoundOff, soundOff);
    art.AddSprite(sprites::kMusicOff, musicOff);
}

// The puzzle's cells are tinted by their sprite colour (red board, one colour per piece), so
// their pictures are greys: a sunken socket for the board, a raised tile for the pieces.
void AddPuzzle(ArtLibrary& art) {
    // Dark at the top and lighter at the bottom makes the socket look sunken; the tile below runs
    // the other way and looks raised. Both are 100 by 85, so a tile matches its socket.
    SpriteArt slot = Shape(ArtShape::Hexagon, {0.62f, 0.62f, 0.66f, 1}, {0.82f, 0.82f, 0.86f, 1},
                           {0.25f, 0.25f, 0.28f, 1}, 4);
    slot.width = 100;
    slot.height = 85;
    art.AddSprite(sprites::kHexSlot, slot);
    SpriteArt tile = Shape(ArtShape::Hexagon, {1, 1, 1, 1}, {0.8f, 0.8f, 0.82f, 1},
                           {0.3f, 0.3f, 0.32f, 1}, 3);
    tile.width = 100;
    tile.height = 85;
    art.AddSprite(sprites::kHexTile, tile);
    art.AddSprite(sprites::kBgPuzzle, Backdrop({0.2f, 0.16f, 0.38f, 1}, {0.06f, 0.1f, 0.22f, 1},
                                               ArtPattern::Dots, {0.75f, 0.7f, 1, 0.07f}));
    art.AddSprite(sprites::kTray, Frame({0.05f, 0.06f, 0.14f, 0.45f}, {0.05f, 0.06f, 0.14f, 0.6f},
                                        {1, 1, 1, 0.22f}, 2, 18));
}

}  // namespace

namespace sprites {

// Out-of-range levels give the nearest valid name, so Level(0) is "level1" and the result always
// names a sprite that AddLevels registers.
std::string Level(int level) {
    return "level" + std::to_string(std::clamp(level, 1, kLevelCount));
}

std::string Pool(int pool) {
    return "pool" + std::to_string(std::clamp(pool, 1, kPoolCount));
}


}  // namespace sprites

// A linear search for an exact, case-sensitive match; the first entry with the name wins. The view
// refers to the source's own text, so nothing is copied here.
std::string_view FindSvg(std::string_view name) {
    for (const SvgSource& s : SvgSources()) {
        if (s.name == name) return s.text;
    }
    return {};
}

// The groups use distinct names and none reads what another has added, so a new group can go
// anywhere in this list.
void FillGameArt(ArtLibrary& art) {
    AddLevels(art);
    AddPools(art);
    AddThings(art);
    AddFrames(art);
    AddIcons(art);
    AddPuzzle(art);
    FillGameSounds(art);
}

}  // namespace evolve
