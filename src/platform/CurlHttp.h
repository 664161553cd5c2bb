#pragma once

#include <memory>

#include "platform/Http.h"

namespace evolve {

// The download service of the desktop build, on libcurl. Create it on the main thread (curl's
// global set-up happens there, once). Every result reaches the game through `post`; the
// client's destruction aborts and joins every transfer still running, and drops its result.
// maxDownloadMs > 0 bounds every download's time (WithinTime).
std::unique_ptr<HttpClient> CreateCurlHttpClient(MainThreadPost post, long maxDownloadMs = 0);

}  // namespace evolve
