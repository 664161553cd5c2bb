/*
 * Looks up the file of a font family with fontconfig, whose functions come from a shared library
 * loaded at run time. The first lookup loads and initialises the library, and its outcome holds
 * for the rest of the process: after a failure each lookup returns "".
 */
#include "engine/sdl/FontFinder.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstdlib>

#include "platform/Log.h"
#include "platform/SharedLibrary.h"

namespace evolve {

namespace {

// fontconfig is mapped with the first font looked up (the first text drawn).
#define FONTCONFIG_FUNCTIONS(F) \
    F(Fc, Init)                 \
    F(Fc, Fini)                 \
    F(Fc, PatternCreate)        \
    F(Fc, PatternAddString)     \
    F(Fc, PatternAddInteger)    \
    F(Fc, ConfigSubstitute)     \
    F(Fc, DefaultSubstitute)    \
    F(Fc, FontMatch)            \
    F(Fc, PatternDestroy)       \
    F(Fc, PatternGetString)
struct FontconfigApi {
    FONTCONFIG_FUNCTIONS(EVOLVE_DECLARE_FUNCTION)
    bool loaded = false;
};

const FontconfigApi& Fontconfig() {
    return LoadOnce<FontconfigApi>(
        "libfontconfig.so.1", [](SharedLibrary& lib, FontconfigApi& api) {
            // Binding comes before the loaded flag, and callers must test that flag before using a
            // function pointer.
            FONTCONFIG_FUNCTIONS(EVOLVE_BIND_FUNCTION)
            api.loaded = lib.Loaded();
            if (!api.loaded)
                Log::Error("Text: no fontconfig (" + lib.Error() + "); no font is found");
        });
}

}  // namespace

std::string FindFontFile(const std::string& family, bool bold) {
    // fontconfig keeps its configuration until FcFini; release it at exit so leak checkers
    // see a clean process.
    static const bool ready = [] {
        // The && keeps Init from being called through an unbound pointer.
        bool ok = Fontconfig().loaded && Fontconfig().Init();
        if (ok) std::atexit(Fontconfig().Fini);
        return ok;
    }();
    if (!ready) return "";
    FcPattern* pattern = Fontconfig().PatternCreate();
    Fontconfig().PatternAddString(pattern, FC_FAMILY,
                                  reinterpret_cast<const FcChar8*>(family.c_str()));
    Fontconfig().PatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    Fontconfig().PatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // fontconfig expects both substitutions to be done on a pattern before it is matched.
    Fontconfig().ConfigSubstitute(nullptr, pattern, FcMatchPattern);
    Fontconfig().DefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = Fontconfig().FontMatch(nullptr, pattern, &result);
    // Released before the null test, so both ways out are covered.
    Fontconfig().PatternDestroy(pattern);
    if (!match) return "";
    std::string file;
    FcChar8* found = nullptr;
    FcChar8* path = nullptr;
    // Only the family is compared, not the weight: a family without a bold face still yields its
    // file when bold is asked for.
    if (Fontconfig().PatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
        strcasecmp(reinterpret_cast<const char*>(found), family.c_str()) == 0 &&
        Fontconfig().PatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        file = reinterpret_cast<const char*>(path);
    }
    // found and path point into match, so it is destroyed after the path has been copied into
    // file.
    Fontconfig().PatternDestroy(match);
    return file;
}

}  // namespace evolve
