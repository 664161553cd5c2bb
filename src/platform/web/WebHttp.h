#pragma once

#include <memory>

#include "platform/Http.h"

namespace evolve {

// The download service of the browser build, on the page's fetch(). The desktop's rules hold:
// http and https only (the browser follows redirects itself, never to another scheme), the
// connect and total timeouts, and the body cap counted while the body streams in. Results
// reach the game through `post`; destroying the client aborts what is still running.
std::unique_ptr<HttpClient> CreateWebHttpClient(MainThreadPost post);

}  // namespace evolve
