#!/usr/bin/env bash
# No text the game shows needs an emoji font (the browser build has none): the game's sources
# hold no pictographs; icons are drawings under data/art.
set -euo pipefail
src=$1
# Four-byte code points (most emoji) and the symbol blocks U+2300..U+23FF, U+2600..U+27BF,
# U+2B00..U+2BFF (gear, stopwatch, star ...).
pattern=$'[\xF0-\xF4]|\xE2[\x8C\x8F\x98-\x9E\xAC-\xAF]'
if LC_ALL=C grep -rnP "$pattern" "$src" --include='*.cpp' --include='*.h'; then
  echo "the lines above hold emoji; draw them as art instead" >&2
  exit 1
fi
