#pragma once

#include <string>

namespace evolve {

// The file of an installed font family through fontconfig ("" when the family is not
// installed: fontconfig always answers with something, so the family is compared).
std::string FindFontFile(const std::string& family, bool bold);

}  // namespace evolve
