#pragma once

#include <cstddef>

namespace evolve::blocks {

// Storage for scene objects and components, kept by size when they are freed and handed
// out again to the next of the same size: a burst of effects comes and goes every few
// seconds, and the general allocator costs several times as much for each block. Only the
// storage comes back: every object built in it is new in every way. At most 16-byte aligned.
void* Take(std::size_t size);
void Give(void* block, std::size_t size) noexcept;

}  // namespace evolve::blocks
