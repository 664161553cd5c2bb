#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace evolve {

// Runs a task on the game's main thread at the start of the next frame (the engine's
// main-thread queue). The platform layer never touches game state from its own threads.
using MainThreadPost = std::function<void(std::function<void()>)>;

struct HttpOptions {
    size_t maxBodyBytes = size_t(1) << 20;  // the level feed's cap; pictures ask for 4 MiB
    long connectTimeoutMs = 10'000;
    long totalTimeoutMs = 30'000;
    int maxRedirects = 5;  // each hop must stay http or https
};

// A run's own bound on every download (--download-timeout), over what each caller asks:
// the whole download within maxMs, and so its connection too. 0 leaves the options as asked.
inline HttpOptions WithinTime(HttpOptions options, long maxMs) {
    if (maxMs <= 0) return options;
    options.totalTimeoutMs = maxMs;
    if (options.connectTimeoutMs > maxMs) options.connectTimeoutMs = maxMs;
    return options;
}

struct HttpResult {
    bool ok = false;   // a 2xx response whose body fits the cap
    long status = 0;   // the HTTP status, 0 when no response arrived
    std::string body;  // only when ok
    std::string error; // why not ok, one line: "HTTP 404", "timed out after 30 s", ...
};

// Shared state of one download. A routine waits on it (`Until{[r]{ return r->done; }}`) and
// holds it by shared_ptr, never the component. `done` and `result` are written on the main
// thread only, after which the request is finished; a cancelled request never becomes done.
struct HttpRequest {
    bool done = false;
    HttpResult result;
    std::atomic<bool> cancelled{false};
    void Cancel() { cancelled = true; }
};

// GET on a worker thread; the result lands through the main-thread queue. The client's
// destructor cancels what is still running and joins every worker.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options = {}) = 0;
};

}  // namespace evolve
