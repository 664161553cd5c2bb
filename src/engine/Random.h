#pragma once

#include <cstdint>
#include <random>

namespace evolve {

// The one random generator of the game, seedable from the command line.
class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void Seed(uint64_t seed) { gen_.seed(seed); }
    // Inclusive on both ends: Range(-3, 3) yields -3 .. 3. Swapped ends are put in order.
    int Range(int lo, int hi);
    // Uniform in [0, 1].
    float Value();
    // Uniform in [lo, hi].
    float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

private:
    std::mt19937_64 gen_;
};

}  // namespace evolve
