/*
 * Asks fontconfig for the best match to a family, weight and upright slant, then accepts it only
 * if the family name agrees, ignoring case. An empty result covers a failed start, no match and a
 * substitute family alike.
 */
#include "engine/sdl/FontFinder.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstdlib>

namespace evolve {

std::string FindFontFile(const std::string& family, bool bold) {
    // fontconfig keeps its configuration until FcFini; release it at exit so leak checkers
    // see a clean process.
    static const bool ready = [] {
        bool ok = FcInit();
        if (ok) std::atexit(FcFini);
        return ok;
    }();
    if (!ready) return "";
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions have to run before FcFontMatch: they apply the configured rules and fill
    // in defaults that matching relies on.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return "";
    std::string file;
    FcChar8* found = nullptr;
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
        strcasecmp(reinterpret_cast<const char*>(found), family.c_str()) == 0 &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        // The string belongs to the match, so it is copied before the match is destroyed.
        file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
    return file;
}

}  // namespace evolve
