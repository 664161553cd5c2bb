// The local date-time text ("quitDt", "LastReportTime") and the wall clock the script moves.
#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace evolve {
namespace {

// Checks two separate parts of WallClock: the text pair LocalText and ParseLocal, held against
// each other and against bad input, and the moving clock, driven through Pin, Advance and Now. The
// texts are in local time, so the first test compares round trips; fixed pairs of text and seconds
// would tie it to one time zone. The clock tests call Pin first, because their expected values are
// absolute seconds.
TEST(Clock, LocalTextRoundTripsAndHasTheOneFixedForm) {
    for (int64_t t : {int64_t(946684800), int64_t(1709210096), int64_t(1766448000),
                      int64_t(1766534399), int64_t(4102444800)}) {
        std::string text = WallClock::LocalText(t);
        ASSERT_EQ(text.size(), 19u) << text;
        EXPECT_EQ(text[4], '-');
        EXPECT_EQ(text[10], ' ');
        EXPECT_EQ(text[16], ':');
        EXPECT_EQ(WallClock::ParseLocal(text), t) << text;
    }
    // From the text side too, a leap day included.
    for (const char* text : {"2024-02-29 12:34:56", "2025-12-31 23:59:59", "2026-01-01 00:00:00"}) {
        auto t = WallClock::ParseLocal(text);
        ASSERT_TRUE(t.has_value()) << text;
        EXPECT_EQ(WallClock::LocalText(*t), text);
    }
}

TEST(Clock, ParseLocalRejectsEveryOtherText) {
    // Several of these have the right 19 characters, such as "2025-12-23 10:00: 5", so a length
    // check alone cannot reject them: a blank or a sign in a digit's place must fail too.
    for (const char* text : {
             "",
             "2025-12-23",
             "2025-12-23 10:00",
             "2025-12-23 10:00:00 ",
             " 2025-12-23 10:00:0",
             "2025-12-23 10:00: 5",
             "2025-12-23 10:00:+5",
             "+025-12-23 10:00:00",
             "2025-12-23T10:00:00",
             "2025/12/23 10:00:00",
             "2025-12-23 10-00-00",
             "2025-1a-23 10:00:00",
             "2025-00-23 10:00:00",
             "2025-13-23 10:00:00",
             "2025-12-00 10:00:00",
             "2025-12-32 10:00:00",
             "2025-02-29 10:00:00",  // not a leap year
             "2025-04-31 10:00:00",
             "2025-12-23 24:00:00",
             "2025-12-23 10:60:00",
             "2025-12-23 10:00:60",
             "12/23/2025 10:00:00",
             "garbage-text-here!!",
         }) {
        EXPECT_EQ(WallClock::ParseLocal(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(Clock, MovesForwardByWholeAndFractionalSeconds) {
    WallClock clock;
    clock.Pin(1766448000);
    EXPECT_EQ(clock.Now(), 1766448000);
    clock.Advance(0.5);
    EXPECT_EQ(clock.Now(), 1766448000) << "half a second is no whole second yet";
    clock.Advance(0.5);
    EXPECT_EQ(clock.Now(), 1766448001) << "two halves are one second";
    clock.Advance(7200);
    // The two halves left no fraction behind: 1766448001 + 7200 = 1766455201.
    EXPECT_EQ(clock.Now(), 1766455201);
    EXPECT_EQ(clock.NowText(), WallClock::LocalText(1766455201));
}

TEST(Clock, AMoveBeyondAnyDateStopsAtTheEndOfTheRange) {
    // A double this large has no int64 value: converting it unchecked is undefined.
    struct Case {
        double move;
        int64_t expected;
    };
    // 9.3e18 is past the int64 maximum of about 9.22e18. The move is cut to 9e18 seconds either
    // way and then added to the pinned time, and that sum still fits.
    const Case cases[] = {{9.3e18, 1766448000 + 9000000000000000000},
                          {1e308, 1766448000 + 9000000000000000000},
                          {-9.3e18, 1766448000 - 9000000000000000000},
                          {-1e308, 1766448000 - 9000000000000000000}};
    for (const Case& c : cases) {
        WallClock clock;
        clock.Pin(1766448000);
        clock.Advance(c.move);
        EXPECT_EQ(clock.Now(), c.expected) << c.move;
    }
}

}  // namespace
}  // namespace evolve
