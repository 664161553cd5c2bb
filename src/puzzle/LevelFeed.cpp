/*
 * Turns the text of a level feed into checked Level values, and carries such values into and out
 * of the preference store as flat keys. Parsing is all or nothing: the helpers report a problem by
 * throwing, and ParseLevelFeed turns the throw into an error text before any store is involved.
 * LevelFeedWriter then works through its phases, one call of Step at a time, remembering between
 * calls the next level and the keys still to remove. Writing, noting of leftovers and reading back
 * must agree on the same key texts and the same FeedLimits.
 */
#include "puzzle/LevelFeed.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {

namespace {

using nlohmann::json;

// The first fault of a feed, as text; thrown only inside this file and caught below.
struct Fault {
    // Path and complaint inside one level, such as "level is out of range"; the level's index is
    // put in front where it is caught.
    std::string what;
};

// Being noreturn, it can end a value-returning function such as WholeNumber without a return after
// it.
[[noreturn]] void Fail(std::string what) {
    throw Fault{std::move(what)};
}

// The path in `where` is either empty or ends in a dot, so "puzzle." and "indices" join to
// "puzzle.indices is missing". The result points into the parsed tree and lives only as long as
// that does.
const json& Member(const json& object, const char* name, const std::string& where) {
    auto it = object.find(name);
    if (it == object.end()) Fail(where + name + " is missing");
    return *it;
}

// A whole number given as a JSON integer or as a text of decimal digits ("3", "-2").
int32_t WholeNumber(const json& leaf, const std::string& where) {
    if (leaf.is_number_integer()) {
        // The library counts unsigned values as integers too, so they are told apart here: reading
        // one above the int64_t range as signed would give a wrong value that might pass the
        // check.
        if (leaf.is_number_unsigned()) {
            auto v = leaf.get<uint64_t>();
            if (v <= uint64_t(std::numeric_limits<int32_t>::max())) return int32_t(v);
        } else {
            auto v = leaf.get<int64_t>();
            if (v >= std::numeric_limits<int32_t>::min() &&
                v <= std::numeric_limits<int32_t>::max())
                return int32_t(v);
        }
        Fail(where + " is out of range");
    }
    if (leaf.is_string()) {
        const std::string& s = leaf.get_ref<const std::string&>();
        const char* first = s.data();
        const char* last = s.data() + s.size();
        // An empty text and a lone "-" are refused here; the loop then starts behind the sign.
        // "+3", " 3" and "3.0" fail in it, since each holds something other than a digit.
        bool digits = !s.empty() && (s[0] != '-' || s.size() > 1);
        for (size_t i = (s.empty() || s[0] != '-') ? 0 : 1; digits && i < s.size(); ++i)
            digits = s[i] >= '0' && s[i] <= '9';
        if (digits) {
            int32_t v = 0;
            // The text is already known to be digits with an optional minus, so a failure here can
            // only mean overflow: "2147483648" is out of range, while "007" reads as 7.
            auto [end, ec] = std::from_chars(first, last, v);
            if (ec == std::errc() && end == last) return v;
            Fail(where + " is out of range");
        }
    }
    Fail(where + " is not a whole number");
}

// A cell's row or column: a whole number within the feed's bounds.
template <class Place>
int32_t Coordinate(const json& leaf, const Place& at, const char* name) {
    // Plain integers within bounds return from here without calling at(), which would build a
    // string for each cell. All else, digit texts included, takes the slower way below.
    if (leaf.is_number_unsigned()) {
        auto v = leaf.get<uint64_t>();
        if (v <= uint64_t(FeedLimits::kMaxCoordinate)) return int32_t(v);
    } else if (leaf.is_number_integer()) {
        auto v = leaf.get<int64_t>();
        if (v >= -FeedLimits::kMaxCoordinate && v <= FeedLimits::kMaxCoordinate) return int32_t(v);
    }
    // Also reached by integers beyond the bound: 1001 passes WholeNumber and is then refused with
    // its value in the message, whereas 5000000000 already fails inside WholeNumber.
    int32_t value = WholeNumber(leaf, at() + name);
    if (value < -FeedLimits::kMaxCoordinate || value > FeedLimits::kMaxCoordinate)
        Fail(at() + name + " " + std::to_string(value) + " is beyond +-" +
             std::to_string(FeedLimits::kMaxCoordinate));
    return value;
}

// Serves the board and the pieces alike; the caller must have checked that `owner` is an object
// and passes the limit that applies.
std::vector<indices> Cells(const json& owner, const std::string& where, size_t limit) {
    const json& list = Member(owner, "indices", where);
    if (!list.is_array()) Fail(where + "indices is not an array");
    // Checked before the reserve and the loop, so an oversized list costs nothing more than its
    // message.
    if (list.size() > limit)
        Fail(where + "indices has " + std::to_string(list.size()) + " cells, more than " +
             std::to_string(limit));
    std::vector<indices> cells;
    cells.reserve(list.size());
    for (size_t k = 0; k < list.size(); ++k) {
        // The place of a fault is spelled out only when there is one: a good feed has
        // thousands of cells.
        auto at = [&] { return where + "indices[" + std::to_string(k) + "]."; };
        const json& cell = list[k];
        if (!cell.is_object()) {
            // at() ends in a dot meant for a member name; cutting it turns "puzzle.indices[2]."
            // into "puzzle.indices[2] is not an object".
            std::string place = at();
            Fail(place.substr(0, place.size() - 1) + " is not an object");
        }
        indices c;
        auto row = cell.find("row"), column = cell.find("column");
        if (row == cell.end()) Fail(at() + "row is missing");
        if (column == cell.end()) Fail(at() + "column is missing");
        c.row = Coordinate(*row, at, "row");
        c.column = Coordinate(*column, at, "column");
        cells.push_back(c);
    }
    return cells;
}

// Checks run in a fixed order (id, level, puzzle, pieces), which decides which fault gets reported
// when there are several. The level is built locally, so a throw halfway discards it whole.
// Members not asked for are ignored.
Level ParseLevel(const json& node) {
    if (!node.is_object()) Fail("is not an object");
    Level level;
    const json& id = Member(node, "id", "");
    if (id.is_string()) {
        level.id = id.get_ref<const std::string&>();
    } else if (id.is_number()) {
        // A numeric id is kept as its JSON text, so 12 and "12" give the same stored id.
        level.id = id.dump();
    } else {
        Fail("id is not a text or a number");
    }
    if (level.id.size() > FeedLimits::kMaxIdBytes)
        Fail("id is longer than " + std::to_string(FeedLimits::kMaxIdBytes) + " bytes");
    level.level = WholeNumber(Member(node, "level", ""), "level");

    const json& board = Member(node, "puzzle", "");
    if (!board.is_object()) Fail("puzzle is not an object");
    level.puzzleIndices.indices = Cells(board, "puzzle.", FeedLimits::kMaxBoardCells);

    const json& list = Member(node, "pieces", "");
    if (!list.is_array()) Fail("pieces is not an array");
    if (list.size() > FeedLimits::kMaxPieces)
        Fail("pieces has " + std::to_string(list.size()) + " pieces, more than " +
             std::to_string(FeedLimits::kMaxPieces));
    for (size_t j = 0; j < list.size(); ++j) {
        std::string at = "pieces[" + std::to_string(j) + "]";
        if (!list[j].is_object()) Fail(at + " is not an object");
        pieces piece;
        piece.indices = Cells(list[j], at + ".", FeedLimits::kMaxPieceCells);
        level.piecesIndices.push_back(std::move(piece));
    }
    return level;
}

}  // namespace

// `error` is written only on failure. An empty array is a valid feed: it gives an empty vector,
// not nullopt, and storing that sets the level count to 0.
std::optional<std::vector<Level>> ParseLevelFeed(std::string_view text, std::string& error) {
    // Comes before the parse, so the parser never sees more than the limit; a text of exactly
    // 1048576 bytes still passes.
    if (text.size() > FeedLimits::kMaxBodyBytes) {
        error = "the feed is " + std::to_string(text.size()) + " bytes, more than 1 MiB";
        return std::nullopt;
    }
    // With exceptions off, malformed text comes back as a discarded value, which has to be tested
    // before the root is used.
    json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        error = "the feed is not valid JSON";
        return std::nullopt;
    }
    if (!root.is_array()) {
        error = "the feed is not a JSON array";
        return std::nullopt;
    }
    if (root.size() > FeedLimits::kMaxLevels) {
        error = "the feed has " + std::to_string(root.size()) + " levels, more than " +
                std::to_string(FeedLimits::kMaxLevels);
        return std::nullopt;
    }
    std::vector<Level> levels;
    levels.reserve(root.size());
    for (size_t i = 0; i < root.size(); ++i) {
        // Only Fault is caught; anything else, such as a failed allocation, goes on to the caller.
        // Levels parsed before the faulty one are dropped with the vector.
        try {
            levels.push_back(ParseLevel(root[i]));
        } catch (const Fault& f) {
            error = "level " + std::to_string(i) + ": " + f.what;
            return std::nullopt;
        }
    }
    return levels;
}

// Returns the number of keys set: 4 for the level, 2 for each board cell, and for each piece 1
// plus 2 for each of its cells. Three board cells and one piece of two cells make 4 + 6 + 1 + 4 =
// 15. The texts built here must match those of levelkeys, through which the level is read back.
size_t LevelFeedWriter::WriteLevel(PreferenceStore& prefs, size_t i) const {
    // One key buffer, cut back to its stem for each key: a feed writes thousands of them.
    std::string key;
    size_t written = 0;
    // Each call counts one key, so it belongs exactly once in each store call. Places that only
    // lengthen the prefix resize the key themselves and leave the count alone.
    auto stem = [&key, &written](size_t length) -> std::string& {
        key.resize(length);
        ++written;
        return key;
    };
    auto number = [](std::string& s, size_t n) -> std::string& {
        // Room for the 20 digits of the largest 64-bit value and the closing null.
        char digits[24];
        int len = std::snprintf(digits, sizeof digits, "%zu", n);
        s.append(digits, size_t(len));
        return s;
    };
    const Level& level = levels_[i];
    key = "level";
    number(key, i);
    // For i = 3 the stem is "level3", 6 characters long; every later key of this level starts from
    // it.
    const size_t lv = key.size();
    prefs.SetString(stem(lv).append("id"), level.id);
    prefs.SetInt(stem(lv).append("level"), level.level);
    const auto& board = level.puzzleIndices.indices;
    prefs.SetInt(stem(lv).append("puzzleCount"), int32_t(board.size()));
    for (size_t j = 0; j < board.size(); ++j) {
        // Cuts off what the previous cell left, so "level3puzzle0column" goes back to "level3"
        // before it grows to "level3puzzle1".
        key.resize(lv);
        number(key.append("puzzle"), j);
        const size_t cell = key.size();
        prefs.SetInt(stem(cell).append("row"), board[j].row);
        prefs.SetInt(stem(cell).append("column"), board[j].column);
    }
    Log::Info("pieces" + std::to_string(level.piecesIndices.size()));
    prefs.SetInt(stem(lv).append("piecesCount"), int32_t(level.piecesIndices.size()));
    for (size_t j = 0; j < level.piecesIndices.size(); ++j) {
        const auto& cells = level.piecesIndices[j].indices;
        key.resize(lv);
        number(key.append("piece"), j);
        const size_t piece = key.size();
        prefs.SetInt(stem(piece).append("indiceCount"), int32_t(cells.size()));
        for (size_t k = 0; k < cells.size(); ++k) {
            // Goes back to the piece's stem, not the level's, so that "level3piece0" stays in
            // front of each cell number.
            key.resize(piece);
            number(key.append("indice"), k);
            const size_t cell = key.size();
            prefs.SetInt(stem(cell).append("row"), cells[k].row);
            prefs.SetInt(stem(cell).append("column"), cells[k].column);
        }
    }
    return written;
}

void LevelFeedWriter::NoteStale(const PreferenceStore& prefs, int i, const Level* level) {
    // The earlier feed's shape comes from its counts, clamped as the readers clamp them.
    auto count = [&](const std::string& key, size_t limit) {
        // The sign is tested before the cast, because -1 as a size_t would be huge and come out as
        // the full limit.
        int32_t n = prefs.GetInt(key);
        return n < 0 ? size_t(0) : std::min(size_t(n), limit);
    };
    using namespace levelkeys;
    // These four keys are noted only when the level disappears. For a level that stays, WriteLevel
    // sets them anew, and a removal afterwards would delete live data.
    if (!level)
        for (std::string key : {Id(i), Number(i), PuzzleCount(i), PiecesCount(i)})
            stale_.push_back(std::move(key));
    const size_t board = level ? level->puzzleIndices.indices.size() : 0;
    // Starts at the new count: with 5 stored cells and 3 new ones, the rows and columns of cells 3
    // and 4 are noted, four keys. If the board grew, nothing is.
    for (size_t j = board; j < count(PuzzleCount(i), FeedLimits::kMaxBoardCells); ++j) {
        stale_.push_back(PuzzleRow(i, int(j)));
        stale_.push_back(PuzzleColumn(i, int(j)));
    }
    const size_t pieces = level ? level->piecesIndices.size() : 0;
    for (size_t j = 0; j < count(PiecesCount(i), FeedLimits::kMaxPieces); ++j) {
        // A piece that stays loses only its surplus cells: 6 before and 4 now notes cells 4 and 5.
        // A piece beyond the new count starts at 0, so all its cells go, along with its cell
        // count.
        const size_t cells = j < pieces ? level->piecesIndices[j].indices.size() : 0;
        if (j >= pieces) stale_.push_back(IndiceCount(i, int(j)));
        for (size_t k = cells; k < count(IndiceCount(i, int(j)), FeedLimits::kMaxPieceCells);
             ++k) {
            stale_.push_back(IndiceRow(i, int(j), int(k)));
            stale_.push_back(IndiceColumn(i, int(j), int(k)));
        }
    }
}

// maxKeys must be above 0, or no step makes progress. Calling again after the end is harmless: it
// returns true and sets the last step's count to 0.
bool LevelFeedWriter::Step(PreferenceStore& prefs, size_t maxKeys) {
    size_t& done = lastStep_;
    done = 0;
    if (phase_ == Phase::Levels) {
        if (!started_) {
            started_ = true;
            int32_t n = prefs.GetInt(keys::kLevelCount);
            earlierLevels_ = n < 0 ? 0 : std::min(size_t(n), FeedLimits::kMaxLevels);
        }
        // The budget is tested before a level, not within it: with maxKeys 100 and levels of 60
        // keys, a step writes two levels and 120 keys.
        while (next_ < levels_.size() && done < maxKeys) {
            // What the earlier feed had beyond this level's new counts, read before they go.
            if (next_ < earlierLevels_) NoteStale(prefs, int(next_), &levels_[next_]);
            done += WriteLevel(prefs, next_);
            ++next_;
        }
        if (next_ < levels_.size()) return false;
        // Levels the new feed lacks: with 5 before and 2 now, levels 2, 3 and 4 are noted in full.
        // Their own counts are still in the store, as removals have not begun.
        for (size_t i = levels_.size(); i < earlierLevels_; ++i) NoteStale(prefs, int(i), nullptr);
        prefs.SetInt(keys::kLevelCount, int32_t(levels_.size()));
        phase_ = stale_.empty() ? Phase::Done : Phase::Removals;
        // Removals wait for the next call even if budget is left, so the caller can see Removing()
        // and choose another budget and pace for them.
        return phase_ == Phase::Done;
    }
    if (phase_ == Phase::Removals) {
        while (!stale_.empty() && done < maxKeys) {
            prefs.DeleteKey(stale_.back());
            stale_.pop_back();
            ++done;
        }
        if (!stale_.empty()) return false;
        phase_ = Phase::Done;
    }
    return true;
}

// With an unlimited budget this takes at most two steps: the first writes all levels, the second
// removes all leftovers.
void StoreLevelFeed(PreferenceStore& prefs, const std::vector<Level>& levels) {
    LevelFeedWriter writer(levels);
    while (!writer.Step(prefs, std::numeric_limits<size_t>::max())) {
    }
}

namespace levelkeys {
namespace {
std::string L(int i) {
    return "level" + std::to_string(i);
}
}  // namespace
std::string Id(int i) {
    return L(i) + "id";
}
std::string Number(int i) {
    return L(i) + "level";
}
std::string PuzzleCount(int i) {
    return L(i) + "puzzleCount";
}
// Numbers are joined without separators but always have letters between them, so
// "level1puzzle12row" and "level11puzzle2row" stay distinct.
std::string PuzzleRow(int i, int j) {
    return L(i) + "puzzle" + std::to_string(j) + "row";
}
std::string PuzzleColumn(int i, int j) {
    return L(i) + "puzzle" + std::to_string(j) + "column";
}
std::string PiecesCount(int i) {
    return L(i) + "piecesCount";
}
std::string IndiceCount(int i, int j) {
    return L(i) + "piece" + std::to_string(j) + "indiceCount";
}
std::string IndiceRow(int i, int j, int k) {
    return L(i) + "piece" + std::to_string(j) + "indice" + std::to_string(k) + "row";
}
std::string IndiceColumn(int i, int j, int k) {
    return L(i) + "piece" + std::to_string(j) + "indice" + std::to_string(k) + "column";
}
}  // namespace levelkeys

// The index is not compared with the stored level count; a level that was never stored comes back
// with no cells and no pieces.
Level ReadStoredLevel(const PreferenceStore& prefs, int i) {
    // A damaged store must not make the scene build millions of cells: the feed's own bounds.
    auto count = [&](const std::string& key, size_t limit) {
        // A stored board count of 5000 is read as 256 and -1 as 0. With the piece limits, one
        // level can give at most 256 + 32 * 64 = 2304 cells.
        int32_t n = prefs.GetInt(key);
        return n < 0 ? 0 : std::min<int32_t>(n, int32_t(limit));
    };
    Level level;
    level.id = prefs.GetString(levelkeys::Id(i));
    level.level = prefs.GetInt(levelkeys::Number(i));
    int32_t cells = count(levelkeys::PuzzleCount(i), FeedLimits::kMaxBoardCells);
    for (int j = 0; j < cells; ++j) {
        level.puzzleIndices.indices.push_back(
            {prefs.GetInt(levelkeys::PuzzleRow(i, j)), prefs.GetInt(levelkeys::PuzzleColumn(i, j))});
    }
    int32_t n = count(levelkeys::PiecesCount(i), FeedLimits::kMaxPieces);
    for (int j = 0; j < n; ++j) {
        pieces piece;
        // Read for each piece on its own, so a damaged count spoils that piece only and the next
        // ones still load.
        int32_t cellCount = count(levelkeys::IndiceCount(i, j), FeedLimits::kMaxPieceCells);
        for (int k = 0; k < cellCount; ++k) {
            piece.indices.push_back({prefs.GetInt(levelkeys::IndiceRow(i, j, k)),
                                     prefs.GetInt(levelkeys::IndiceColumn(i, j, k))});
        }
        level.piecesIndices.push_back(std::move(piece));
    }
    return level;
}

}  // namespace evolve
