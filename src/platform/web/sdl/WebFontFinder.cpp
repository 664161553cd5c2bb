#include "engine/sdl/FontFinder.h"

#include <filesystem>

namespace evolve {

// The page has no fontconfig: its pack holds the two DejaVu faces at /fonts. Other families
// (the colour emoji) are not in the page, so they are not installed.
std::string FindFontFile(const std::string& family, bool bold) {
    if (family != "DejaVu Sans") return "";
    std::string file = bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf";
    std::error_code ec;
    return std::filesystem::exists(file, ec) ? file : "";
}

}  // namespace evolve
