#pragma once

#include <string_view>
#include <vector>

namespace evolve {

// The game's drawings: every data/art/*.svg file, built into the program.
struct SvgSource {
    std::string_view name;  // the file name without ".svg": "level07", "bubble", "pool3"
    std::string_view text;  // the SVG document
};
const std::vector<SvgSource>& SvgSources();
// The document of one drawing ("" when there is none by that name).
std::string_view FindSvg(std::string_view name);

}  // namespace evolve
