#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace evolve {

class PreferenceStore;

// The puzzle levels as the level server sends them, once checked. Every level of a feed is
// checked before any key is written, so a bad feed changes nothing in the store.
struct indices {
    int32_t row = 0;
    int32_t column = 0;
};
struct puzzle {
    std::vector<evolve::indices> indices;
};
struct pieces {
    std::vector<evolve::indices> indices;
};
struct Level {
    std::string id;
    int32_t level = 0;
    evolve::puzzle puzzleIndices;
    std::vector<evolve::pieces> piecesIndices;
};

// What a feed may hold at most; beyond it the feed is refused whole.
struct FeedLimits {
    static constexpr size_t kMaxBodyBytes = size_t(1) << 20;
    static constexpr size_t kMaxLevels = 1000;
    static constexpr size_t kMaxBoardCells = 256;
    static constexpr size_t kMaxPieces = 32;
    static constexpr size_t kMaxPieceCells = 64;
    static constexpr int32_t kMaxCoordinate = 1000;  // rows and columns within +-1000
    static constexpr size_t kMaxIdBytes = 256;
};

// Parses and checks a whole feed. On a fault: nullopt, and `error` names the first one (the
// level's index and the member, e.g. "level 2: pieces[1].indices[0].row is not a whole
// number").
std::optional<std::vector<Level>> ParseLevelFeed(std::string_view text, std::string& error);

// Writes a checked feed under the puzzle keys ("levelcount", "level" + i + "id", ...) and logs
// "pieces" + count for each level; then removes the keys an earlier feed left beyond the new
// counts, as the earlier feed's own counts give them (nothing reads them, and feeds that
// change would grow the store start after start).
void StoreLevelFeed(PreferenceStore& prefs, const std::vector<Level>& levels);

// The same, a bounded number of keys at a time, so that the largest feed (some 93,000 keys)
// never holds a frame: whole levels first, "levelcount" once they are all written, then the
// removals. Every reader goes through "levelcount" and the per-level counts, so the store
// reads as one feed or the other, level by level, between two steps.
class LevelFeedWriter {
public:
    explicit LevelFeedWriter(std::vector<Level> levels) : levels_(std::move(levels)) {}
    // Writes or removes about maxKeys keys (a level is never split); true once all is done.
    bool Step(PreferenceStore& prefs, size_t maxKeys);
    bool Done() const { return phase_ == Phase::Done; }
    // All levels are written; what is left is removing the keys of an earlier feed.
    bool Removing() const { return phase_ == Phase::Removals; }
    // Keys the last step wrote or removed.
    size_t LastStepKeys() const { return lastStep_; }

private:
    enum class Phase { Levels, Removals, Done };
    size_t WriteLevel(PreferenceStore& prefs, size_t i) const;
    // Notes the keys of stored level i beyond the new level's counts (all of them when the
    // new feed has no level i).
    void NoteStale(const PreferenceStore& prefs, int i, const Level* level);

    std::vector<Level> levels_;
    Phase phase_ = Phase::Levels;
    bool started_ = false;
    size_t earlierLevels_ = 0;  // "levelcount" before the first step
    size_t next_ = 0;
    size_t lastStep_ = 0;
    std::vector<std::string> stale_;
};

// The key texts of the puzzle layout.
namespace levelkeys {
std::string Id(int i);
std::string Number(int i);
std::string PuzzleCount(int i);
std::string PuzzleRow(int i, int j);
std::string PuzzleColumn(int i, int j);
std::string PiecesCount(int i);
std::string IndiceCount(int i, int j);
std::string IndiceRow(int i, int j, int k);
std::string IndiceColumn(int i, int j, int k);
}  // namespace levelkeys

// Reads stored level i back (missing keys read 0), the way the puzzle scene sees it.
Level ReadStoredLevel(const PreferenceStore& prefs, int i);

}  // namespace evolve
