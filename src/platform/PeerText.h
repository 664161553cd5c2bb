#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace evolve {

// Text a peer sent us, made safe for the two places it goes besides the log.

// Valid UTF-8 of at most maxBytes bytes: every byte that does not begin a well-formed
// character (overlong forms, surrogates, stray continuation bytes, a character cut short)
// becomes U+FFFD, and a cut falls between two characters, never inside one.
std::string ValidUtf8(std::string_view text, size_t maxBytes);

// A name to draw: valid UTF-8, line breaks and other control characters replaced by spaces,
// at most maxCharacters characters ("..." marks a cut). Drawing cost grows with the length,
// so a peer's text never reaches a Text unbounded.
std::string DrawableText(std::string_view text, size_t maxCharacters);

}  // namespace evolve
