// The one seeded generator: inclusive integer ranges, floats in [0, 1], repeatable by seed.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <vector>

#include "support/TestWorld.h"

namespace evolve::test {
namespace {

// The bounds may come in either order: {5, -5} must draw from -5 to 5, which is why the checks
// below compare with the min and max and not with lo and hi directly.
struct RangeCase {
    int lo, hi;
};

class RandomRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RandomRange, ReachesBothEndsAndNothingOutside) {
    const auto [lo, hi] = GetParam();
    Random random(42);
    std::set<int> seen;
    // The widest case, {0, 99}, has 100 values, about 40 draws for each, so a value left out
    // points to a wrong range and not to bad luck.
    for (int i = 0; i < 4000; ++i) {
        int v = random.Range(lo, hi);
        ASSERT_GE(v, std::min(lo, hi));
        ASSERT_LE(v, std::max(lo, hi));
        seen.insert(v);
    }
    EXPECT_TRUE(seen.count(lo)) << "low end";
    EXPECT_TRUE(seen.count(hi)) << "high end";
    // {5, -5} gives 5 - (-5) + 1 = 11 distinct values and {7, 7} gives 1.
    if (long(std::max(lo, hi)) - std::min(lo, hi) < 100) {
        EXPECT_EQ(long(seen.size()), long(std::max(lo, hi)) - std::min(lo, hi) + 1)
            << "every value in between";
    }
}

INSTANTIATE_TEST_SUITE_P(Random, RandomRange,
                         ::testing::Values(RangeCase{1, 30}, RangeCase{-3, 3}, RangeCase{0, 1},
                                           RangeCase{7, 7}, RangeCase{5, -5}, RangeCase{0, 99}));

TEST(Random, FullIntRangeStaysInRange) {
    Random random(3);
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        // The distance between these bounds does not fit in an int, so a generator that computes
        // hi - lo in int would overflow here.
        int v = random.Range(INT_MIN, INT_MAX);
        negative = negative || v < 0;
        positive = positive || v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, ValuesLieInZeroToOneAndSpreadOverIt) {
    Random random(9);
    std::map<int, int> tenths;
    for (int i = 0; i < 5000; ++i) {
        float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        // Both ends are allowed, and a value of exactly 1 would give index 10, so it is counted in
        // the last tenth.
        tenths[std::min(9, int(v * 10))]++;
        float r = random.Range(2.0f, 4.0f);
        ASSERT_GE(r, 2.0f);
        ASSERT_LE(r, 4.0f);
    }
    EXPECT_EQ(tenths.size(), 10u);
    for (auto [tenth, n] : tenths) EXPECT_GT(n, 350) << tenth;
}

TEST(Random, SameSeedGivesTheSameSequenceAndReseedingRestartsIt) {
    auto draw = [](Random& r) {
        std::vector<double> out;
        // Integer and float draws alternate, so the comparison also covers how the two kinds
        // advance the shared state.
        for (int i = 0; i < 50; ++i) out.push_back(i % 2 ? r.Range(0, 1000) : r.Value());
        return out;
    };
    Random a(1234), b(1234), c(1235);
    std::vector<double> first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    a.Seed(1234);
    EXPECT_EQ(draw(a), first);

    // The engine's generator is the seeded one.
    TestWorld w1(77), w2(77);
    EXPECT_EQ(draw(w1.engine.Rand()), draw(w2.engine.Rand()));
}

// The numbers of one seed are pinned: the browser build's libc++ maps the engine's draws to
// other numbers than libstdc++ does, and a seed must give the same game in both (the old
// uniform_int_distribution gave 23 9 11 15 22 29 -3 -3 3 under emscripten).
TEST(Random, OneSeedGivesTheseNumbersWithEitherStandardLibrary) {
    Random r(42);
    std::vector<int> got;
    for (int i = 0; i < 6; ++i) got.push_back(r.Range(1, 30));
    for (int i = 0; i < 3; ++i) got.push_back(r.Range(-3, 3));
    for (int i = 0; i < 2; ++i) got.push_back(r.Range(INT_MIN, INT_MAX));
    EXPECT_EQ(got, (std::vector<int>{23, 20, 23, 5, 28, 3, 1, -1, -2, -471282976, -2094300051}));
}

}  // namespace
}  // namespace evolve::test
