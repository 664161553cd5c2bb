#pragma once

#include <string>

namespace evolve {

// Where the game's read-only files live (data/ of the source tree when run from a build,
// share/evolve when installed). Looked up in order: $EVOLVE_DATA, the install folder next to
// the running binary (../share/evolve), then the source tree the binary was built from.
// Empty when none of them holds the file; the caller logs what it missed.
std::string FindDataFile(const std::string& relativePath);

// The first existing folder of the same search (empty when none exists).
std::string DataRoot();

}  // namespace evolve
