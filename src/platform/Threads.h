#pragma once

namespace evolve {

// Whether the platform can start threads. The browser build has none (no shared memory, so no
// special server headers): its services do their work on the main thread, between frames.
#ifdef __EMSCRIPTEN__
inline constexpr bool kThreads = false;
#else
inline constexpr bool kThreads = true;
#endif

}  // namespace evolve
