/*
 * Rebuilds untrusted bytes as well-formed UTF-8, either capped in bytes or capped in characters
 * for drawing. Both functions walk the text with CharacterLength, copy what it accepts and put
 * U+FFFD for a byte it refuses.
 */
#include "platform/PeerText.h"

#include <algorithm>

namespace evolve {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed character at text[at], or 0 when none begins there.
size_t CharacterLength(std::string_view text, size_t at) {
    // The caller must pass at below text.size(). The unsigned cast matters because a plain char
    // may be negative from 0x80 up.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    // C0 and C1 are left out because they could only begin overlong forms; they end in the last
    // branch with the stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    // Checked before the later bytes are read, so a character cut short at the end never reads
    // past the text.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string ValidUtf8(std::string_view text, size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    for (size_t at = 0; at < text.size();) {
        size_t length = CharacterLength(text, at);
        std::string_view piece = length ? text.substr(at, length) : kReplacement;
        // The size is tested with the piece that will really be added, as one bad byte grows to
        // three. With maxBytes 4, "ab" and a three-byte character would make 5, so the result is
        // "ab".
        if (out.size() + piece.size() > maxBytes) break;
        out += piece;
        // Only one byte is skipped after a refusal, so a good character right behind a bad byte is
        // still found.
        at += length ? length : 1;
    }
    return out;
}

std::string DrawableText(std::string_view text, size_t maxCharacters) {
    std::string out;
    size_t characters = 0;
    for (size_t at = 0; at < text.size();) {
        // Tested only while text remains, so a name of exactly maxCharacters gets no mark.
        if (characters == maxCharacters) {
            out += "...";
            break;
        }
        size_t length = CharacterLength(text, at);
        if (length == 0) {
            out += kReplacement;
            at += 1;
        } else if (length == 1) {
            unsigned char c = static_cast<unsigned char>(text[at]);
            out += (c < 0x20 || c == 0x7f) ? ' ' : text[at];
            at += 1;
        } else {
            out += text.substr(at, length);
            at += length;
        }
        ++characters;
    }
    return out;
}

}  // namespace evolve
