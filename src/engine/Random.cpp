#include "engine/Random.h"

#include <utility>

namespace evolve {

int Random::Range(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    // The mapping of libstdc++'s uniform_int_distribution for a 64-bit engine (Lemire's
    // multiply-and-reject), written out: the browser build's libc++ maps the same draws to other
    // numbers, and one seed must give one game in both.
    __extension__ using Wide = unsigned __int128;
    const uint64_t range = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    Wide product = Wide(gen_()) * range;
    uint64_t low = uint64_t(product);
    if (low < range) {
        const uint64_t threshold = (0 - range) % range;
        while (low < threshold) {
            product = Wide(gen_()) * range;
            low = uint64_t(product);
        }
    }
    return int(int64_t(lo) + int64_t(uint64_t(product >> 64)));
}

float Random::Value() {
    // 24 random bits cover every float step of [0, 1] and both ends.
    uint64_t bits = gen_() >> 40;
    return float(bits) / float((1u << 24) - 1);
}

}  // namespace evolve
