#include "engine/Random.h"

#include <utility>

namespace evolve {

int Random::Range(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    std::uniform_int_distribution<int> dist(lo, hi);
    return dist(gen_);
}

float Random::Value() {
    // 24 random bits cover every float step of [0, 1] and both ends.
    uint64_t bits = gen_() >> 40;
    return float(bits) / float((1u << 24) - 1);
}

}  // namespace evolve
