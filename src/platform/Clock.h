#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace evolve {

// The local wall clock. The automation script moves it forward (`clock S`) to stand for time
// spent away; tests can pin it.
class WallClock {
public:
    // Seconds since the epoch, offset included.
    int64_t Now() const;
    // Fractions add up: two moves of half a second are one second.
    void Advance(double seconds) { offset_ += seconds; }
    void Pin(int64_t epochSeconds) { pinned_ = epochSeconds; }

    // The one text form of a local date and time: "YYYY-MM-DD HH:MM:SS".
    static std::string LocalText(int64_t epochSeconds);
    // Reads that form back; nothing for any other text (blanks, signs, a day the calendar
    // does not have).
    static std::optional<int64_t> ParseLocal(std::string_view text);
    std::string NowText() const { return LocalText(Now()); }

private:
    double offset_ = 0;
    std::optional<int64_t> pinned_;
};

}  // namespace evolve
