// The level feed comes from a server over the network: any body either parses into levels
// within the feed's bounds that store and read back unchanged, or is refused with one short
// line naming the fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "puzzle/LevelFeed.h"
#include "state/PrefKeys.h"

namespace {

using evolve::FeedLimits;

void Check(bool condition) {
    if (!condition) std::abort();
}

bool InBounds(const evolve::indices& c) {
    return c.row >= -FeedLimits::kMaxCoordinate && c.row <= FeedLimits::kMaxCoordinate &&
           c.column >= -FeedLimits::kMaxCoordinate && c.column <= FeedLimits::kMaxCoordinate;
}

bool SameCells(const std::vector<evolve::indices>& a, const std::vector<evolve::indices>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k].row != b[k].row || a[k].column != b[k].column) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (evolve::Log::SetQuiet(true), true);
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto levels = evolve::ParseLevelFeed(text, error);
    if (!levels) {
        // The reason goes into the log as one line.
        Check(!error.empty() && error.size() < 512);
        for (unsigned char c : error) Check(c >= 0x20 && c != 0x7f);
        return 0;
    }
    Check(levels->size() <= FeedLimits::kMaxLevels);
    for (const evolve::Level& level : *levels) {
        Check(level.id.size() <= FeedLimits::kMaxIdBytes);
        Check(level.puzzleIndices.indices.size() <= FeedLimits::kMaxBoardCells);
        for (const auto& c : level.puzzleIndices.indices) Check(InBounds(c));
        Check(level.piecesIndices.size() <= FeedLimits::kMaxPieces);
        for (const auto& piece : level.piecesIndices) {
            Check(piece.indices.size() <= FeedLimits::kMaxPieceCells);
            for (const auto& c : piece.indices) Check(InBounds(c));
        }
    }
    // What the puzzle scene reads back is what the feed said.
    evolve::PreferenceStore prefs;
    evolve::StoreLevelFeed(prefs, *levels);
    Check(prefs.GetInt(evolve::keys::kLevelCount) == int32_t(levels->size()));
    for (size_t i = 0; i < levels->size(); ++i) {
        const evolve::Level& sent = (*levels)[i];
        evolve::Level read = evolve::ReadStoredLevel(prefs, int(i));
        Check(read.id == sent.id);
        Check(read.level == sent.level);
        Check(SameCells(read.puzzleIndices.indices, sent.puzzleIndices.indices));
        Check(read.piecesIndices.size() == sent.piecesIndices.size());
        for (size_t j = 0; j < sent.piecesIndices.size(); ++j)
            Check(SameCells(read.piecesIndices[j].indices, sent.piecesIndices[j].indices));
    }
    return 0;
}
