#include "platform/Clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace evolve {
namespace {

// Exactly n ASCII digits at text[at..]: no blanks, no signs (sscanf would take both).
bool Digits(std::string_view text, size_t at, size_t n, int& out) {
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

int64_t WallClock::Now() const {
    int64_t base = pinned_ ? *pinned_ : static_cast<int64_t>(std::time(nullptr));
    // The offset is whatever the script moved it by; beyond about 290 billion years either way
    // it no longer names a second, so it stops there instead of overflowing.
    constexpr double kLimit = 9.0e18;
    double offset = std::floor(offset_);
    if (!(offset > -kLimit)) offset = std::isnan(offset) ? 0 : -kLimit;
    if (offset > kLimit) offset = kLimit;
    int64_t r;
    if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &r))
        return offset > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

std::string WallClock::LocalText(int64_t epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<int64_t> WallClock::ParseLocal(std::string_view text) {
    if (text.size() != 19) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    int y, mo, d, h, mi, s;
    if (!Digits(text, 0, 4, y) || !Digits(text, 5, 2, mo) || !Digits(text, 8, 2, d) ||
        !Digits(text, 11, 2, h) || !Digits(text, 14, 2, mi) || !Digits(text, 17, 2, s))
        return std::nullopt;
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    // mktime rolls "02-30" over into March: a day the calendar does not have is no date.
    if (tm.tm_year != y - 1900 || tm.tm_mon != mo - 1 || tm.tm_mday != d) return std::nullopt;
    return static_cast<int64_t>(t);
}

}  // namespace evolve
