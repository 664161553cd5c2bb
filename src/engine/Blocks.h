#pragma once

#include <cstddef>

namespace evolve::blocks {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EVOLVE_BLOCKS_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(EVOLVE_BLOCKS_UNDER_ASAN)
inline constexpr bool kKept = false;  // the sanitizer should see every use after a free
#else
inline constexpr bool kKept = true;
#endif

// Storage for scene objects and components, kept by size when they are freed and handed
// out again to the next of the same size: a burst of effects comes and goes every few
// seconds, and the general allocator costs several times as much for each block. Only the
// storage comes back: every object built in it is new in every way. At most 16-byte aligned.
void* Take(std::size_t size);
void Give(void* block, std::size_t size) noexcept;

}  // namespace evolve::blocks
