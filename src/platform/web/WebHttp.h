#pragma once

#include <memory>

#include "platform/Http.h"

namespace evolve {

// The download service of the browser build, on the page's fetch(). The desktop's rules hold:
// http and https only (the browser follows redirects itself, never to another scheme), the
// total time-out (a page cannot see its connection made: the connect time-out has no part),
// and the body cap counted while the body streams in. Results
// reach the game through `post`; destroying the client aborts what is still running.
// maxDownloadMs > 0 bounds every download's time (WithinTime).
std::unique_ptr<HttpClient> CreateWebHttpClient(MainThreadPost post, long maxDownloadMs = 0);

}  // namespace evolve
