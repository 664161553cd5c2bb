#include "platform/CurlHttp.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/Log.h"
#include "platform/NumberText.h"
#include "platform/SharedLibrary.h"

namespace evolve {
namespace {

// How often a transfer looks at its cancel flag while the socket is quiet.
constexpr long kPollMs = 50;

// libcurl and the libraries it brings (TLS, Kerberos, LDAP, SSH, IDN: a third of all the
// game loads) take longer to map and start than the rest of the game's start, and the first
// frame needs none of it: it is loaded with the first download, on that download's thread.
#define CURL_FUNCTIONS(F)         \
    F(curl_, global_init)         \
    F(curl_, easy_init)           \
    F(curl_, easy_setopt)         \
    F(curl_, easy_getinfo)        \
    F(curl_, easy_strerror)       \
    F(curl_, easy_cleanup)        \
    F(curl_, multi_init)          \
    F(curl_, multi_add_handle)    \
    F(curl_, multi_remove_handle) \
    F(curl_, multi_perform)       \
    F(curl_, multi_info_read)     \
    F(curl_, multi_poll)          \
    F(curl_, multi_strerror)      \
    F(curl_, multi_cleanup)
struct CurlApi {
    CURL_FUNCTIONS(EVOLVE_DECLARE_FUNCTION)
    bool loaded = false;
    std::string error;  // why it is not loaded
};

const CurlApi& Curl() {
    return LoadOnce<CurlApi>("libcurl.so.4", [](SharedLibrary& lib, CurlApi& api) {
        CURL_FUNCTIONS(EVOLVE_BIND_FUNCTION)
        if (!lib.Loaded()) {
            api.error = "could not load libcurl (" + lib.Error() + ")";
            return;
        }
        api.global_init(CURL_GLOBAL_DEFAULT);
        api.loaded = true;
    });
}

struct Transfer {
    // References only: the worker's lambda holds its own copy of the options and a share of the
    // request, and the client joins its threads before stopping_ goes away.
    const HttpOptions& options;
    const std::atomic<bool>& cancelled;
    const std::atomic<bool>& stopping;
    std::string body;
    bool overCap = false;

    bool ShouldStop() const { return cancelled || stopping; }
};

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Chunked bodies carry no length, so the cap is kept here and not only by MAXFILESIZE.
    if (t->body.size() + n > t->options.maxBodyBytes) {
        t->overCap = true;
        // Taking fewer bytes than offered makes curl abort with a write error; overCap lets
        // ErrorText name the real cause.
        return 0;
    }
    t->body.append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Nonzero makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<Transfer*>(user)->ShouldStop() ? 1 : 0;
}

std::string ErrorText(CURL* easy, CURLcode code, const Transfer& t, long status,
                      const char* errbuf) {
    const HttpOptions& o = t.options;
    if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        if (status >= 300) return "HTTP " + std::to_string(status);
        return "body larger than " + std::to_string(o.maxBodyBytes) + " bytes";
    }
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: {
            curl_off_t connected = 0;
            Curl().easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
            if (connected == 0 && status == 0)
                return "no connection within " + SecondsText(o.connectTimeoutMs);
            return "timed out after " + SecondsText(o.totalTimeoutMs);
        }
        case CURLE_TOO_MANY_REDIRECTS:
            return "more than " + std::to_string(o.maxRedirects) + " redirects";
        case CURLE_UNSUPPORTED_PROTOCOL:
            if (status >= 300 && status < 400)
                return "redirect refused: only http and https addresses are followed";
            // curl reports bytes that are not an HTTP response under the same code.
            if (std::string_view(errbuf).find("HTTP/0.9") != std::string_view::npos)
                return "the server's answer is not HTTP";
            return "address refused: only http and https addresses are fetched";
        default:
            break;
    }
    std::string text = errbuf[0] ? errbuf : Curl().easy_strerror(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // curl's text may quote the peer's address or reply.
    return Log::Sanitize(text, 300);
}

// One GET on its own easy handle, driven by a private multi handle so that the cancel flag is
// looked at every kPollMs even while nothing arrives (curl_easy_perform sleeps up to a second).
// False when it was stopped: there is no result then.
bool Fetch(const std::string& url, const HttpOptions& options, const std::atomic<bool>& cancelled,
           const std::atomic<bool>& stopping, HttpResult& result) {
    Transfer t{options, cancelled, stopping, {}, false};
    char errbuf[CURL_ERROR_SIZE] = {0};
    if (!Curl().loaded) {
        result.error = Curl().error;
        return true;
    }
    CURL* easy = Curl().easy_init();
    CURLM* multi = Curl().multi_init();
    if (!easy || !multi) {
        if (easy) Curl().easy_cleanup(easy);
        if (multi) Curl().multi_cleanup(multi);
        result.error = "could not start a download";
        return true;
    }
    Curl().easy_setopt(easy, CURLOPT_URL, url.c_str());
    Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    Curl().easy_setopt(easy, CURLOPT_MAXREDIRS, long(options.maxRedirects));
    Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    Curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBodyBytes));
    Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
    Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnWrite);
    Curl().easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    Curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    Curl().easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    Curl().multi_add_handle(multi, easy);

    bool stopped = false;
    CURLcode code = CURLE_OK;
    int running = 1;
    while (true) {
        if (t.ShouldStop()) {
            stopped = true;
            break;
        }
        CURLMcode mc = Curl().multi_perform(multi, &running);
        if (mc != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            std::snprintf(errbuf, sizeof errbuf, "%s", Curl().multi_strerror(mc));
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* msg = Curl().multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE) code = msg->data.result;
            break;
        }
        Curl().multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    if (!stopped && code == CURLE_ABORTED_BY_CALLBACK && t.ShouldStop()) stopped = true;

    if (!stopped) {
        long status = 0;
        Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        result.status = status;
        if (code == CURLE_OK && status >= 200 && status < 300) {
            result.ok = true;
            result.body = std::move(t.body);
        } else if (code == CURLE_OK) {
            result.error = "HTTP " + std::to_string(status);
        } else {
            result.error = ErrorText(easy, code, t, status, errbuf);
        }
    }
    Curl().multi_remove_handle(multi, easy);
    Curl().easy_cleanup(easy);
    Curl().multi_cleanup(multi);
    return !stopped;
}

class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient(MainThreadPost post, long maxDownloadMs)
        : post_(std::move(post)), maxDownloadMs_(maxDownloadMs) {}

    ~CurlHttpClient() override {
        // Set before the joins, otherwise each join would wait for its download to run to the end.
        stopping_ = true;
        std::list<Worker> workers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Swapping a list keeps its nodes in place, so the finished pointers held by running
            // threads stay valid.
            workers.swap(workers_);
        }
        for (Worker& w : workers) w.thread.join();
    }

    std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions asked) override {
        const HttpOptions options = WithinTime(asked, maxDownloadMs_);
        auto request = std::make_shared<HttpRequest>();
        std::lock_guard<std::mutex> lock(mutex_);
        Reap();
        Worker& w = workers_.emplace_back();
        w.thread = std::thread([this, request, url, options, finished = &w.finished] {
            HttpResult result;
            if (Fetch(url, options, request->cancelled, stopping_, result) && !stopping_ &&
                !request->cancelled) {
                post_([request, result = std::move(result)]() mutable {
                    if (request->cancelled) return;
                    request->result = std::move(result);
                    request->done = true;
                });
            }
            *finished = true;
        });
        return request;
    }

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    // Joins the transfers that have ended; called with the lock held, never waits long
    // (a finished worker only has its return left).
    void Reap() {
        // Only finished threads are joined; running ones stay for a later Get or the destructor.
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->finished) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    MainThreadPost post_;
    const long maxDownloadMs_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::list<Worker> workers_;
};

}  // namespace

std::unique_ptr<HttpClient> CreateCurlHttpClient(MainThreadPost post, long maxDownloadMs) {
    return std::make_unique<CurlHttpClient>(std::move(post), maxDownloadMs);
}

}  // namespace evolve
