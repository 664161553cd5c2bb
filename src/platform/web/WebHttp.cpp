/*
 * Each accepted Get becomes one fetch() on the page, tracked by an id in two tables: the page's
 * map of abort controllers and the client's jobs_. When the fetch ends, the page calls
 * evolve_http_done, which reaches the client through gClient, and Done turns status and failure
 * kind into an HttpResult that goes out through the post function. Each side drops the id before
 * passing the outcome on, so a late or repeated end finds nothing and is ignored.
 */
#include "platform/web/WebHttp.h"

#include <emscripten.h>

#include <cstdio>
#include <map>
#include <string_view>

#include "platform/Log.h"
#include "platform/NumberText.h"

namespace evolve {
namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Kinds of failure the page reports (what the desktop's curl codes say). A page never learns
// when its connection is made, so there is no "no connection within" here: a server that
// accepts and stays silent runs into the total time-out, as on the desktop, and one that
// answers after the connect time-out but within the total is still read.
enum Failure { kNone = 0, kTimedOut = 2, kOverCap = 3, kNetwork = 4, kRedirectRefused = 5 };

// clang-format off
EM_JS(void, evolve_http_start, (int id, const char* url, double maxBytes, double totalMs), {
    const jobs = Module.evolveHttp || (Module.evolveHttp = new Map());
    const ctl = new AbortController();
    let failure = 0;
    let answered = 0;  // the status, once the headers came
    const stop = (why) => { if (!failure) { failure = why; ctl.abort(); } };
    const total = setTimeout(() => stop(2), totalMs);
    jobs.set(id, ctl);
    const done = (status, bytes, kind, text) => {
        clearTimeout(total);
        if (!jobs.delete(id)) return;  // aborted by the game: nothing is delivered
        const n = bytes ? bytes.length : 0;
        const ptr = n ? _malloc(n) : 0;
        if (n) HEAPU8.set(bytes, ptr);
        const msg = text || "";
        const len = lengthBytesUTF8(msg) + 1;
        const tp = _malloc(len);
        stringToUTF8(msg, tp, len);
        _evolve_http_done(id, status, ptr, n, kind, tp);
        if (ptr) _free(ptr);
        _free(tp);
    };
    fetch(UTF8ToString(url), { signal: ctl.signal, cache: "no-store", credentials: "omit",
                               redirect: "follow" })
        .then(async (r) => {
            answered = r.status;
            if (r.type !== "opaque" && r.url && !/^https?:/i.test(r.url)) return done(r.status, null, 5, "");
            const declared = Number(r.headers.get("content-length") || "0");
            if (r.ok && declared > maxBytes) { stop(3); return done(r.status, null, 3, ""); }
            const reader = r.body ? r.body.getReader() : null;
            const parts = [];
            let size = 0;
            while (reader) {
                const { value, done: end } = await reader.read();
                if (end) break;
                // Counted before the chunk is kept, so parts never holds more than maxBytes. With
                // a cap of 1000, chunks of 600 and 400 pass, while 600 and 600 reach 1200 and end
                // the download.
                size += value.length;
                // Chunked bodies carry no length: the cap is kept as they stream in.
                if (size > maxBytes) { stop(3); return done(r.status, null, r.ok ? 3 : 0, ""); }
                parts.push(value);
            }
            const body = new Uint8Array(size);
            let at = 0;
            for (const p of parts) { body.set(p, at); at += p.length; }
            done(r.status, body, 0, "");
        })
        .catch((e) => done(answered, null, failure || 4, String(e && e.message || e)));
});

// The entry goes before the abort: the rejected fetch still runs done later, which then finds no
// entry, clears its timer and delivers nothing.
EM_JS(void, evolve_http_abort, (int id), {
    const jobs = Module.evolveHttp;
    const ctl = jobs && jobs.get(id);
    if (ctl) { jobs.delete(id); ctl.abort(); }
});
// clang-format on

class WebHttpClient;
WebHttpClient* gClient = nullptr;  // the one client of the page

class WebHttpClient : public HttpClient {
public:
    WebHttpClient(MainThreadPost post, long maxDownloadMs)
        : post_(std::move(post)), maxDownloadMs_(maxDownloadMs) {
        gClient = this;
    }
    ~WebHttpClient() override {
        for (auto& [id, job] : jobs_) evolve_http_abort(id);
        // A client created later has already put itself here and must stay registered.
        if (gClient == this) gClient = nullptr;
    }

    // Returns at once; the caller watches the request, whose result and done flag are filled in
    // later. A refused address takes the same way through Deliver but gets no id and no job.
    std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions asked) override {
        const HttpOptions options = WithinTime(asked, maxDownloadMs_);
        auto request = std::make_shared<HttpRequest>();
        if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) {
            Deliver(request, HttpResult{false, 0, {},
                                        "address refused: only http and https addresses are "
                                        "fetched"});
            return request;
        }
        int id = nextId_++;
        jobs_[id] = Job{request, options};
        // The page copies the address out of memory during this call, so url need not outlive it.
        // The limits go as doubles, the number type of JavaScript.
        evolve_http_start(id, url.c_str(), double(options.maxBodyBytes),
                          double(options.totalTimeoutMs));
        return request;
    }

    void Done(int id, long status, std::string body, int failure, const char* text) {
        auto it = jobs_.find(id);
        if (it == jobs_.end()) return;
        // Taken out of the table before anything is posted; the local job keeps the request and
        // the options alive for the messages below.
        Job job = std::move(it->second);
        jobs_.erase(it);
        const HttpOptions& o = job.options;
        HttpResult result;
        // Kept on failure too: a body that times out after a 200 header gives status 200 with ok
        // false, so success is read from ok. It is 0 when no headers came.
        result.status = status;
        switch (failure) {
            case kNone:
                // An error status over the body cap also arrives as kNone, so a huge 404 page
                // still reads "HTTP 404". Its body is dropped.
                if (status >= 200 && status < 300) {
                    result.ok = true;
                    result.body = std::move(body);
                } else {
                    result.error = "HTTP " + std::to_string(status);
                }
                break;
            case kTimedOut:
                result.error = "timed out after " + SecondsText(o.totalTimeoutMs);
                break;
            case kOverCap:
                result.error = status >= 300 ? "HTTP " + std::to_string(status)
                                             : "body larger than " +
                                                   std::to_string(o.maxBodyBytes) + " bytes";
                break;
            case kRedirectRefused:
                result.error = "redirect refused: only http and https addresses are followed";
                break;
            default:
                // The browser says little on purpose (refused, blocked, offline look alike).
                result.error = "cannot fetch: " + Log::Sanitize(text, 300);
                break;
        }
        Deliver(job.request, std::move(result));
    }

private:
    struct Job {
        std::shared_ptr<HttpRequest> request;
        HttpOptions options;
    };

    // The closure shares ownership of the request and does not touch the client, so a result
    // already posted can outlive both client and job. Cancellation is tested when the closure
    // runs, which also covers a cancel made after posting; done then stays false.
    void Deliver(const std::shared_ptr<HttpRequest>& request, HttpResult result) {
        post_([request, result = std::move(result)]() mutable {
            if (request->cancelled) return;
            request->result = std::move(result);
            request->done = true;
        });
    }

    MainThreadPost post_;
    const long maxDownloadMs_;
    std::map<int, Job> jobs_;
    int nextId_ = 1;
};

}  // namespace

std::unique_ptr<HttpClient> CreateWebHttpClient(MainThreadPost post, long maxDownloadMs) {
    return std::make_unique<WebHttpClient>(std::move(post), maxDownloadMs);
}

}  // namespace evolve

// C linkage gives the page the plain name it calls, and the keep-alive mark stops the linker from
// dropping a function without C++ callers. The page frees body and text right after the call, so
// the bytes are copied here, by size because they may contain zeros. An empty body comes as null.
extern "C" EMSCRIPTEN_KEEPALIVE void evolve_http_done(int id, int status, const char* body,
                                                      int size, int failure, const char* text) {
    if (!evolve::gClient) return;
    evolve::gClient->Done(id, status, body ? std::string(body, size_t(size)) : std::string(),
                          failure, text);
}
